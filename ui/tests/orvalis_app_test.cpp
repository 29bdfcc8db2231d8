#include "ui/orvalis_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "nucleo/idioma.h"

namespace {

TEST(OrvalisApp, ANewLanguageRebuildsTheShellOnTheSamePage) {
    Idioma::atual() = "pt";
    OrvalisApp raiz;
    raiz.estadoCasca().irPara(2);
    QPointer<Casca> antiga = &raiz.casca();

    Idioma::atual() = "es";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());
    EXPECT_EQ(raiz.casca().pilha().currentIndex(), 2);
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));

    Idioma::atual() = "pt";
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    raiz.estadoCasca().irPara(0);
}

}  // namespace

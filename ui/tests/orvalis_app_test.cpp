/*
 * Checks how the application root answers two process-wide events. A new language replaces the
 * shell but keeps the page it was on, and only a return to the active state calls the function
 * given to the root.
 */
#include "ui/orvalis_app.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include "nucleo/base/idioma.h"
#include "ui/casca/pilha.h"

namespace {

TEST(OrvalisApp, UmIdiomaNovoRefazACascaNaMesmaPagina) {
    nucleo::Idioma::atual() = "pt";
    ui::OrvalisApp raiz;
    raiz.estadoCasca().irPara(2);
    QPointer<casca::Casca> antiga = &raiz.casca();

    nucleo::Idioma::atual() = "es";
    // The old shell is removed by a deferred delete, so the queue is flushed before the guarded
    // pointer is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(antiga.isNull());
    EXPECT_EQ(raiz.casca().pilha().currentIndex(), 2);
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));

    // The language is global to the process, so it is put back for the tests that follow.
    nucleo::Idioma::atual() = "pt";
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    raiz.estadoCasca().irPara(0);
}

TEST(OrvalisApp, SoAVoltaAoPrimeiroPlanoAcordaONucleo) {
    int voltas = 0;
    ui::OrvalisApp raiz(nullptr, [&voltas] { ++voltas; });
    for (Qt::ApplicationState s : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended})
        emit qGuiApp->applicationStateChanged(s);
    EXPECT_EQ(voltas, 0);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(voltas, 1);
}

}  // namespace

#include "ui/orvalis_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QVBoxLayout>

#include "nucleo/idioma.h"
#include "nucleo/motor.h"
#include "ui/tema.h"

OrvalisApp::OrvalisApp(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    construir();
    Idioma::atual().observar(this, [this] { construir(); });
    // Back in the foreground: an output that stopped meanwhile is restarted.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) Motor::i().retomar();
    });
}

void OrvalisApp::construir() {
    const QLocale local(QString::fromStdString(Idioma::atual().valor()));
    QLocale::setDefault(local);
    QCoreApplication::removeTranslator(&traducoesQt_);
    if (traducoesQt_.load(local, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traducoesQt_);
    tema::instalar(tema::temaApp());

    // Every page is built from scratch in the new language; the shell's state
    // stays. The old shell may be running the handler that changed the
    // language, so it goes once control is back in the event loop.
    if (casca_) {
        casca_->hide();
        layout_->removeWidget(casca_);
        casca_->deleteLater();
    }
    casca_ = new Casca(estadoCasca_);
    layout_->addWidget(casca_);
}

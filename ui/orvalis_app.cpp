#include "ui/orvalis_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QVBoxLayout>

#include "nucleo/idioma.h"
#include "nucleo/inicio.h"
#include "ui/tema/tema.h"

OrvalisApp::OrvalisApp(QWidget *parent, std::function<void()> aoVoltar)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    construir();
    nucleo::Idioma::atual().observar(this, [this] { construir(); });
    // Any other state leaves everything running: the sound goes on in the background.
    if (!aoVoltar) aoVoltar = nucleo::inicio::voltarAoPrimeiroPlano;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [aoVoltar = std::move(aoVoltar)](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive) aoVoltar();
            });
}

void OrvalisApp::construir() {
    const QLocale local(QString::fromStdString(nucleo::Idioma::atual().valor()));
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

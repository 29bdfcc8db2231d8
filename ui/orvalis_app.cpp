#include "ui/orvalis_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "nucleo/base/idioma.h"
#include "nucleo/inicio.h"
#include "ui/base/encolhivel.h"
#include "ui/retrato/retrato.h"
#include "ui/tema/tema.h"

namespace ui {

OrvalisApp::OrvalisApp(QWidget *parent, std::function<void()> aoVoltar,
                       std::function<void(OrvalisApp &)> aoPrimeiroQuadro)
    : QWidget(parent), layout_(new QVBoxLayout(this)), aoPrimeiroQuadro_(std::move(aoPrimeiroQuadro)) {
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
    casca_ = new casca::Casca(estadoCasca_);
    layout_->addWidget(casca_);
}

bool OrvalisApp::event(QEvent *evento) {
    // A picture shows the whole window: the dialogs, sheets and notices over
    // the root are children of the window, not of the root.
    if (evento->type() == QEvent::Show) retrato::Retrato::chave() = ui::janelaDe(this);
    if (evento->type() == QEvent::Paint && aoPrimeiroQuadro_) {
        // Once the frame is done, from the event loop.
        QTimer::singleShot(0, this, [this, f = std::exchange(aoPrimeiroQuadro_, {})] { f(*this); });
    }
    return QWidget::event(evento);
}

}  // namespace ui

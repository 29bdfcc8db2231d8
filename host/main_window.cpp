#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "ui/orvalis_app.h"

MainWindow::MainWindow(TamanhoJanela pedido, std::function<void(ui::OrvalisApp &)> aoPrimeiroQuadro) {
    setCentralWidget(new ui::OrvalisApp(nullptr, {}, std::move(aoPrimeiroQuadro)));
    QScreen *ecra = QGuiApplication::primaryScreen();
    std::optional<QSize> disponivel;
    if (ecra) disponivel = ecra->availableGeometry().size();
    resize(tamanhoInicial(pedido, disponivel));
    // After the size: the minimum only limits later resizing. Qt does grow a
    // smaller window to it at once.
    setMinimumSize(tamanhoMinimo);
    setWindowTitle(QStringLiteral("Orvalis"));
    if (ecra) setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), ecra->availableGeometry()));
}

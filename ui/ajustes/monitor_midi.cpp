#include "ui/ajustes/monitor_midi.h"

#include <QPainter>
#include <algorithm>

#include "nucleo/estado.h"
#include "nucleo/idioma.h"
#include "ui/ligacao.h"
#include "ui/servicos.h"
#include "ui/tema/tema.h"

namespace ajustes {
namespace {

constexpr double opacidadeAntigas = 0.55;

tema::Estilo estiloLinha(QRgb cor) { return tema::mono(10.5, {.cor = cor, .peso = 500}); }

}  // namespace

MonitorMidi::MonitorMidi(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("monitor"));
    const nucleo::InterpreteMidi &midi = ui::estado().midi();
    // Only MIDI input counts: a line the on-screen keyboard writes shows at the next message.
    ui::ligar(this, {&midi.contadorEntrada}, [this] { update(); });
}

QStringList MonitorMidi::linhas() const {
    const std::deque<std::string> &log = ui::estado().midi().linhasMonitor;
    QStringList r;
    for (auto it = log.rbegin(); it != log.rend() && r.size() < linhasMostradas; ++it)
        r.push_back(QString::fromStdString(*it));
    return r;
}

QSize MonitorMidi::sizeHint() const { return {200, int(estiloLinha(tema::ciano).alturaLinha * linhasMostradas)}; }

void MonitorMidi::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QStringList mostradas = linhas();
    if (mostradas.isEmpty()) {
        const tema::Estilo e = tema::mono(10.5, {.cor = tema::textoRotulo});
        p.setFont(e.fonte);
        p.setPen(e.cor);
        p.drawText(QRectF(0, 0, width(), e.alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(nucleo::idioma::t("aguardando mensagens MIDI…")));
        return;
    }
    const tema::Estilo e = estiloLinha(tema::ciano);
    p.setFont(e.fonte);
    const QFontMetrics m(e.fonte);
    const double alto = std::min(e.alturaLinha, height() / double(linhasMostradas));
    for (int i = 0; i < int(mostradas.size()); ++i) {
        QColor cor = e.cor;
        if (i > 0) cor.setAlphaF(opacidadeAntigas);
        p.setPen(cor);
        const QRectF linha(0, i * alto, width(), alto);
        p.drawText(linha, Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(mostradas[i], Qt::ElideRight, width()));
    }
}

}  // namespace ajustes

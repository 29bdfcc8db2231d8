#include "ui/ajustes/monitor_midi.h"

#include <QPainter>
#include <algorithm>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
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
    ui::ligarPorQuadro(this, {&midi.contadorEntrada}, [this] { update(); });
}

QStringList MonitorMidi::linhas() const {
    const std::deque<std::string> &log = ui::estado().midi().linhasMonitor;
    QStringList r;
    for (auto it = log.rbegin(); it != log.rend() && r.size() < linhasMostradas; ++it) r.push_back(ui::q(*it));
    return r;
}

QSize MonitorMidi::sizeHint() const { return {200, int(estiloLinha(tema::ciano).alturaLinha * linhasMostradas)}; }

void MonitorMidi::prepararDesenhos(const QStringList &mostradas, const QFont &fonte) {
    if (larguraDosDesenhos_ != width()) desenhos_.clear();
    larguraDosDesenhos_ = width();
    std::vector<Desenho> agora;
    for (const QString &linha : mostradas) {
        const auto antes =
            std::find_if(desenhos_.begin(), desenhos_.end(), [&](const Desenho &d) { return d.linha == linha; });
        if (antes != desenhos_.end()) {
            agora.push_back(std::move(*antes));
            continue;
        }
        QStaticText texto(QFontMetrics(fonte).elidedText(linha, Qt::ElideRight, width()));
        texto.setTextFormat(Qt::PlainText);
        texto.prepare(QTransform(), fonte);
        agora.push_back({linha, std::move(texto)});
    }
    desenhos_ = std::move(agora);
}

void MonitorMidi::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QStringList mostradas = linhas();
    if (mostradas.isEmpty()) {
        const tema::Estilo e = tema::mono(10.5, {.cor = tema::textoRotulo});
        p.setFont(e.fonte);
        p.setPen(e.cor);
        tema::desenharTexto(p, QRectF(0, 0, width(), e.alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                            ui::tq("aguardando mensagens MIDI…"));
        return;
    }
    const tema::Estilo e = estiloLinha(tema::ciano);
    p.setFont(e.fonte);
    const QFontMetricsF m(e.fonte);
    prepararDesenhos(mostradas, e.fonte);
    const double alto = std::min(e.alturaLinha, height() / double(linhasMostradas));
    for (int i = 0; i < int(desenhos_.size()); ++i) {
        QColor cor = e.cor;
        if (i > 0) cor.setAlphaF(opacidadeAntigas);
        p.setPen(cor);
        p.drawStaticText(QPointF(0, i * alto + (alto - m.height()) / 2), desenhos_[std::size_t(i)].texto);
    }
}

}  // namespace ajustes

/*
 * Paints the switch from a single level between 0 and 1, which nivel derives from the starting
 * level, the target state and the transition's progress. A tap only runs the action given at
 * construction; the box changes when the owner calls definirLigado. That call starts the
 * transition, whose steps repaint both the box and the halo, since the glow is drawn in each. The
 * accessible name and checked state change at once, ahead of the colours.
 */
#include "ui/pad/chave_pad.h"

#include <QPainter>

#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/controles/led.h"
#include "ui/tema/brilho.h"

namespace pad {

namespace {

constexpr double raio = 3;
constexpr double alfaBrilho = 0.5;
constexpr double entreLuzETexto = 6;

tema::Estilo estiloTexto(bool grande, bool ligado) {
    return tema::mono(grande ? 14 : 11,
                      {.cor = ligado ? tema::textoCiano : tema::textoSecundario, .espaco = 0.1, .peso = 700});
}

}  // namespace

ChavePad::ChavePad(bool ligado, std::function<void()> acao, bool grande, QWidget *parent)
    : QWidget(parent),
      ligado_(ligado),
      grande_(grande),
      nivelInicial_(ligado ? 1 : 0),
      transicao_(transicaoMs,
                 [this] {
                     update();
                     halo_->atualizar();
                 }),
      halo_(new tema::Halo(this, tema::margemDesfoque(tema::brilho(0).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p); })) {
    ui::definirMarcado(this, ligado_);
    setAccessibleName(rotulo());
    setFixedSize(grande ? QSize(96, 36) : QSize(68, 28));
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = std::move(acao);
}

QString ChavePad::rotulo() const { return ligado_ ? QStringLiteral("PAD ON") : QStringLiteral("PAD OFF"); }

void ChavePad::definirLigado(bool ligado) {
    if (ligado == ligado_) return;
    // Must be read before ligado_ changes, because nivel aims at ligado_. Reversing a switch that
    // has reached 0.4 then starts from 0.4 instead of jumping to 1.
    nivelInicial_ = nivel();
    ligado_ = ligado;
    setAccessibleName(rotulo());
    ui::definirMarcado(this, ligado_);
    if (isVisible()) {
        transicao_.iniciar();
        return;
    }
    // With start and target equal, nivel gives the target whatever the transition's progress is.
    nivelInicial_ = ligado_ ? 1 : 0;  // nobody sees it move
    update();
    halo_->atualizar();
}

double ChavePad::nivel() const {
    const double alvo = ligado_ ? 1 : 0;
    // Going from 0.4 to off, half the progress gives 0.4 + (0 - 0.4) * 0.5 = 0.2.
    return nivelInicial_ + (alvo - nivelInicial_) * transicao_.progresso();
}

void ChavePad::pintarBrilho(QPainter &p) const {
    const double n = nivel();
    if (n <= 0) return;
    tema::pintarSombras(p, {0, 0}, {.tipo = tema::Forma::Tipo::retangulo, .tamanho = size(), .raio = raio},
                        tema::brilho(tema::ciano, alfaBrilho * n));
}

void ChavePad::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    pintarBrilho(p);
    const double n = nivel();
    p.setPen(QPen(tema::misturar(tema::contorno, tema::ciano, n), 1));
    p.setBrush(tema::misturar(tema::corpo, tema::ciano, n));
    // The half-pixel inset keeps the one-pixel border wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), raio, raio);

    // The light and the word, centred together; they change at once.
    const tema::Estilo estilo = estiloTexto(grande_, ligado_);
    const double luz = grande_ ? 9 : 7;
    const QString texto = ligado_ ? QStringLiteral("ON") : QStringLiteral("OFF");
    const double larguraTexto = QFontMetricsF(estilo.fonte).horizontalAdvance(texto);
    // For the large switch and a word 20 wide, x is (96 - 9 - 6 - 20) / 2 = 30.5.
    const double x = (width() - luz - entreLuzETexto - larguraTexto) / 2;
    controles::Led::pintar(p, {x, (height() - luz) / 2}, luz, tema::textoCiano, ligado_);
    p.setFont(estilo.fonte);
    p.setPen(estilo.cor);
    tema::desenharTexto(p, QRectF(x + luz + entreLuzETexto, 0, larguraTexto + 2, height()),
                        Qt::AlignLeft | Qt::AlignVCenter, texto);
}

}  // namespace pad

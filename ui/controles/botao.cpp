/*
 * Draws a flat button whose fill and glow fade between inactive and active. definirAtivo() stores
 * the starting level and runs the transition, whose ticks repaint; nivel() interpolates between
 * that start and the current target. The static painting methods take all they need as arguments,
 * so the widget and outside lists draw alike. A tap only runs the action: the active flag changes
 * when the caller sets it.
 */
#include "ui/controles/botao.h"

#include <QPainter>

#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/controles/acessivel.h"
#include "ui/tema/brilho.h"

namespace controles {

namespace {

constexpr double raio = 2;

}  // namespace

Botao::Botao(QString rotulo, bool ativo, std::function<void()> acao, Opcoes opcoes, QWidget *parent)
    : QWidget(parent),
      rotulo_(std::move(rotulo)),
      ativo_(ativo),
      acao_(std::move(acao)),
      opcoes_(opcoes),
      nivelInicial_(ativo ? 1 : 0),
      transicao_(transicaoMs,
                 [this] {
                     // halo_ is initialized after transicao_, so this callback must not run before
                     // construction ends.
                     update();
                     halo_->atualizar();
                 }),
      halo_(new tema::Halo(this, tema::margemDesfoque(tema::brilho(0).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p, QRectF(rect()), opcoes_, nivel()); })) {
    registrarAcessibilidade();
    tamanho_ = tamanho(rotulo_, opcoes_);
    setAccessibleName(rotulo_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *gestos = new ui::Gestos(this);
    gestos->aoTocar = [this] {
        // Checked at the tap, so an action replaced or removed by definirAcao() takes effect at
        // once.
        if (acao_) acao_();
    };
}

void Botao::definirRotulo(const QString &rotulo) {
    if (rotulo == rotulo_) return;
    rotulo_ = rotulo;
    tamanho_ = tamanho(rotulo_, opcoes_);
    setAccessibleName(rotulo_);
    // The new tamanho_ must be in place before layouts are told to ask for sizeHint() again.
    updateGeometry();
    update();
}

void Botao::definirAtivo(bool ativo) {
    if (ativo == ativo_) return;
    // Read before ativo_ changes, since nivel() depends on it. Switched off halfway through
    // lighting, the button starts at 0.5 and fades to 0 from there instead of jumping to 1.
    nivelInicial_ = nivel();
    ativo_ = ativo;
    if (isVisible()) {
        transicao_.iniciar();
    } else {  // nobody sees it move
        // With start and target equal, nivel() gives the target whatever progress the transition
        // reports.
        nivelInicial_ = ativo_ ? 1 : 0;
        update();
    }
    ui::avisarMudancaDeEstado(this);
}

void Botao::definirAcao(std::function<void()> acao) {
    const bool mudou = bool(acao) != bool(acao_);
    acao_ = std::move(acao);
    // Painting depends only on whether an action exists, so swapping one for another needs no
    // repaint.
    if (mudou) update();
}

void Botao::definirCores(QRgb cor, QRgb corTextoAtivo) {
    if (cor == opcoes_.cor && corTextoAtivo == opcoes_.corTextoAtivo) return;
    opcoes_.cor = cor;
    opcoes_.corTextoAtivo = corTextoAtivo;
    update();
    halo_->atualizar();
}

double Botao::nivel() const {
    const double alvo = ativo_ ? 1 : 0;
    return nivelInicial_ + (alvo - nivelInicial_) * transicao_.progresso();
}

QSize Botao::tamanho(const QString &rotulo, const Opcoes &opcoes) {
    // Measured in the active weight, 700, though an inactive label is painted in 500: toggling
    // then leaves the size alone.
    const QFont fonte = tema::fonteMono(opcoes.tamanho, 700, opcoes.espaco);
    const QMargins &g = opcoes.margem;
    const int alturaTexto = int(std::ceil(std::max(1.25 * opcoes.tamanho, double(QFontMetrics(fonte).height()))));
    // With size 9.5, a font height of 13 and the default margins, 4 + 13 + 4 is 21, so
    // alturaMinima raises it to 24.
    return {g.left() + tema::larguraTexto(fonte, rotulo) + 1 + g.right(),
            std::max(alturaMinima, g.top() + alturaTexto + g.bottom())};
}

QSize Botao::sizeHint() const { return tamanho_; }

// Only the margins are a required width; pintarCorpo() fits the label to whatever is left.
QSize Botao::minimumSizeHint() const { return {opcoes_.margem.left() + opcoes_.margem.right(), sizeHint().height()}; }

void Botao::pintarBrilho(QPainter &p, const QRectF &caixa, const Opcoes &opcoes, double nivel) {
    if (nivel <= 0) return;
    tema::pintarSombras(p, caixa.topLeft(),
                        {.tipo = tema::Forma::Tipo::retangulo, .tamanho = caixa.size(), .raio = raio},
                        tema::brilho(opcoes.cor, opcoes.brilho * nivel));
}

void Botao::pintarCorpo(QPainter &p, const QRectF &caixa, const QString &rotulo, bool ativo, bool comAcao,
                        const Opcoes &opcoes, double nivel) {
    p.setPen(Qt::NoPen);
    p.setBrush(tema::misturar(tema::corpo, opcoes.cor, nivel));
    p.drawRoundedRect(caixa, raio, raio);

    const QFont fonte = tema::fonteMono(opcoes.tamanho, ativo ? 700 : 500, opcoes.espaco);
    const QRect area = caixa.toRect().marginsRemoved(opcoes.margem);
    p.setFont(fonte);
    // Active wins over a missing action, so the disabled colour appears only on inactive buttons.
    const QRgb texto = ativo ? opcoes.corTextoAtivo : comAcao ? tema::textoRotulo : tema::textoDesativado;
    p.setPen(QColor::fromRgba(texto));
    const Qt::Alignment alinhamento = opcoes.centrado ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop;
    tema::desenharLinha(p, QRectF(area), alinhamento, tema::linhaQueCabe(fonte, rotulo, area.width()));
}

void Botao::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow goes first so that the body covers its middle.
    pintarBrilho(p, QRectF(rect()), opcoes_, nivel());
    pintarCorpo(p, QRectF(rect()), rotulo_, ativo_, bool(acao_), opcoes_, nivel());
}

}  // namespace controles

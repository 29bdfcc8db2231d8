#include "ui/controles/botao.h"

#include <QPainter>

#include "ui/acessibilidade.h"
#include "ui/gestos.h"
#include "ui/tema/brilho.h"

namespace {

constexpr double raio = 2;

QColor misturar(QRgb de, QRgb para, double t) {
    const QColor a = QColor::fromRgba(de), b = QColor::fromRgba(para);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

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
                     update();
                     halo_->atualizar();
                 }),
      halo_(new tema::Halo(this, tema::margemDesfoque(tema::brilho(0).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p); })) {
    ui::registrarAcessibilidade();
    setAccessibleName(rotulo_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *gestos = new ui::Gestos(this);
    gestos->aoTocar = [this] {
        if (acao_) acao_();
    };
}

void Botao::definirRotulo(const QString &rotulo) {
    if (rotulo == rotulo_) return;
    rotulo_ = rotulo;
    setAccessibleName(rotulo_);
    updateGeometry();
    update();
}

void Botao::definirAtivo(bool ativo) {
    if (ativo == ativo_) return;
    nivelInicial_ = nivel();
    ativo_ = ativo;
    if (isVisible()) {
        transicao_.iniciar();
    } else {  // nobody sees it move
        nivelInicial_ = ativo_ ? 1 : 0;
        update();
    }
    ui::avisarMudancaDeEstado(this);
}

void Botao::definirAcao(std::function<void()> acao) {
    const bool mudou = bool(acao) != bool(acao_);
    acao_ = std::move(acao);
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

QColor Botao::corTexto() const {
    if (ativo_) return QColor::fromRgba(opcoes_.corTextoAtivo);
    return QColor::fromRgba(acao_ ? tema::textoRotulo : tema::textoDesativado);
}

QSize Botao::sizeHint() const {
    const QFontMetrics m(tema::fonteMono(opcoes_.tamanho, 700));
    const QMargins &g = opcoes_.margem;
    const int alturaTexto = int(std::ceil(std::max(1.25 * opcoes_.tamanho, double(m.height()))));
    return {g.left() + m.horizontalAdvance(rotulo_) + 1 + g.right(),
            std::max(alturaMinima, g.top() + alturaTexto + g.bottom())};
}

QSize Botao::minimumSizeHint() const { return {opcoes_.margem.left() + opcoes_.margem.right(), sizeHint().height()}; }

void Botao::pintarBrilho(QPainter &p) const {
    const double n = nivel();
    if (n <= 0) return;
    tema::pintarSombras(p, {0, 0}, {.tipo = tema::Forma::Tipo::retangulo, .tamanho = size(), .raio = raio},
                        tema::brilho(opcoes_.cor, alfaBrilho * n));
}

void Botao::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    pintarBrilho(p);
    p.setPen(Qt::NoPen);
    p.setBrush(misturar(tema::corpo, opcoes_.cor, nivel()));
    p.drawRoundedRect(QRectF(rect()), raio, raio);

    const QFont fonte = tema::fonteMono(opcoes_.tamanho, ativo_ ? 700 : 500);
    const QRect area = rect().marginsRemoved(opcoes_.margem);
    p.setFont(fonte);
    p.setPen(corTexto());
    const Qt::Alignment alinhamento = opcoes_.centrado ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    p.drawText(area, int(alinhamento) | Qt::TextSingleLine,
               QFontMetrics(fonte).elidedText(rotulo_, Qt::ElideRight, area.width()));
}

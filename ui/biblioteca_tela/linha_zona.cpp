/*
 * Draws a zone's row and turns taps on it into calls to the functions its steppers were given.
 * caixa() is the one source of the steppers' geometry: painting and hit testing both ask it, so a
 * box cannot be drawn in one place and answer in another. A press leaves its point in pressao_,
 * and the tap that follows is resolved there by tocar(). The row never changes the values it
 * shows; it only calls mover or restaurar.
 */
#include "ui/biblioteca_tela/linha_zona.h"

#include <QPainter>

#include "nucleo/base/relogio.h"
#include "ui/base/gestos.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/tema/tema.h"

namespace biblioteca_tela {

namespace {

constexpr int margemX = 8, margemY = 5, espaco = 4, entrePassos = 10, altura = 40;
constexpr QRgb corEditada = 0xFF2E2219;  // a warm dark tone

// One stepper is 2 * 26 + 62 + 2 * 4 = 122 pixels wide. sizeHint() and caixa() both build on this,
// so the row's width follows a change here.
constexpr int larguraPasso = 2 * LinhaZona::ladoPasso + LinhaZona::larguraValor + 2 * espaco;

const tema::Estilo &estiloTexto() {
    static const tema::Estilo e = tema::mono(9, {.cor = tema::textoRotulo});
    return e;
}
const tema::Estilo &estiloValor() {
    static const tema::Estilo e = tema::mono(11, {.cor = tema::ambar, .peso = 700});
    return e;
}

}  // namespace

const controles::Botao::Opcoes &LinhaZona::opcoesCaixa() {
    static const controles::Botao::Opcoes o{
        .cor = tema::corpo, .margem = {0, 0, 0, 0}, .tamanho = 12, .centrado = true};
    return o;
}

LinhaZona::LinhaZona(QString alcance, QString arquivo, bool editada, std::array<Passo, 3> passos, QWidget *parent)
    : QWidget(parent),
      alcance_(std::move(alcance)),
      arquivo_(std::move(arquivo)),
      editada_(editada),
      passos_(std::move(passos)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *g = new ui::Gestos(this);
    g->aoPressionar = [this](QPointF p) { pressao_ = p.toPoint(); };
    g->aoTocar = [this] { tocar(pressao_); };
}

QSize LinhaZona::sizeHint() const { return {2 * margemX + larguraTextos + 3 * (entrePassos + larguraPasso), altura}; }

// With campo 1, x0 is 8 + 230 + 10 + 132 = 380: minus starts at 380, the value at 410 and plus at
// 476. In a row 40 high, y is 7.
QRect LinhaZona::caixa(std::size_t campo, Parte parte) const {
    const int x0 = margemX + larguraTextos + entrePassos + int(campo) * (larguraPasso + entrePassos);
    const int y = (height() - ladoPasso) / 2;
    switch (parte) {
    case Parte::menos: return {x0, y, ladoPasso, ladoPasso};
    case Parte::valor: return {x0 + ladoPasso + espaco, y, larguraValor, ladoPasso};
    case Parte::mais: break;
    }
    return {x0 + ladoPasso + larguraValor + 2 * espaco, y, ladoPasso, ladoPasso};
}

void LinhaZona::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(editada_ ? corEditada : tema::elevado));
    p.drawRoundedRect(QRectF(rect()), 3, 3);

    p.setFont(estiloTexto().fonte);
    p.setPen(estiloTexto().cor);
    const QFontMetrics m(estiloTexto().fonte);
    const int linha = m.lineSpacing();
    // Centres the two text lines as one block in the row's height.
    int y = (height() - 2 * linha) / 2;
    for (const QString *texto : {&alcance_, &arquivo_}) {
        const QRect r(margemX, y, larguraTextos, linha);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m.elidedText(*texto, Qt::ElideRight, r.width()));
        y += linha;
    }
    for (std::size_t i = 0; i < passos_.size(); ++i) {
        controles::Botao::pintarCorpo(p, QRectF(caixa(i, Parte::menos)), QStringLiteral("−"), false, true,
                                      opcoesCaixa(), 0);
        controles::Botao::pintarCorpo(p, QRectF(caixa(i, Parte::mais)), QStringLiteral("+"), false, true, opcoesCaixa(),
                                      0);
        p.setFont(estiloValor().fonte);
        p.setPen(estiloValor().cor);
        p.drawText(caixa(i, Parte::valor), Qt::AlignCenter | Qt::TextSingleLine, passos_[i].valor);
    }
}

void LinhaZona::tocar(QPoint ponto) {
    for (std::size_t i = 0; i < passos_.size(); ++i) {
        // A point in a gap between boxes matches no part of any stepper, so the loop ends and
        // nothing happens.
        if (caixa(i, Parte::menos).contains(ponto)) return passos_[i].mover(-1);
        if (caixa(i, Parte::mais).contains(ponto)) return passos_[i].mover(+1);
        if (!caixa(i, Parte::valor).contains(ponto)) continue;
        // Two taps on the same value within the double-tap time reset it.
        const std::int64_t agora = ui::relogio().cronometroUs();
        const bool duplo =
            ultimoValor_ == int(i) && agora - ultimoToqueUs_ <= std::int64_t(ui::Gestos::tempoDuploMs) * 1000;
        // A reset clears the mark, so a third quick tap starts a new pair instead of resetting
        // again. The tap is recorded before restaurar runs, and no member is read after it.
        ultimoValor_ = duplo ? -1 : int(i);
        ultimoToqueUs_ = agora;
        if (duplo) passos_[i].restaurar();
        return;
    }
}

}  // namespace biblioteca_tela

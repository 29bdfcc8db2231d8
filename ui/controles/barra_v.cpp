/*
 * Draws one parameter as a vertical fader and turns gestures into writes to the shared state. The
 * gesture handlers don't repaint; the ligar() callback, bound to the parameter and to the MIDI
 * learn target, refreshes the fader, its halo and its accessible state, so changes from elsewhere
 * show the same way.
 */
#include "ui/controles/barra_v.h"

#include <QPainter>
#include <cmath>

#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/controles/acessivel.h"
#include "ui/tema/brilho.h"

namespace controles {

namespace {

constexpr double raio = 2;
constexpr double margem = 2;
constexpr double alfaBrilho = 0.6;

}  // namespace

BarraV::BarraV(std::string chave, QRgb cor, double largura, double altura, QWidget *parent)
    : QWidget(parent), v_(std::move(chave)), cor_(cor), largura_(largura), altura_(altura) {
    registrarAcessibilidade();
    setFixedSize(int(std::ceil(std::max<double>(largura_, larguraMinima))), int(std::ceil(altura_)));
    setAccessibleName(QString::fromStdString(v_.chave));
    halo_ = new tema::Halo(this, tema::margemDesfoque(tema::brilho(cor_).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p); });

    auto *g = new ui::Gestos(this);
    // y grows downwards, hence the inversion: a press at y 25 of 100 writes 0.75.
    g->aoPressionar = [this](QPointF ponto) { v_.estado.setNorm(v_.chave, 1 - ponto.y() / height()); };
    g->aoArrastar = [this](QPointF d, Qt::KeyboardModifiers) {
        // mover() accumulates, so d has to be the movement since the previous call. After a press
        // it finds a value it didn't write and starts from there.
        arrasto_.mover(v_.estado, v_.chave, -d.y() / height());
    };
    g->aoTocarDuasVezes = [this] { v_.estado.restaurar(v_.chave); };
    g->aoSegurar = [this] { v_.estado.midi().aprender(v_.chave); };

    ui::ligar(this, {&v_.estado.n(v_.chave), &v_.estado.midi().alvoAprendendo}, [this] {
        update();
        halo_->atualizar();
        ui::avisarMudancaDeEstado(this);
    });
}

QRectF BarraV::corpo() const { return {(width() - largura_) / 2, height() - altura_, largura_, altura_}; }

QRectF BarraV::nivel() const {
    const QRectF dentro = corpo().adjusted(margem, margem, -margem, -margem);
    // The level grows up from the inner bottom edge: with altura_ 104 and position 0.5 it is 50 px
    // high, and at 0 it keeps nivelMinimo.
    const double h = std::max(nivelMinimo, (altura_ - 2 * margem) * v_.posicao());
    return {dentro.left(), dentro.bottom() - h, dentro.width(), h};
}

void BarraV::pintarBrilho(QPainter &p) const {
    // The same threshold greys the level in paintEvent(), so a grey level has no glow.
    if (v_.posicao() < posicaoApagada) return;
    const QRectF n = nivel();
    tema::pintarSombras(p, n.topLeft(), {.tipo = tema::Forma::Tipo::retangulo, .tamanho = n.size(), .raio = raio},
                        tema::brilho(cor_, alfaBrilho));
}

void BarraV::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF c = corpo();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::corpo));
    p.drawRoundedRect(c, raio, raio);
    if (v_.estado.midi().alvoAprendendo.valor() == v_.chave) {
        p.setPen(QPen(QColor::fromRgba(tema::ambar), 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen, which keeps the whole border inside the body.
        p.drawRoundedRect(c.adjusted(0.75, 0.75, -0.75, -0.75), raio, raio);
    }
    pintarBrilho(p);
    // Without this reset the level would be outlined with the amber pen during learning.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(v_.posicao() >= posicaoApagada ? cor_ : tema::contorno));
    p.drawRoundedRect(nivel(), raio, raio);
}

}  // namespace controles

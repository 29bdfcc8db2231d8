/*
 * Turns gestures into changes of one parameter and paints its position as a dial. A gesture only
 * alters the state; the binding then compares the look with the one last painted and asks for a
 * repaint if they differ. Painting goes through imagem(), which keeps a pixmap for the widget and
 * its halo, and pintar(), which draws the value over and between fixed layers from a cache shared
 * by all knobs.
 */
#include "ui/controles/knob.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>

#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/controles/acessivel.h"
#include "ui/tema/brilho.h"

namespace controles {

namespace {

constexpr double a0 = 3 * std::numbers::pi / 4;  // lower left, clockwise over the top
// Three quarters of a turn, so position 0.5 gives the angle 3 * pi / 2, straight up with y growing
// downwards.
constexpr double varredura = 3 * std::numbers::pi / 2;
// Below this no arc is drawn, because its round caps would leave a dot on a knob at zero.
constexpr double posicaoMinimaArco = 0.002;

// Takes radians growing clockwise, while Qt's arcs take degrees growing counterclockwise, hence
// the minus signs: 3 * pi / 4 becomes -135, the lower left.
void arco(QPainter &p, QPointF c, double raio, double inicio, double extensao) {
    const QRectF caixa(c.x() - raio, c.y() - raio, 2 * raio, 2 * raio);
    QPainterPath caminho;
    caminho.arcMoveTo(caixa, -inicio * 180 / std::numbers::pi);
    caminho.arcTo(caixa, -inicio * 180 / std::numbers::pi, -extensao * 180 / std::numbers::pi);
    p.drawPath(caminho);
}

// With a ring the body gives up a third of its radius to the arc: a diameter of 60 gives 20.1,
// while 40, without a ring, gives 20.
double raioCorpo(double diametro) { return diametro >= Knob::diametroComAnel ? 0.67 * diametro / 2 : diametro / 2; }

// The well and its track, under the value arc.
void pintarFundo(QPainter &p, QPointF c, double r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(tema::contorno), 3, Qt::SolidLine, Qt::RoundCap));
    arco(p, c, r - 2.5, a0, varredura);
}

// Shadow, body and rim, over the value arc.
void pintarCorpo(QPainter &p, QPointF c, double b, bool anel) {
    // The position is the corner of the ellipse's box, so this is the body's own disc moved 2.5 px
    // down.
    tema::pintarDesfocado(p, c + QPointF(-b, 2.5 - b),
                          {.tipo = tema::Forma::Tipo::elipse, .tamanho = QSizeF(2 * b, 2 * b)},
                          QColor::fromRgba(0xAA000000), 3);
    // Centred half a radius above the middle, the gradient lights the top; beyond its radius Qt
    // goes on with the end colour.
    QRadialGradient gradiente(c - QPointF(0, b / 2), b);
    gradiente.setColorAt(0, QColor::fromRgba(anel ? 0xFF3A3B3F : 0xFF45464A));
    gradiente.setColorAt(1, QColor::fromRgba(anel ? tema::corpo : tema::contorno));
    p.setPen(Qt::NoPen);
    p.setBrush(gradiente);
    p.drawEllipse(c, b, b);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(0x22FFFFFF), 1));
    p.drawEllipse(c, b - 0.5, b - 0.5);
}

// The parts no value changes, painted once per size, pixel ratio and place
// within a pixel, then only copied: filling the body's gradient anew took
// most of a repaint.
struct Camadas {
    // fundo stays null for a knob too small to have a ring, and pintar() then doesn't draw it.
    QImage fundo, corpo;
    QPointF centro;  // of the knob in the images, in logical pixels
};

// Whole numbers, so that equality and hash are exact: diameter and pixel ratio in hundredths, the
// place within a pixel in 64ths. Whatever else comes to alter the layers must join the key.
struct ChaveCamadas {
    std::array<qint64, 4> n;
    bool operator==(const ChaveCamadas &) const = default;
};
size_t qHash(const ChaveCamadas &k, size_t semente = 0) { return qHashRange(k.n.begin(), k.n.end(), semente); }

// The reference points into the cache, where a later insertion may delete the entry, so it must be
// used before the next call.
const Camadas &camadasDe(const QPainter &p, QPointF c, double diametro) {
    static QCache<ChaveCamadas, Camadas> cache(4 * 1024);  // KiB of images
    const qreal dpr = p.device()->devicePixelRatioF();
    const QPointF naTela = p.deviceTransform().map(c);
    constexpr double fracoes = 64;  // places within a pixel told apart
    // The images are drawn with their centre at this same fraction of a pixel. At ratio 1 a centre
    // at 33.5 gives 0.5, so c - centro falls on a whole pixel and the copy isn't blurred.
    const QPointF fracao(std::round((naTela.x() - std::floor(naTela.x())) * fracoes) / fracoes,
                         std::round((naTela.y() - std::floor(naTela.y())) * fracoes) / fracoes);
    const ChaveCamadas chave{{std::llround(diametro * 100), std::llround(fracao.x() * fracoes),
                              std::llround(fracao.y() * fracoes), std::llround(dpr * 100)}};
    if (const Camadas *achadas = cache.object(chave)) return *achadas;

    const double r = diametro / 2;
    const int meio = int(std::ceil(r + 12));  // the shadow reaches past the body
    // The extra pixel makes room for the fraction: a diameter of 60 at ratio 1 gives meio 42 and a
    // side of 85.
    const int lado = int(std::ceil((2 * meio + 1) * dpr));
    auto *nova = new Camadas;
    nova->centro = QPointF(meio, meio) + fracao / dpr;
    const auto camada = [&](auto pintar) {
        QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
        imagem.setDevicePixelRatio(dpr);
        imagem.fill(Qt::transparent);
        QPainter q(&imagem);
        q.setRenderHint(QPainter::Antialiasing);
        pintar(q);
        return imagem;
    };
    const bool anel = diametro >= Knob::diametroComAnel;
    if (anel) nova->fundo = camada([&](QPainter &q) { pintarFundo(q, nova->centro, r); });
    nova->corpo = camada([&](QPainter &q) { pintarCorpo(q, nova->centro, raioCorpo(diametro), anel); });
    // The cache takes ownership. The cost counts two images in KiB: at 85 by 85 with 4 bytes a
    // pixel, 56.
    cache.insert(chave, nova, std::max<qsizetype>(1, 2 * nova->corpo.sizeInBytes() / 1024));
    return *cache.object(chave);
}

}  // namespace

Knob::Knob(std::string chave, double diametro, QRgb cor, QWidget *parent)
    : QWidget(parent), v_(std::move(chave)), diametro_(diametro), cor_(cor) {
    registrarAcessibilidade();
    // A small knob keeps a larger square to hit: a diameter of 30 gets 40 and is painted in its
    // middle.
    const int lado = int(std::ceil(std::max<double>(diametro_, ladoMinimo)));
    setFixedSize(lado, lado);
    setCursor(Qt::SizeVerCursor);
    setAccessibleName(QString::fromStdString(v_.chave));
    // Shows the same pixmap at the same offset as paintEvent(), so the glow runs on past the
    // widget's edge without a seam.
    halo_ = new tema::Halo(this, margemPintura,
                           [this](QPainter &p) { p.drawPixmap(-margemPintura, -margemPintura, imagem()); });

    auto *g = new ui::Gestos(this);
    // Dragging up gives a negative y, hence the minus: 18 px up asks for 0.1, and with Shift
    // 0.015.
    g->aoArrastar = [this](QPointF d, Qt::KeyboardModifiers m) {
        mover(-d.y() / (m & Qt::ShiftModifier ? pixelsPorVoltaFina : pixelsPorVolta));
    };
    g->aoRolar = [this](double dy) { mover(-dy / pixelsRodaPorVolta); };
    g->aoTocarDuasVezes = [this] { v_.estado.restaurar(v_.chave); };
    g->aoSegurar = g->aoClicarSecundario = [this] { v_.estado.midi().aprender(v_.chave); };

    // The learn target and the configuration counter aren't this knob's alone, so a notice may
    // leave its look as it was; the comparison then spares the repaint. Before the first painting
    // pintada_ is empty and differs from any look.
    ui::ligar(this, {&v_.estado.n(v_.chave), &v_.estado.midi().alvoAprendendo, &v_.estado.contadorCfg}, [this] {
        if (aparencia() == pintada_) return;
        update();
        halo_->atualizar();
        ui::avisarMudancaDeEstado(this);
    });
}

QSize Knob::sizeHint() const { return size(); }

void Knob::mover(double delta) { arrasto_.mover(v_.estado, v_.chave, delta); }

// Holds what may change in the picture between paintings. A new input to pintar() must be added
// here too, or imagem() would go on returning the old pixmap.
Knob::Aparencia Knob::aparencia() const {
    return {v_.posicao(), v_.estado.midi().alvoAprendendo.valor() == v_.chave, ccDe(v_.chave).has_value()};
}

// Redone only for a new look or pixel ratio, so the second of the widget and its halo to ask gets
// the stored one.
const QPixmap &Knob::imagem() {
    const Aparencia a = aparencia();
    const qreal dpr = devicePixelRatioF();
    if (a == pintada_ && imagem_.devicePixelRatio() == dpr) return imagem_;
    const QSize lado = size() + QSize(2 * margemPintura, 2 * margemPintura);
    imagem_ = QPixmap(lado * dpr);
    imagem_.setDevicePixelRatio(dpr);
    imagem_.fill(Qt::transparent);
    QPainter p(&imagem_);
    pintar(p, QPointF(margemPintura + width() / 2.0, margemPintura + height() / 2.0), diametro_, cor_, a.posicao,
           a.aprendendo, a.ligado);
    pintada_ = a;
    ++pinturas_;
    return imagem_;
}

void Knob::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(-margemPintura, -margemPintura, imagem());
}

// Needs no widget, only a position from 0 to 1. The order matters: the body comes after the arc,
// so its shadow falls on it.
void Knob::pintar(QPainter &p, QPointF c, double diametro, QRgb cor, double posicao, bool aprendendo, bool ligado) {
    p.setRenderHint(QPainter::Antialiasing);
    const double r = diametro / 2;
    const bool anel = diametro >= diametroComAnel;
    const QColor corKnob = QColor::fromRgba(cor);
    const Camadas &camadas = camadasDe(p, c, diametro);
    const QPointF origem = c - camadas.centro;
    if (anel) {
        p.drawImage(origem, camadas.fundo);
        if (posicao > posicaoMinimaArco) {
            // Glows like a solid-style blur: the blur under, the stroke on top.
            const tema::Forma forma{.tipo = tema::Forma::Tipo::arco,
                                    .tamanho = QSizeF(2 * (r - 2.5), 2 * (r - 2.5)),
                                    .inicio = a0,
                                    .varredura = posicao * varredura,
                                    .traco = 3.4};
            tema::pintarDesfocado(p, c - QPointF(r - 2.5, r - 2.5), forma, corKnob, 2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(corKnob, 3.4, Qt::SolidLine, Qt::RoundCap));
            arco(p, c, r - 2.5, a0, posicao * varredura);
        }
    }
    p.drawImage(origem, camadas.corpo);
    // Pointer.
    const double b = raioCorpo(diametro);
    const double theta = a0 + posicao * varredura;
    const QPointF dir(std::cos(theta), std::sin(theta));
    p.setPen(QPen(corKnob, anel ? 3.2 : 2.6, Qt::SolidLine, Qt::RoundCap));
    // Runs from 32% to 84% of the body's radius: with a diameter of 60, from about 6.4 to 16.9 px.
    p.drawLine(c + 0.32 * b * dir, c + 0.84 * b * dir);
    if (aprendendo) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(tema::ambar), 2));
        // With its 2 px pen the ring reaches r + 3, within margemPintura.
        p.drawEllipse(c, r + 2, r + 2);
    }
    if (ligado) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::ambar));
        p.drawEllipse(c + QPointF(r - 3, 3 - r), 2.5, 2.5);
    }
}

}  // namespace controles

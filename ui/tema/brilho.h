#pragma once
// The one glow and blur of the screens: a shape filled with a colour and
// blurred by three box passes that approximate a Gaussian, kept in a cache
// so a repaint only draws an image. A glow may spill past its widget's box:
// Halo paints that part under the widget, in its parent.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QSizeF>
#include <functional>
#include <vector>

#include "ui/tema/tema.h"

class QPainter;
class QWidget;

namespace tema {

// What is blurred, in a box of its own whose top left is the origin.
struct Forma {
    enum class Tipo : std::uint8_t {
        retangulo,  // rounded by raio
        elipse,     // filling the box
        arco,       // stroke traco wide on the ellipse of the box, from inicio sweeping varredura
                    // (radians, clockwise from the positive x axis)
        moldura,    // everything around a rectangle rounded by raio: the shadow inside a recessed face
    };
    Tipo tipo = Tipo::retangulo;
    QSizeF tamanho;
    double raio = 0;
    double inicio = 0, varredura = 0, traco = 0;
};

// How far past the shape's box a blur of sigma reaches.
int margemDesfoque(double sigma);

// The shape filled with cor and blurred by sigma, margemDesfoque(sigma)
// larger on every side than the box. Cached by shape, size, colour and sigma.
QImage desfocado(const Forma &forma, QColor cor, double sigma);

// A line stroked largura wide with round caps and joins, antialiased, and
// blurred by sigma (0: sharp), for what changes at every frame (never
// cached): margemDesfoque(sigma) larger on every side than tamanho, the
// line's origin at that margin. Drawn into destino, whose memory is reused
// while the size stays, so a line drawn at every frame allocates nothing.
void tracoDesfocado(QImage &destino, const QPolygonF &linha, double largura, QSizeF tamanho, QColor cor, double sigma);

// Draws the blurred shape with its box at origem.
void pintarDesfocado(QPainter &p, QPointF origem, const Forma &forma, QColor cor, double sigma);
// Draws each shadow of a glow under a shape whose box is at origem.
void pintarSombras(QPainter &p, QPointF origem, Forma forma, const std::vector<Sombra> &sombras);

// Draws the shadow of a box rounded by raio at any size from one cached blur
// of a small box: corners as blurred, the rest stretched (a blurred straight
// edge is the same all along it), so a box that changes its size blurs nothing anew.
void pintarSombraCaixa(QPainter &p, QRectF caixa, double raio, const Sombra &sombra);

// Paints the part of a widget's glow that lies outside its box. pintar draws
// in the widget's own coordinates (the same call the widget makes for the
// part inside); the halo lives in the widget's parent, right under it, and
// follows its place and visibility. Owned by the widget.
//
// A widget packed tight inside boxes of its own (a row within a row) names
// the ancestor its glow spreads over: the halo then lives there, over the
// child that holds the widget (whose boxes would hide a halo under it) and
// under what comes after that child.
class Halo final : public QObject {
public:
    Halo(QWidget *alvo, int margem, std::function<void(QPainter &)> pintar, std::function<QWidget *()> anfitriao = {});
    ~Halo() override;

    // The glow changed: repaints the part outside.
    void atualizar();
    int margem() const { return margem_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    class Camada;
    void seguir();
    void posicionar();
    // Where the layer lives: the named ancestor, else the parent.
    QWidget *casa() const;
    // The widgets between the target and the layer's home, which the halo follows too.
    void seguirCaminho(QWidget *casa);

    QWidget *alvo_;
    int margem_;
    std::function<void(QPainter &)> pintar_;
    std::function<QWidget *()> anfitriao_;
    QPointer<QWidget> camada_;
    std::vector<QPointer<QWidget>> caminho_;
};

}  // namespace tema

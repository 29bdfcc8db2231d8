/*
 * Maps pointer positions on a painted track to values and back. A press or drag goes through mover
 * to the owner's action and does not move the thumb; the thumb moves when the owner calls definir
 * with the value it holds. For that reason the track keeps two numbers, the value shown and the
 * last value sent. An owner that never answers through definir leaves the thumb where it was.
 */
#include "ui/pad/deslizador.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/controles/texto_linha.h"
#include "ui/tema/tema.h"

namespace pad {

namespace {

constexpr double alturaTrilho = 3;
constexpr double raioPolegar = 7;
constexpr double raioHalo = 14;  // the thumb's halo while dragging; the track's ends leave room for it
constexpr double alfaHalo = 0.15;

}  // namespace

class Deslizador::Trilho final : public QWidget {
public:
    // Raising maximo_ to at least minimo_ keeps the std::clamp calls valid, as clamp needs ordered
    // bounds. A range given as 5 to 2 becomes 5 to 5, with one possible value.
    Trilho(double valor, double minimo, double maximo, std::function<void(double)> acao)
        : minimo_(minimo), maximo_(std::max(minimo, maximo)), acao_(std::move(acao)) {
        definir(valor);
        setFixedHeight(int(2 * raioHalo));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(int(4 * raioHalo));
        setCursor(Qt::PointingHandCursor);
    }

    void definir(double valor) {
        // NaN and both infinities become the minimum, so positive infinity does not land at the
        // top.
        const double v = std::isfinite(valor) ? std::clamp(valor, minimo_, maximo_) : minimo_;
        // valor_ starts as NaN, which equals nothing, so the first value is stored even when it is
        // the minimum.
        if (v == valor_) return;
        valor_ = v;
        update();
    }
    bool arrastando() const { return arrastando_; }

    QPointF pontoDe(double valor) const {
        // The inverse of mover. On a track 228 wide there are 200 usable pixels, so -17 in the
        // range -40 to 6 gives f = 23 / 46 = 0.5 and x = 14 + 100 = 114. A range of one value puts
        // the thumb at the left end and avoids dividing by zero.
        const double f = maximo_ > minimo_ ? (std::clamp(valor, minimo_, maximo_) - minimo_) / (maximo_ - minimo_) : 0;
        return {raioHalo + f * util(), height() / 2.0};
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) return;
        arrastando_ = true;
        ultimo_ = std::nan("");  // a press always tells where it landed
        mover(e->position().x());
        update();
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        // Qt keeps sending moves to the pressed widget after the pointer leaves it, so x may be
        // negative or beyond the width; mover clamps it.
        if (arrastando_) mover(e->position().x());
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton || !arrastando_) return;
        arrastando_ = false;
        update();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF polegar = pontoDe(valor_);
        const double y = polegar.y() - alturaTrilho / 2, fim = width() - raioHalo;
        p.setBrush(QColor::fromRgba(tema::contorno));
        p.drawRoundedRect(QRectF(raioHalo, y, fim - raioHalo, alturaTrilho), 1.5, 1.5);
        p.setBrush(QColor::fromRgba(tema::ciano));
        // The lit part ends at the thumb's centre, and the thumb is painted later to cover its
        // rounded end.
        p.drawRoundedRect(QRectF(raioHalo, y, polegar.x() - raioHalo, alturaTrilho), 1.5, 1.5);
        if (arrastando_) {
            QColor halo = QColor::fromRgba(tema::ciano);
            halo.setAlphaF(float(alfaHalo));
            p.setBrush(halo);
            p.drawEllipse(polegar, raioHalo, raioHalo);
        }
        p.setBrush(QColor::fromRgba(tema::cianoClaro));
        p.drawEllipse(polegar, raioPolegar, raioPolegar);
    }

private:
    // At least 1, so mover can divide by it even when the widget is narrower than its two end
    // margins.
    double util() const { return std::max(1.0, width() - 2 * raioHalo); }

    // The value under x; the owner hears only a real change.
    void mover(double x) {
        const double f = std::clamp((x - raioHalo) / util(), 0.0, 1.0);
        const double v = minimo_ + f * (maximo_ - minimo_);
        // Compared with the last value sent, not the one shown. Dragging on past an end keeps
        // giving the same clamped value, so the action is not called again.
        if (v == ultimo_) return;
        ultimo_ = v;
        if (acao_) acao_(v);
    }

    double minimo_, maximo_;
    double valor_ = std::nan("");
    double ultimo_ = std::nan("");  // the last value sent
    bool arrastando_ = false;
    std::function<void(double)> acao_;
};

Deslizador::Deslizador(const QString &rotulo, const QString &leitura, double valor, double minimo, double maximo,
                       std::function<void(double)> acao, QWidget *parent)
    : QWidget(parent),
      trilho_(new Trilho(valor, minimo, maximo, std::move(acao))),
      leitura_(new controles::TextoLinha(leitura, tema::mono(11, {.cor = tema::cianoClaro}),
                                         Qt::AlignRight | Qt::AlignVCenter)) {
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    auto *legenda = new controles::TextoLinha(rotulo, tema::rot());
    legenda->setFixedWidth(larguraRotulo);
    leitura_->setFixedWidth(larguraLeitura);
    linha->addWidget(legenda);
    linha->addWidget(trilho_, 1);
    linha->addWidget(leitura_);
    setAccessibleName(rotulo);
}

// Also applies during a drag, so a value the owner has limited or rounded shows under the pointer
// at once.
void Deslizador::definir(const QString &leitura, double valor) {
    trilho_->definir(valor);
    leitura_->definirTexto(leitura);
}

QString Deslizador::leitura() const { return leitura_->texto(); }
bool Deslizador::arrastando() const { return trilho_->arrastando(); }
QWidget &Deslizador::trilho() const { return *trilho_; }
QPointF Deslizador::pontoDe(double valor) const { return trilho_->pontoDe(valor); }

}  // namespace pad

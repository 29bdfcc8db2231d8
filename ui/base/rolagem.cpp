#include "ui/base/rolagem.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/base/gestos.h"
#include "ui/tema/tema.h"

namespace ui {

Rolagem::Rolagem(QWidget *conteudo, QWidget *parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(conteudo);  // which also brings its events to eventFilter
    // The range changes as the content takes its new size, before its own
    // layout has placed the new parts: look again once that is done.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { mostrarRevelado(); }); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { revelado_ = nullptr; });
}

void Rolagem::revelar(QWidget *w) {
    revelado_ = w;
    mostrarRevelado();
}

void Rolagem::mostrarRevelado() {
    if (revelado_) ensureWidgetVisible(revelado_, 0, 0);
}

int Rolagem::heightForWidth(int largura) const {
    const QWidget *c = widget();
    const int moldura = 2 * frameWidth();
    if (!c) return moldura;
    const int altura = c->hasHeightForWidth() ? c->heightForWidth(largura - moldura) : c->sizeHint().height();
    return altura + moldura;
}

QSize Rolagem::sizeHint() const {
    const QWidget *c = widget();
    const int largura = (c ? c->sizeHint().width() : 0) + 2 * frameWidth();
    return {largura, heightForWidth(largura)};
}

bool Rolagem::eventFilter(QObject *objeto, QEvent *evento) {
    // The content's layout changed: the card asks this widget for its size again.
    if (objeto == widget() && evento->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(objeto, evento);
}

namespace {

constexpr int larguraSinal = 28;

// Painted over the viewport. An edge with content past it fades into the
// background under a chevron, and a tap there brings the hidden part into
// view; elsewhere the pointer goes through to the row.
class SinalLados final : public QWidget {
public:
    SinalLados(QScrollArea *area, QRgb fundo) : QWidget(area), area_(area), fundo_(fundo) {
        setObjectName(QStringLiteral("maisAosLados"));
        QScrollBar *barra = area->horizontalScrollBar();
        connect(barra, &QScrollBar::valueChanged, this, [this] { mudou(); });
        connect(barra, &QScrollBar::rangeChanged, this, [this] { mudou(); });
        area->viewport()->installEventFilter(this);
        auto *g = new Gestos(this);
        g->aoPressionar = [this](QPointF ponto) { lado_ = ponto.x() < width() / 2 ? -1 : 1; };
        g->aoTocar = [this] { rolar(lado_); };
        acompanhar();
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override {
        if (evento->type() == QEvent::Resize || evento->type() == QEvent::Move) acompanhar();
        return false;
    }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (mais(-1)) borda(p, -1);
        if (mais(1)) borda(p, 1);
    }

private:
    void acompanhar() {
        setGeometry(area_->viewport()->geometry());
        raise();
        mudou();
    }

    // Whether content lies past the left (-1) or right (1) edge.
    bool mais(int lado) const {
        const QScrollBar *barra = area_->horizontalScrollBar();
        return lado < 0 ? barra->value() > barra->minimum() : barra->value() < barra->maximum();
    }

    QRect faixa(int lado) const { return {lado < 0 ? 0 : width() - larguraSinal, 0, larguraSinal, height()}; }

    // Only the edges with a sign take the pointer.
    void mudou() {
        QRegion regiao;
        for (int lado : {-1, 1})
            if (mais(lado)) regiao += faixa(lado);
        setAttribute(Qt::WA_TransparentForMouseEvents, regiao.isEmpty());
        if (regiao.isEmpty())
            clearMask();
        else
            setMask(regiao);
        update();
    }

    // A page at a time, less the signs, so the piece cut at the edge comes whole.
    void rolar(int lado) {
        QScrollBar *barra = area_->horizontalScrollBar();
        barra->setValue(barra->value() + lado * std::max(larguraSinal, width() - 2 * larguraSinal));
    }

    // A fade from clear to the background, solid at the edge, and the chevron on a tab.
    void borda(QPainter &p, int lado) {
        const QRect r = faixa(lado);
        QColor claro = QColor::fromRgba(fundo_);
        claro.setAlpha(0);
        QLinearGradient g(lado < 0 ? r.right() + 1 : r.left(), 0, lado < 0 ? r.left() : r.right() + 1, 0);
        g.setColorAt(0, claro);
        g.setColorAt(1, QColor::fromRgba(fundo_));
        p.fillRect(r, g);
        const double alto = std::min(28.0, height() - 4.0), largo = 16;
        const QRectF aba(r.center().x() + 0.5 - largo / 2 + lado * 3, height() / 2.0 - alto / 2, largo, alto);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::contorno));
        p.drawRoundedRect(aba, 3, 3);
        const QPointF c = aba.center();
        const double d = std::min(4.0, alto / 5);
        p.setPen(QPen(QColor::fromRgba(tema::texto), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{
            {c.x() - lado * d / 2, c.y() - d}, {c.x() + lado * d / 2, c.y()}, {c.x() - lado * d / 2, c.y() + d}});
    }

    QScrollArea *area_;
    QRgb fundo_;
    int lado_ = 1;
};

}  // namespace

void sinalizarMaisAosLados(QScrollArea *area, QRgb fundo) { new SinalLados(area, fundo); }

void semFundo(QAbstractScrollArea *area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    if (auto *rolada = qobject_cast<QScrollArea *>(area); rolada && rolada->widget())
        rolada->widget()->setAutoFillBackground(false);
}

QScrollArea *areaSemFundo(QWidget *conteudo) {
    auto *area = new QScrollArea;
    area->setWidget(conteudo);
    area->setWidgetResizable(true);
    semFundo(area);
    return area;
}

QScrollArea *rolarPagina(QWidget *pagina, QWidget *conteudo) {
    QScrollArea *area = areaSemFundo(conteudo);
    auto *l = new QVBoxLayout(pagina);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area);
    return area;
}

}  // namespace ui

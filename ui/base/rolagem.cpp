#include "ui/base/rolagem.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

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

// Painted over the viewport, transparent to the pointer.
class SinalLados final : public QWidget {
public:
    SinalLados(QScrollArea *area, QRgb fundo) : QWidget(area), area_(area), fundo_(fundo) {
        setObjectName(QStringLiteral("maisAosLados"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QScrollBar *barra = area->horizontalScrollBar();
        connect(barra, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(barra, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
        area->viewport()->installEventFilter(this);
        acompanhar();
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override {
        if (evento->type() == QEvent::Resize || evento->type() == QEvent::Move) acompanhar();
        return false;
    }

    void paintEvent(QPaintEvent *) override {
        const QScrollBar *barra = area_->horizontalScrollBar();
        QPainter p(this);
        if (barra->value() > barra->minimum()) borda(p, 0, 0);
        if (barra->value() < barra->maximum()) borda(p, width() - larguraSinal, width());
    }

private:
    void acompanhar() {
        setGeometry(area_->viewport()->geometry());
        raise();
    }

    // A fade from clear to the background, solid at x = solido.
    void borda(QPainter &p, int x, int solido) {
        QColor claro = QColor::fromRgba(fundo_);
        claro.setAlpha(0);
        QLinearGradient g(x == solido ? x + larguraSinal : x, 0, solido, 0);
        g.setColorAt(0, claro);
        g.setColorAt(1, QColor::fromRgba(fundo_));
        p.fillRect(QRect(x, 0, larguraSinal, height()), g);
    }

    QScrollArea *area_;
    QRgb fundo_;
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

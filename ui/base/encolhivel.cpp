/*
 * Shows a content widget at a reduced scale while the widget itself lives at full size on palco_,
 * a window that is shown but never drawn on screen. medir records the natural size, and fator and
 * areaDesenhada derive from it the scale and place that painting and pointer mapping share. Update
 * requests of the stage come in through eventFilter and make this widget paint again. Mouse and
 * wheel events take the opposite way: event hands them on, noPalco maps their position, and a copy
 * goes to the widget alvoEm finds.
 */
#include "ui/base/encolhivel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ui {

Encolhivel::Encolhivel(QWidget *conteudo, Qt::Alignment alinhamento, QWidget *parent)
    : QWidget(parent), palco_(new QWidget(this, Qt::Window)), conteudo_(conteudo), alinhamento_(alinhamento) {
    // A shown window that never reaches the screen: the content stays visible
    // to Qt (its updates and bindings run) and the stage's repaint requests
    // tell this widget when to draw again.
    palco_->setAttribute(Qt::WA_DontShowOnScreen);
    palco_->setAttribute(Qt::WA_WindowPropagation);  // palette and font of the group
    conteudo_->setParent(palco_);
    // setParent hides a widget, so the content has to be shown again once it is on the stage.
    conteudo_->show();
    palco_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    medir();
}

// Takes the larger of preferred and minimum size, or the current size when the content states
// neither. An unchanged result ends here, so the parent's layout is asked to work again only when
// the natural size really differs.
void Encolhivel::medir() {
    QSize s = conteudo_->sizeHint().expandedTo(conteudo_->minimumSizeHint());
    if (!s.isValid()) s = conteudo_->size();
    if (conteudo_->hasHeightForWidth()) s.setHeight(conteudo_->heightForWidth(s.width()));
    if (s == natural_) return;
    natural_ = s;
    palco_->resize(s);
    conteudo_->setGeometry(QRect(QPoint(), s));
    updateGeometry();
    update();
}

// The tighter side decides: a natural 200x100 in a room of 100x80 gives min(1, 0.5, 0.8) = 0.5. An
// empty natural size gives 1 and avoids a division by zero.
double Encolhivel::fator() const {
    if (natural_.isEmpty()) return 1;
    return std::min({1.0, double(width()) / natural_.width(), double(height()) / natural_.height()});
}

// Rounded up, as a height cut short would become the tighter side and shrink the content further:
// 300x50 at width 200 needs 33.3, so 34.
int Encolhivel::heightForWidth(int largura) const {
    if (natural_.width() <= 0) return natural_.height();
    return int(std::ceil(natural_.height() * std::min(1.0, double(largura) / natural_.width())));
}

QRectF Encolhivel::areaDesenhada() const {
    const QSizeF tamanho = QSizeF(natural_) * fator();
    // Swaps left and right in a right-to-left layout, unless the alignment is absolute.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alinhamento_);
    // The offset along one axis: with 40 pixels to spare, 40 for the end, 20 for the middle and 0
    // otherwise.
    const auto folga = [](Qt::Alignment a, Qt::Alignment fim, Qt::Alignment meio, double sobra) {
        return a & fim ? sobra : a & meio ? sobra / 2 : 0.0;
    };
    return {folga(a, Qt::AlignRight, Qt::AlignHCenter, width() - tamanho.width()),
            folga(a, Qt::AlignBottom, Qt::AlignVCenter, height() - tamanho.height()), tamanho.width(),
            tamanho.height()};
}

// Undoes paintEvent's translation, then its scale: with factor 0.5 and the area at (10, 0), the
// point (60, 20) is (100, 40) on the stage.
QPointF Encolhivel::noPalco(QPointF p) const {
    const double f = fator();
    return f > 0 ? (p - areaDesenhada().topLeft()) / f : QPointF(-1, -1);  // no room: nothing is hit
}

QWidget *Encolhivel::alvoEm(QPointF ponto) const {
    // Tested first because childAt gives null both outside the stage and where no child takes the
    // point; only the second case falls back to the stage.
    if (!palco_->rect().contains(ponto.toPoint())) return nullptr;
    QWidget *alvo = palco_->childAt(ponto.toPoint());
    return alvo ? alvo : palco_;
}

void Encolhivel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = areaDesenhada();
    // Translated before scaling, so the offset stays in this widget's pixels.
    p.translate(area.topLeft());
    p.scale(fator(), fator());
    palco_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

bool Encolhivel::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == palco_) {
        if (evento->type() == QEvent::UpdateRequest) update();
        if (evento->type() == QEvent::LayoutRequest) medir();
    }
    return false;
}

bool Encolhivel::event(QEvent *evento) {
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: return repassarMouse(static_cast<QMouseEvent *>(evento));
    case QEvent::Wheel: return repassarRoda(static_cast<QWheelEvent *>(evento));
    case QEvent::Show:  // the content counts as hidden while the group is
        palco_->show();
        medir();
        break;
    case QEvent::Hide: palco_->hide(); break;
    case QEvent::Resize: update(); break;
    default: break;
    }
    return QWidget::event(evento);
}

// The press picks the target, and moves and releases go to it until the last button is up, even
// when the pointer leaves it. Moves with no button held find no target and are ignored.
bool Encolhivel::repassarMouse(QMouseEvent *e) {
    const QPointF ponto = noPalco(e->position());
    const bool aperto = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (aperto && !alvoMouse_) alvoMouse_ = alvoEm(ponto);
    // A copy, so the last release still has its target after alvoMouse_ is cleared below.
    QPointer<QWidget> alvo = alvoMouse_;
    if (e->buttons() == Qt::NoButton) alvoMouse_ = nullptr;  // the last button came up
    if (!alvo) {
        e->ignore();
        return false;
    }
    QMouseEvent copia(e->type(), alvo->mapFrom(palco_, ponto), e->globalPosition(), e->button(), e->buttons(),
                      e->modifiers(), e->pointingDevice());
    QApplication::sendEvent(alvo, &copia);
    // Carries the target's answer back, so an event it ignored can go on to this widget's parents.
    e->setAccepted(copia.isAccepted());
    return true;
}

bool Encolhivel::repassarRoda(QWheelEvent *e) {
    const QPointF ponto = noPalco(e->position());
    QWidget *alvo = alvoEm(ponto);
    if (!alvo) {
        e->ignore();
        return false;
    }
    QWheelEvent copia(alvo->mapFrom(palco_, ponto), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                      e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
    QApplication::sendEvent(alvo, &copia);
    e->setAccepted(copia.isAccepted());
    return true;
}

// Climbs in a loop because a group may sit on the stage of another group. w must not be null.
QWidget *janelaDe(const QWidget *w) {
    QWidget *janela = w->window();
    // A stage is a window only Qt sees; its group's window is the real one.
    while (janela->testAttribute(Qt::WA_DontShowOnScreen) && janela->parentWidget())
        janela = janela->parentWidget()->window();
    return janela;
}

}  // namespace ui

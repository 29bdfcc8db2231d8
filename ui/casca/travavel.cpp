/*
 * Lays a cover over a child widget that takes its mouse and wheel input while an observed flag is
 * true. The constructor stacks the two, the flag's observer shows or hides the cover, and
 * resizeEvent() keeps it as large as the wrapper.
 */
#include "ui/casca/travavel.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"

namespace casca {

namespace {

// Takes every tap, press and wheel turn meant for what lies under it.
class Capa final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *evento) override { evento->accept(); }
    void mouseReleaseEvent(QMouseEvent *evento) override {
        // A release outside the cover gives no notice, so a press can still be dragged off it.
        if (rect().contains(evento->position().toPoint()))
            controles::aviso(this, ui::tq("Tela travada. Segure o cadeado (ao lado do PANIC) para destravar."));
    }
    void mouseDoubleClickEvent(QMouseEvent *evento) override { evento->accept(); }
    void wheelEvent(QWheelEvent *evento) override { evento->accept(); }
};

}  // namespace

Travavel::Travavel(QWidget *filho, const nucleo::Observavel<bool> &travada, QWidget *parent)
    : QWidget(parent), capa_(new Capa(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filho);
    capa_->setVisible(travada.valor());
    // The layout adopts the child after the cover was made, which puts the child on top until this
    // raise.
    capa_->raise();
    // travada is captured by reference and must outlive this observation.
    travada.observar(this, [this, &travada] {
        capa_->setGeometry(rect());
        capa_->setVisible(travada.valor());
        capa_->raise();
    });
}

void Travavel::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    capa_->setGeometry(rect());
}

}  // namespace casca

#include "ui/casca/pilha.h"

#include <QApplication>
#include <QEvent>
#include <utility>

#include "ui/ociosas.h"

PilhaPaginas::PilhaPaginas(QWidget *parent) : QWidget(parent) {}

QWidget *PilhaPaginas::widget(int i) const { return i >= 0 && i < count() ? paginas_[std::size_t(i)] : nullptr; }

void PilhaPaginas::addWidget(QWidget *pagina) {
    paginas_.push_back(pagina);
    acomodar(pagina);
    if (atual_ < 0) setCurrentIndex(0);
    updateGeometry();
}

QWidget *PilhaPaginas::trocar(int i, QWidget *pagina) {
    QWidget *antiga = std::exchange(paginas_[std::size_t(i)], pagina);
    acomodar(pagina);
    pagina->setVisible(i == atual_);
    antiga->hide();
    antiga->setParent(nullptr);
    updateGeometry();
    return antiga;
}

void PilhaPaginas::acomodar(QWidget *pagina) {
    pagina->hide();
    // Opaque in the stack's own colour: the page shown hides whatever lies under it.
    pagina->setAutoFillBackground(true);
    pagina->setParent(this);
    pagina->setGeometry(rect());
    ui::aprontar(pagina);
}

void PilhaPaginas::setCurrentIndex(int i) {
    if (i < 0 || i >= count() || i == atual_) return;
    QWidget *antes = currentWidget();
    atual_ = i;
    QWidget *nova = currentWidget();
    // The focus a page going away held goes to the new one (to where it last
    // was there), as with a stacked widget: keys keep reaching the window.
    const bool tinhaFoco = antes && antes->isAncestorOf(QApplication::focusWidget());
    nova->setGeometry(rect());
    nova->show();
    nova->raise();
    if (tinhaFoco) (nova->focusWidget() ? nova->focusWidget() : nova)->setFocus();
    if (antes) esconderDepois();
}

// Showing one page and hiding another each send their work to every widget
// of the page, and the new page is drawn in between: in one step they held the
// thread three times as long. The page going away stays under the new one,
// which covers it, and is hidden two turns later, once the new one is drawn.
void PilhaPaginas::esconderDepois() {
    if (!isVisible()) return esconderOutras();
    if (std::exchange(escondendo_, true)) return;
    ui::quandoOcioso(this, [this] {
        ui::quandoOcioso(this, [this] {
            escondendo_ = false;
            esconderOutras();
        });
    });
}

void PilhaPaginas::esconderOutras() {
    for (QWidget *p : paginas_)
        if (p != currentWidget()) p->hide();
}

QSize PilhaPaginas::sizeHint() const {
    QSize s(0, 0);
    for (const QWidget *p : paginas_) {
        QSize dica = p->sizeHint();
        if (p->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) dica.setWidth(0);
        if (p->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) dica.setHeight(0);
        s = s.expandedTo(dica);
    }
    return s;
}

QSize PilhaPaginas::minimumSizeHint() const {
    QSize s(0, 0);
    for (const QWidget *p : paginas_)
        s = s.expandedTo(p->minimumSizeHint().expandedTo(p->minimumSize()).boundedTo(p->maximumSize()));
    return s;
}

bool PilhaPaginas::event(QEvent *evento) {
    // Showing or hiding a page asks too: the window hears only of a new size wish.
    if (evento->type() == QEvent::LayoutRequest) {
        const std::pair dicas{sizeHint(), minimumSizeHint()};
        if (dicas != dicas_) {
            dicas_ = dicas;
            updateGeometry();
        }
    }
    return QWidget::event(evento);
}

void PilhaPaginas::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    // Every page, shown or not, keeps the stack's size: a switch finds it laid out.
    for (QWidget *p : paginas_) {
        p->setGeometry(rect());
        ui::aprontar(p);
    }
}

#include "ui/casca/pilha.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <algorithm>
#include <utility>

#include "ui/base/ociosas.h"
#include "ui/casca/fatias.h"

namespace casca {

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
    if (topo_ == antiga) {
        // The placeholder on top: the page takes its place at once.
        pagina->show();
        porNoTopo(pagina);
        if (i != atual_) avancarDepois();
    }
    ensaiadas_.erase(antiga);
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
    pagina->setGeometry(lugar(pagina));
    ui::aprontar(pagina);
}

void PilhaPaginas::setCurrentIndex(int i) {
    if (i < 0 || i >= count() || i == atual_) return;
    atual_ = i;
    faixaEnsaio_ = 0;
    if (!isVisible()) return trocarJa();
    avancarDepois();
}

bool PilhaPaginas::assentada() const {
    if (topo_ != currentWidget()) return false;
    return std::all_of(paginas_.begin(), paginas_.end(), [this](QWidget *p) { return p == topo_ || p->isHidden(); });
}

void PilhaPaginas::trocarJa() {
    QWidget *nova = currentWidget();
    casca::Fatias::de(nova).mostrar(QDeadlineTimer::Forever);
    porNoTopo(nova);
    for (QWidget *p : paginas_)
        if (p != nova) p->hide();
}

void PilhaPaginas::avancarDepois() {
    if (std::exchange(agendado_, true)) return;
    ui::quandoOcioso(this, [this] {
        agendado_ = false;
        avancar();
    });
}

void PilhaPaginas::avancar() {
    const QDeadlineTimer prazo(ui::fatiaOciosa);
    QWidget *nova = currentWidget();
    if (topo_ != nova) {
        // Raised on a turn of its own, once what the last pieces left to draw is done.
        if (casca::Fatias &f = casca::Fatias::de(nova); !f.mostrada()) {
            f.mostrar(prazo);
            return avancarDepois();
        }
        if (!ensaiar(nova)) return avancarDepois();
        porNoTopo(nova);
        // The page raised is drawn in the next turn; the hiding waits one more.
        agendado_ = true;
        return ui::quandoOcioso(this, [this] {
            agendado_ = false;
            avancarDepois();
        });
    }
    for (QWidget *p : paginas_)
        if (p != nova && !p->isHidden() && !casca::Fatias::de(p).esconder(prazo)) return avancarDepois();
}

// A page drawn for the first time at a size shapes its texts, rasterises its
// glyphs and blurs its glows: that first drawing cost 2.5-8 ms, a later one
// 1-2. Drawn once out of sight, a band per turn, it comes in at a later one's cost.
bool PilhaPaginas::ensaiar(QWidget *pagina) {
    QSize &ensaiada = ensaiadas_[pagina];
    if (ensaiada == size()) return true;
    constexpr int faixas = 4;
    const int altura = (height() + faixas - 1) / faixas;
    const QRect faixa(0, faixaEnsaio_ * altura, width(), altura);
    const qreal escala = devicePixelRatioF();
    QImage rascunho(faixa.size() * escala, QImage::Format_RGB32);
    rascunho.setDevicePixelRatio(escala);
    pagina->render(&rascunho, QPoint(), QRegion(faixa));
    if (++faixaEnsaio_ < faixas) return false;
    faixaEnsaio_ = 0;
    ensaiada = size();
    return true;
}

void PilhaPaginas::porNoTopo(QWidget *pagina) {
    // The focus a page going away held goes to the new one (to where it last
    // was there), as with a stacked widget: keys keep reaching the window.
    const bool tinhaFoco = topo_ && topo_->isAncestorOf(QApplication::focusWidget());
    QWidget *antes = std::exchange(topo_, pagina);
    pagina->setGeometry(lugar(pagina));
    pagina->raise();
    if (antes && antes != pagina) antes->setGeometry(lugar(antes));
    if (tinhaFoco) (pagina->focusWidget() ? pagina->focusWidget() : pagina)->setFocus();
}

// The pages not on top wait far out of the window: what their pieces show or
// hide there asks nothing to be drawn, where under the page on top it would
// make the window draw that page again.
QRect PilhaPaginas::lugar(const QWidget *pagina) const {
    constexpr int longe = 1 << 20;
    return pagina == topo_ ? rect() : rect().translated(longe, longe);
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
        p->setGeometry(lugar(p));
        ui::aprontar(p);
    }
}

}  // namespace casca

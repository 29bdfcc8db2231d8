#pragma once
// The stack of the pages: one shown, every one as large as the stack.
// Switching shows the page asked for out of sight, a few pieces per idle turn
// (casca::Fatias), brings it in once it is whole, and then hides the one it
// replaced the same way, and nothing more: no page's size is asked again and no
// layout around the stack is redone, and no step of a switch holds the thread
// long, however many widgets the pages hold. The pages not shown are polished
// and laid out at the stack's size in idle turns, so the first show of a page
// lays out nothing either.
#include <QWidget>
#include <unordered_map>
#include <utility>
#include <vector>

namespace casca {

class PilhaPaginas final : public QWidget {
public:
    explicit PilhaPaginas(QWidget *parent = nullptr);

    int count() const { return int(paginas_.size()); }
    QWidget *widget(int i) const;
    // The page asked for; on top once it is shown whole.
    int currentIndex() const { return atual_; }
    QWidget *currentWidget() const { return widget(atual_); }
    // The page drawn on top.
    QWidget *paginaNoTopo() const { return topo_; }
    // No switch under way: the page asked for on top, every other one hidden.
    bool assentada() const;

    void addWidget(QWidget *pagina);
    // Puts pagina in place i and returns the page that was there, now the caller's.
    QWidget *trocar(int i, QWidget *pagina);
    void setCurrentIndex(int i);

    // As large as the largest page needs.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void acomodar(QWidget *pagina);
    // One slice of the switch per idle turn until the page asked for is on
    // top and every other page hidden.
    void avancarDepois();
    void avancar();
    // Draws pagina out of sight a band per call, the first time at this size; true once done.
    bool ensaiar(QWidget *pagina);
    void porNoTopo(QWidget *pagina);
    QRect lugar(const QWidget *pagina) const;
    // The whole switch at once, while nothing is drawn.
    void trocarJa();

    std::vector<QWidget *> paginas_;
    int atual_ = -1;
    QWidget *topo_ = nullptr;
    bool agendado_ = false;
    std::unordered_map<const QWidget *, QSize> ensaiadas_;  // the size each page was last drawn out of sight at
    int faixaEnsaio_ = 0;
    std::pair<QSize, QSize> dicas_;  // the size hints the window last heard of
};

}  // namespace casca

#pragma once
// The stack of the pages: one shown, every one as large as the stack.
// Switching shows one page over the others and, once it is drawn, hides the
// one it covers, and nothing more: no page's size is asked again and no
// layout around the stack is redone, so a switch costs the same however many
// widgets the other pages hold. The pages not shown are polished and laid out
// at the stack's size in idle turns, so the first show of a page lays out
// nothing either.
#include <QWidget>
#include <utility>
#include <vector>

class PilhaPaginas final : public QWidget {
public:
    explicit PilhaPaginas(QWidget *parent = nullptr);

    int count() const { return int(paginas_.size()); }
    QWidget *widget(int i) const;
    int currentIndex() const { return atual_; }
    QWidget *currentWidget() const { return widget(atual_); }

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
    // Hides every page but the one shown once it is drawn.
    void esconderDepois();
    void esconderOutras();

    std::vector<QWidget *> paginas_;
    int atual_ = -1;
    bool escondendo_ = false;
    std::pair<QSize, QSize> dicas_;  // the size hints the window last heard of
};

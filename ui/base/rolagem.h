#pragma once
// A scrolling body as tall as its content, so a dialog's card grows with what
// it holds until the window stops it; only then does it scroll. It can bring
// a part just added into view once the card has found its new size. And the
// look of every scrolling body, and the scroll area of a page.
#include <QPointer>
#include <QScrollArea>

namespace ui {

class Rolagem final : public QScrollArea {
public:
    // Takes conteudo as its scrolled widget.
    explicit Rolagem(QWidget *conteudo, QWidget *parent = nullptr);

    // Shows w now and again as the content and the card settle, until the
    // user scrolls. A text field counts by its cursor only: pass a widget as
    // tall as the part to show.
    void revelar(QWidget *w);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void mostrarRevelado();

    QPointer<QWidget> revelado_;
};

// How the screens' scrolling bodies look: no frame, no horizontal bar, and
// see-through to the window's background. A QScrollArea's widget is made
// see-through too (setWidget turned its fill on), so set it first.
void semFundo(QAbstractScrollArea *area);

// A scroll area over conteudo, which takes the area's width, as semFundo makes it.
QScrollArea *areaSemFundo(QWidget *conteudo);

// A row that scrolls sideways shows that more lies past an edge: while content
// is hidden there, that edge fades into fundo (the colour behind the row)
// under a chevron, and a tap on it scrolls that way.
void sinalizarMaisAosLados(QScrollArea *area, QRgb fundo);

// Fills pagina with an areaSemFundo over conteudo, with no margin around it.
QScrollArea *rolarPagina(QWidget *pagina, QWidget *conteudo);

}  // namespace ui

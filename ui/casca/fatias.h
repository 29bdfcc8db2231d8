#pragma once
// A page shown or hidden a few pieces at a time. Showing or hiding a tree
// sends work to each of its widgets: the hundreds of a page in one step held
// the UI thread, which also carries the notes, for 4-15 ms. The page is cut
// once into pieces of a few dozen widgets, shown or hidden apart in idle
// turns; a piece hidden here keeps its room in its layout, so the page around
// it is laid out as if it were shown and nothing moves when it shows.
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace casca {

class Fatias final : public QObject {
public:
    // The pieces of pagina.
    static Fatias &de(QWidget *pagina);

    // Shows the page, hidden pieces and all, until prazo; true once all of it is shown.
    bool mostrar(const QDeadlineTimer &prazo);
    // Nothing of it left to show.
    bool mostrada() const;
    // Hides the page's pieces until prazo, then the page; true once it is hidden.
    bool esconder(const QDeadlineTimer &prazo);

    // Widgets in a piece at most: about 0.2 ms of a show or hide.
    static constexpr int limite = 40;

protected:
    // A piece the app shows or hides itself is its own from then on.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Peca {
        QPointer<QWidget> w;
        bool oculta = false;    // hidden here
        bool guardava = false;  // kept its room when hidden before it was a piece
    };

    explicit Fatias(QWidget *pagina);
    void recortar();
    void cortar(QWidget *w);
    void ocultar(Peca &p);
    void revelar(Peca &p);
    void devolver(Peca &p);

    QWidget *pagina_;
    std::vector<Peca> pecas_;
    bool proprio_ = false;  // a show or hide of ours under way
};

}  // namespace casca

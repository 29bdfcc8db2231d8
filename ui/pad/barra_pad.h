#pragma once
// The pad's strip under the header: whether the pad is on, its key, its
// voicing and its timbre, and the switch. A tap on the strip opens the pad
// panel. Everything shown is read from the pad; the strip repaints when the
// pad changes, at most once per turn of the event loop.
#include <QWidget>

#include "ui/tema/tema.h"

namespace nucleo {
struct SlotInfo;
}

namespace pad {

class ChavePad;

// The timbre line as the strip shows it: upper case, the loading text while
// it loads, red on an error (the error itself is in the panel).
struct LinhaTimbre {
    QString texto;
    QRgb cor;
};
LinhaTimbre linhaTimbre(const nucleo::SlotInfo &timbre);

// "1 · 5 · 8" or "1 · 5 · 9".
QString rotuloVoz(const std::string &voz);

// The tappable part of the strip, painted in one piece.
class FaixaPad final : public QWidget {
    Q_OBJECT

public:
    static constexpr int icone = 18;

    explicit FaixaPad(QWidget *parent = nullptr);
    // Where the key's box lies.
    QRectF caixaTom() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    // The width of everything but the timbre line.
    int larguraFixa() const;
};

class BarraPad final : public QWidget {
    Q_OBJECT

public:
    static constexpr int altura = 36;

    explicit BarraPad(QWidget *parent = nullptr);

    FaixaPad &faixa() const { return *faixa_; }
    ChavePad &chave() const { return *chave_; }
    // How many times it read the pad again.
    int refeitas() const { return refeitas_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void refazer();

    FaixaPad *faixa_;
    ChavePad *chave_;
    int refeitas_ = 0;
};

}  // namespace pad

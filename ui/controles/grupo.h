#pragma once
// Display pieces of one line: a captioned group, a fraction bar and the brand mark.
#include <QWidget>

#include "ui/tema/tema.h"

namespace controles {

class TextoLinha;

// The caption in the label style, 4 px, then the child, stretched to the width.
class Grupo : public QWidget {
public:
    Grupo(QString legenda, QWidget *filho, QWidget *parent = nullptr);
    TextoLinha *legenda() const { return legenda_; }

private:
    TextoLinha *legenda_;
};

// A rounded track with a fill of the colour from the left, the fraction (clamped to 0..1) of its width.
class Barra : public QWidget {
public:
    Barra(double fracao, QRgb cor, double altura, QWidget *parent = nullptr);
    void definirFracao(double fracao);
    double fracao() const { return fracao_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    double fracao_;
    QRgb cor_;
    double altura_;
};

// The product name in two colours.
class Marca : public QWidget {
public:
    Marca(double tamanho, double espaco, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    tema::Estilo primeira() const;
    tema::Estilo segunda() const;

    double tamanho_, espaco_;
};

}  // namespace controles

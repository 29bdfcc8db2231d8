#pragma once
// Painting shared by the shell's bars: a box with its border and glow, and
// one line of text centred in a box.
#include <QPainter>
#include <QRectF>
#include <initializer_list>
#include <optional>
#include <string>

#include "ui/tema/tema.h"

namespace casca {

constexpr double raioCaixa = 2;

struct Caixa {
    QRgb fundo;
    std::optional<QRgb> borda = std::nullopt;  // 1 px
    std::optional<QRgb> brilho = std::nullopt;
    double alfaBrilho = 0.5;
};

// The glow (which may reach past area) is drawn first, under the box.
void pintarCaixa(QPainter &p, const QRectF &area, const Caixa &caixa);
void pintarTexto(QPainter &p, const QRectF &area, const QString &texto, const tema::Estilo &estilo,
                 Qt::Alignment alinhamento = Qt::AlignCenter);
// How far a box's glow reaches past it.
int margemBrilho();

}  // namespace casca

class QScrollArea;
class QWidget;

namespace controles {
class Passo;
}

namespace casca {

// Fills w's background with one colour.
void definirFundo(QWidget *w, QRgb cor);
// The pieces side by side, espaco apart, packed to the left.
QWidget *linhaDe(std::initializer_list<QWidget *> pecas, int espaco);
// A stepper of a parameter as wide as its value, not stretched by its row.
controles::Passo *passoCompacto(const std::string &chave, QRgb cor);
// A row that scrolls sideways when it does not fit, without scroll bars; as high as its content.
// Its edges fade into fundo, the colour behind it, where more of it lies past them.
QScrollArea *rolagemHorizontal(QWidget *conteudo, QRgb fundo);

}  // namespace casca

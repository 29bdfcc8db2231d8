#pragma once
// One line of plain text in a style, cut with an ellipsis when too long.
// Data (names, notes, values) is shown as typed: never as markup.
#include <QStaticText>
#include <QWidget>

#include "ui/tema/tema.h"

namespace controles {

class TextoLinha : public QWidget {
    Q_OBJECT

public:
    TextoLinha(QString texto, tema::Estilo estilo, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter,
               QWidget *parent = nullptr);

    const QString &texto() const { return texto_; }
    void definirTexto(const QString &texto);
    void definirEstilo(const tema::Estilo &estilo);
    // The text as drawn at the current width.
    QString visivel() const;
    // A line whose text changes often (a count, a last value) asks as wide as
    // the widest of its forms, so a new text never moves its page's layout.
    void reservar(const QStringList &formas);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void mudou();
    void medirFormas();
    void medirTexto();
    void prepararDesenho();
    // Where the shaped text starts, placed as drawText would place it.
    QPointF origemDoDesenho() const;

    QString texto_;
    QStringList formas_;
    int reservada_ = 0;     // the widest form's width in the style's font
    int larguraTexto_ = 0;  // the text's, measured once per text and style
    int alturaTexto_ = 0;
    tema::Estilo estilo_;
    Qt::Alignment alinhamento_;
    QSize dica_;  // the size hint the layout last heard of
    // The visible text shaped once per text, style and width, not at every paint.
    QStaticText desenho_;
    QSizeF tamanhoDoDesenho_;
    int larguraDoDesenho_ = -1;  // -1: to shape again
};

// Text wrapped at word boundaries into at most maxLinhas lines of the
// width, the last one cut with an ellipsis when the text goes on.
QStringList quebrarLinhas(const QString &texto, const QFont &fonte, int largura, int maxLinhas);
// The least width in which the text wraps into two whole lines at a space
// (its own width when it has none).
int larguraEmDuasLinhas(const QString &texto, const QFont &fonte);

}  // namespace controles

#pragma once
// One line of plain text in a style, cut with an ellipsis when too long.
// Data (names, notes, values) is shown as typed: never as markup.
#include <QWidget>

#include "ui/tema/tema.h"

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void mudou();

    QString texto_;
    tema::Estilo estilo_;
    Qt::Alignment alinhamento_;
    QSize dica_;  // the size hint the layout last heard of
};

// Text wrapped at word boundaries into at most maxLinhas lines of the
// width, the last one cut with an ellipsis when the text goes on.
QStringList quebrarLinhas(const QString &texto, const QFont &fonte, int largura, int maxLinhas);

#pragma once
// Plain text wrapped into at most a number of lines, the last cut with an
// ellipsis.
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/tema/tema.h"

namespace controles {

class Linhas final : public QWidget {
    Q_OBJECT

public:
    Linhas(QString texto, tema::Estilo estilo, int maxLinhas, QWidget *parent = nullptr);
    const QString &texto() const { return texto_; }
    void definirTexto(const QString &texto);
    // The lines as drawn at the current width.
    QStringList visiveis() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QString texto_;
    tema::Estilo estilo_;
    int maxLinhas_;
};

}  // namespace controles

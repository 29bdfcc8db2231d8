#pragma once
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/tema/tema.h"

namespace controles {

// A flat button of coloured text (outlined when asked), as dialogs use them.
// Narrower than its label, it takes the label in two lines, growing taller.
class BotaoTexto final : public QWidget {
    Q_OBJECT

public:
    struct Opcoes {
        QRgb cor = tema::texto;
        bool negrito = false;
        bool contornado = false;
    };
    BotaoTexto(QString rotulo, std::function<void()> acao, Opcoes opcoes, QWidget *parent = nullptr);
    BotaoTexto(QString rotulo, std::function<void()> acao, QWidget *parent = nullptr)
        : BotaoTexto(std::move(rotulo), std::move(acao), Opcoes{}, parent) {}

    const QString &rotulo() const { return rotulo_; }
    void definirAcao(std::function<void()> acao) { acao_ = std::move(acao); }
    QSize sizeHint() const override;
    // As wide as the label in two lines.
    QSize minimumSizeHint() const override;
    int heightForWidth(int largura) const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QFont fonte() const;
    QStringList linhas(int largura) const;

    QString rotulo_;
    std::function<void()> acao_;
    Opcoes opcoes_;
};

}  // namespace controles

#pragma once
// The body of a dialog shown by ui::Modal: a title, the content and a row of
// text buttons at the end; each button closes the dialog with its code.
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/tema/tema.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QLayout;

namespace ui {

class Modal;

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

// A paragraph of plain text in a style's font and colour, wrapping.
QLabel *paragrafo(const QString &texto, const tema::Estilo &estilo);
// A one-line text field of the pages: sunk, frameless, in the mono face of a size.
QLineEdit *campoDaPagina(double tamanho);

class Dialogo final : public QWidget {
    Q_OBJECT

public:
    explicit Dialogo(const QString &titulo, QWidget *parent = nullptr);

    // Where the content goes, below the title.
    QBoxLayout *corpo() const { return corpo_; }
    // A paragraph of plain text.
    QLabel *texto(const QString &texto, tema::Estilo estilo);
    // A button at the end of the row; it closes the dialog with codigo.
    BotaoTexto *botao(const QString &rotulo, int codigo, BotaoTexto::Opcoes opcoes = {});
    // A button that does something and leaves the dialog open.
    BotaoTexto *acao(const QString &rotulo, std::function<void()> f, BotaoTexto::Opcoes opcoes = {});
    // Closes the modal that shows this dialog.
    void fechar(int codigo);

    static tema::Estilo estiloTitulo() { return tema::sans(15, {.peso = 700}); }
    static tema::Estilo estiloTexto() { return tema::sans(13, {.cor = tema::textoSecundario, .peso = 500}); }

private:
    QBoxLayout *corpo_;
    QLayout *botoes_;
};

}  // namespace ui

#pragma once
// The body of a dialog shown by ui::Modal: a title, the content and a row of
// text buttons at the end; each button closes the dialog with its code.
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/controles/botao_texto.h"
#include "ui/tema/tema.h"

class QBoxLayout;
class QLabel;
class QLayout;

namespace controles {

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

}  // namespace controles

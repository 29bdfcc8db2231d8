/*
 * Runs the dialog that edits a program's free-text notes, as a coroutine that resumes when the
 * dialog closes. An id without a preset ends it at once. Saving stores the typed text, deleting
 * stores an empty string, and other results leave the notes as they were.
 */
#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/dialogo.h"
#include "ui/programas/dialogos.h"

namespace programas {

namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr int largura = 420;
constexpr int linhasMinimas = 4, linhasMaximas = 8;
constexpr int salvar = 1, apagar = 2;

}  // namespace

nucleo::Tarefa<void> dialogoNotas(QWidget *contexto, std::string id) {
    nucleo::Estado &estado = ui::estado();
    const nucleo::Preset *programa = estado.preset(id);
    if (!programa) co_return;
    const bool temNotas = !programa->notas.empty();

    auto *d = new controles::Dialogo(q(t("ANOTAÇÕES · {0}", {programa->nome})));
    d->texto(q(t("Tom, forma da música, a deixa de entrada… Aparece em letra grande no topo da tela STAGE enquanto "
                 "este som estiver carregado.")),
             controles::Dialogo::estiloTexto());
    auto *campo = new QPlainTextEdit;
    campo->setObjectName(QStringLiteral("notas"));
    campo->setPlainText(q(programa->notas));
    campo->setPlaceholderText(tq("ex.: Dm · intro 4 compassos · solo depois do 2º refrão"));
    campo->setFont(tema::fonteSans(14, 500));
    ui::cursorCiano(campo);
    const int linha = QFontMetrics(campo->font()).lineSpacing();
    // Bounds the field between four and eight lines of its font plus 12 px: with a line spacing of
    // 20 that is 92 to 172 px.
    campo->setMinimumHeight(linhasMinimas * linha + 12);
    campo->setMaximumHeight(linhasMaximas * linha + 12);
    d->corpo()->addWidget(campo);
    // It lives in the coroutine's frame, so the reference held by the save action stays good
    // during the wait.
    QString texto;  // what the dialog closes with
    d->botao(tq("CANCELAR"), ui::Modal::cancelado);
    // Offered just when there were notes as the dialog opened.
    if (temNotas) d->botao(tq("APAGAR"), apagar, {.cor = tema::vermelho});
    d->acao(tq("SALVAR"),
            [d, campo, &texto] {
                texto = campo->toPlainText();
                d->fechar(salvar);
            },
            {.cor = tema::ciano, .negrito = true});
    campo->setFocus();
    campo->moveCursor(QTextCursor::End);

    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = largura})->resultado();
    // Notes are kept even when the screen that asked has gone meanwhile.
    if (r == salvar || r == apagar) estado.definirNotas(id, r == salvar ? texto.toStdString() : std::string());
}

}  // namespace programas

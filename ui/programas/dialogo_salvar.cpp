/*
 * Asks what to do with the sound of the moment and carries out the answer: undo the edits,
 * overwrite the loaded program or store a new one. The coroutine copies the loaded program before
 * it shows the dialog, reads the fields into its own locals just before closing, and acts on those
 * after the wait. Small helpers compose the status text, build the wrapping check box and pick the
 * new name. A result is dropped when the widget that asked for it is gone or hidden by then.
 */
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/gestos.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"
#include "ui/controles/dialogo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"
#include "ui/tema/tema.h"

namespace programas {

namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr int largura = 380;
// Codes the dialog closes with, read back by the switch after the wait. They must stay different
// from ui::Modal::cancelado, which is tested first.
enum Resultado { desfazer = 1, sobrescrever, salvarNovo };

QString status(const std::optional<nucleo::Preset> &carregado, bool editado) {
    if (!carregado) return tq("O programa carregado não existe mais.");
    QString s = tq("Carregado: ") + q(carregado->nome);
    if (carregado->fabrica) s += tq("  ·  de fábrica (não pode ser sobrescrito)");
    return s + q(editado ? t("\nCom edições ainda não salvas.") : t("\nSem edições."));
}

// A check box whose text wraps in the dialog's width; a tap on the text toggles it too.
QCheckBox *caixaComTexto(QBoxLayout *corpo, const QString &texto) {
    auto *linha = new QWidget;
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto *caixa = new QCheckBox;
    // The box carries no text of its own, so a screen reader needs the name set here.
    caixa->setAccessibleName(texto);
    auto *rotulo = new QLabel(texto);
    rotulo->setObjectName(QStringLiteral("textoCaixa"));
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setWordWrap(true);
    rotulo->setFont(tema::fonteSans(12, 500));
    rotulo->setBuddy(caixa);
    (new ui::Gestos(rotulo))->aoTocar = [caixa] { caixa->toggle(); };
    l->addWidget(caixa, 0, Qt::AlignTop);
    l->addWidget(rotulo, 1);
    corpo->addWidget(linha);
    return caixa;
}

// The name of a new program: a number when blank, " 2" after the loaded one's own name.
std::string nomeNovo(const QString &texto, const std::optional<nucleo::Preset> &carregado) {
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty()) {
        // Only presets not marked fabrica count: with four of them a blank name becomes "PROGRAMA
        // 5".
        const auto &todos = ui::estado().presets;
        const auto doUsuario = std::count_if(todos.begin(), todos.end(), [](const auto &p) { return !p.fabrica; });
        return t("PROGRAMA {0}", {doUsuario + 1});
    }
    // With LEAD loaded, typing " lead " gives "lead 2": the blanks go and the case typed stays.
    if (carregado && limpo.toUpper() == q(carregado->nome)) return (limpo + QStringLiteral(" 2")).toStdString();
    return texto.toStdString();
}

}  // namespace

// Null covers an opener that was destroyed, since the QPointer passed in clears itself; isVisible
// covers one that is still alive but hidden.
bool aindaNaTela(const QWidget *abridor) { return abridor && abridor->isVisible(); }

nucleo::Tarefa<void> dialogoSalvar(QWidget *contexto) {
    QPointer<QWidget> abridor(contexto);
    nucleo::Estado &estado = ui::estado();
    std::optional<nucleo::Preset> carregado;
    // A copy, not the pointer: the id and name are needed after the wait, when the preset list may
    // have changed.
    if (const nucleo::Preset *p = estado.preset(estado.presetAtual.valor())) carregado = *p;
    const bool podeSobrescrever = carregado && !carregado->fabrica;  // a setup may be overwritten too
    const bool editado = estado.editado.valor();

    auto *d = new controles::Dialogo(tq("SALVAR PROGRAMA"));
    d->texto(status(carregado, editado), controles::Dialogo::estiloTexto())->setObjectName(QStringLiteral("status"));
    d->corpo()->addWidget(new controles::TextoLinha(tq("NOME"), tema::rot()));
    auto *nome = new QLineEdit(carregado ? q(carregado->nome) : QString());
    ui::cursorCiano(nome);
    nome->setObjectName(QStringLiteral("nome"));
    nome->setInputMethodHints(Qt::ImhUppercaseOnly);
    nome->setFont(tema::fonteMono(13, 600));
    nome->selectAll();  // typing replaces the name
    d->corpo()->addWidget(nome);
    // Stays null while the setlist is empty; fecharCom then reports false, and the new program is
    // saved outside the setlist.
    QCheckBox *naSetlist = nullptr;
    if (!estado.setlist.empty()) {
        naSetlist = caixaComTexto(d->corpo(), tq("Programa novo entra na setlist, logo depois do atual"));
        naSetlist->setChecked(true);
    }

    // Both live in the coroutine's frame, so the references fecharCom holds stay good while the
    // dialog is open, even through the copies of it each button takes.
    QString texto;
    bool escolhaSetlist = false;
    const auto fecharCom = [d, nome, naSetlist, &texto, &escolhaSetlist](int r) {
        // Read before fechar, so nothing after the wait has to touch the dialog's widgets.
        texto = nome->text();
        escolhaSetlist = naSetlist && naSetlist->isChecked();
        d->fechar(r);
    };
    if (editado && carregado) d->acao(tq("DESFAZER EDIÇÕES"), [=] { fecharCom(desfazer); });
    d->botao(tq("CANCELAR"), ui::Modal::cancelado);
    if (podeSobrescrever)
        d->acao(tq("SOBRESCREVER"), [=] { fecharCom(sobrescrever); }, {.cor = tema::ambar, .negrito = true});
    d->acao(tq("SALVAR COMO NOVO"), [=] { fecharCom(salvarNovo); }, {.cor = tema::ciano, .negrito = true});
    // Enter overwrites where that is allowed and otherwise saves a new program, so it never tries
    // to overwrite a factory one.
    QObject::connect(nome, &QLineEdit::returnPressed, d,
                     [=] { fecharCom(podeSobrescrever ? sobrescrever : salvarNovo); });
    nome->setFocus();

    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = largura})->resultado();
    if (r == ui::Modal::cancelado || !aindaNaTela(abridor)) co_return;
    switch (r) {
    case desfazer: co_await estado.voltarAoSalvo(); break;
    // carregado holds a value here: this code is only sent when podeSobrescrever is true.
    case sobrescrever: {
        estado.sobrescrever(carregado->id, texto.toStdString());
        // Looked up again so the notice shows the name as stored; null means the id no longer
        // names a program.
        const nucleo::Preset *salvo = estado.preset(carregado->id);
        if (aindaNaTela(abridor) && salvo) controles::aviso(abridor, q(t("\"{0}\" salvo.", {salvo->nome})));
        break;
    }
    case salvarNovo: {
        const nucleo::Preset novo = estado.salvarComo(nomeNovo(texto, carregado), escolhaSetlist);
        controles::aviso(abridor, q(t("Programa \"{0}\" salvo{1}.",
                                      {novo.nome, escolhaSetlist ? t(" e colocado na setlist") : ""})));
        break;
    }
    default: break;
    }
}

}  // namespace programas

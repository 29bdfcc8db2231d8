/*
 * Edits the MIDI messages that a program sends when it is called up. The coroutine turns the
 * stored messages into rows of text, shows them in a dialog and waits for its result. The rows
 * stay plain text while being edited, and lerLinhas converts them for a test or a save. A test
 * sends the messages without storing them; a save closes the dialog, and the coroutine then writes
 * to the state.
 */
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/modal.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"
#include "ui/controles/dialogo.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"
#include "ui/programas/linhas_midi_out.h"

namespace programas {

namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr int largura = 420;
constexpr int maxLinhas = 4;
// The save action closes the dialog with this result, so it must differ from ui::Modal::cancelado;
// other results leave the program unchanged.
constexpr int salvar = 1;

// The editable rows: four number fields each and a remove button, plus the
// button that adds a row while there are fewer than four.
class EditorLinhas final : public QWidget {
public:
    explicit EditorLinhas(const std::vector<LinhaMidiOut> &linhas) : grade_(new QGridLayout(this)) {
        grade_->setContentsMargins(0, 0, 0, 0);
        grade_->setHorizontalSpacing(6);
        grade_->setVerticalSpacing(4);
        mais_ = new controles::BotaoTexto(tq("+ OUTRA MENSAGEM (outro canal)"),
                                          [this] {
                                              acrescentar({});
                                              if (aoAcrescentar) aoAcrescentar(linhas_.back().remover);
                                          },
                                          {.cor = tema::ciano, .contornado = true});
        // acrescentar ends in refazer, which places mais_, so the button has to exist before the
        // first row is added.
        for (const LinhaMidiOut &l : linhas) acrescentar(l);
        // Needed for an empty list, where no row has laid out the captions and the button yet.
        refazer();
    }

    // Returns the text as typed, in row order and unchecked.
    std::vector<LinhaMidiOut> ler() const {
        std::vector<LinhaMidiOut> r;
        for (const Linha &l : linhas_)
            r.push_back({l.campos[0]->text(), l.campos[1]->text(), l.campos[2]->text(), l.campos[3]->text()});
        return r;
    }
    int quantas() const { return int(linhas_.size()); }
    // A row added by the user, by its remove button (as tall as the row).
    std::function<void(QWidget *)> aoAcrescentar;

private:
    // The remove button also identifies its row, since a row's index shifts when one above it is
    // removed.
    struct Linha {
        std::array<QLineEdit *, 4> campos;
        QWidget *remover;
    };

    void acrescentar(const LinhaMidiOut &valores) {
        // Checked here as well as by hiding the button, so that rows given to the constructor keep
        // to the limit too.
        if (quantas() >= maxLinhas) return;
        Linha l{};
        const QString textos[] = {valores.canal, valores.programa, valores.msb, valores.lsb};
        for (int i = 0; i < 4; ++i) {
            auto *c = new QLineEdit(textos[i]);
            ui::cursorCiano(c);
            c->setAlignment(Qt::AlignCenter);
            c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            c->setFont(tema::fonteMono(12));
            c->setFixedWidth(larguras[i]);
            l.campos[i] = c;
        }
        auto *remover = new controles::BotaoTexto(QStringLiteral("✕"), {}, {.cor = tema::vermelho});
        // The action is set after construction because it needs the button's own pointer.
        remover->definirAcao([this, remover] { tirar(remover); });
        l.remover = remover;
        linhas_.push_back(l);
        refazer();
    }

    void tirar(QWidget *remover) {
        const auto it =
            std::find_if(linhas_.begin(), linhas_.end(), [&](const Linha &l) { return l.remover == remover; });
        if (it == linhas_.end()) return;
        // tirar runs from the click of the very button it removes, so the widgets are deleted
        // later, once that call has returned.
        for (QLineEdit *c : it->campos) c->deleteLater();
        it->remover->deleteLater();
        linhas_.erase(it);
        refazer();
    }

    // Lays the rows out again under their captions.
    void refazer() {
        while (QLayoutItem *item = grade_->takeAt(0)) delete item;
        const char *rotulos[] = {"CANAL", "PROGRAMA", "BANCO MSB", "LSB"};
        for (int i = 0; i < 4; ++i) {
            // Captions are made on the first pass and reused: emptying the grid deletes its layout
            // items but not their widgets.
            if (!legendas_[i])
                legendas_[i] =
                    new controles::TextoLinha(i == 3 ? QStringLiteral("LSB") : q(t(rotulos[i])), tema::rot());
            grade_->addWidget(legendas_[i], 0, i);
        }
        // Row 0 holds the captions. With two messages the fields sit in rows 1 and 2, and the add
        // button in row 3.
        for (int r = 0; r < quantas(); ++r) {
            for (int i = 0; i < 4; ++i) grade_->addWidget(linhas_[r].campos[i], r + 1, i);
            grade_->addWidget(linhas_[r].remover, r + 1, 4);
        }
        grade_->addWidget(mais_, quantas() + 1, 0, 1, 5, Qt::AlignLeft);
        mais_->setVisible(quantas() < maxLinhas);
        // Column 5 stays empty and takes the spare width, which keeps the fields together on the
        // left.
        grade_->setColumnStretch(5, 1);
    }

    static constexpr int larguras[4] = {62, 84, 84, 62};
    QGridLayout *grade_;
    std::vector<Linha> linhas_;
    std::array<controles::TextoLinha *, 4> legendas_{};
    controles::BotaoTexto *mais_;
};

// Sends the rows' messages now, one MIDI message at a time: a test, not a
// program load, so it goes out even with MIDI OUT switched off and starts no echo guard.
void testar(const std::vector<LinhaMidiOut> &linhas) {
    nucleo::Estado &estado = ui::estado();
    // A temporary preset that is never stored: it lets bytesMidiOut build the test's bytes.
    nucleo::Preset teste;
    teste.id = "teste";
    teste.nome.clear();
    teste.midiOut = lerLinhas(linhas);
    for (const auto &bytes : teste.bytesMidiOut()) estado.enviarMidi(bytes);
    estado.midi().contadorSaida.incrementar();
}

}  // namespace

nucleo::Tarefa<void> dialogoMidiOut(QWidget *contexto, std::string id) {
    // The widget that asked may be destroyed while the dialog is open; the QPointer then reads as
    // null.
    QPointer<QWidget> abridor(contexto);
    nucleo::Estado &estado = ui::estado();
    const nucleo::Preset *programa = estado.preset(id);
    if (!programa) co_return;
    // Copied because the notices need the name after the wait, when the preset pointer may no
    // longer be good.
    const std::string nome = programa->nome;

    std::vector<LinhaMidiOut> iniciais;
    for (const auto &m : programa->midiOut) iniciais.push_back(linhaDe(m));
    // A program without messages starts with one blank row to type in.
    if (iniciais.empty()) iniciais.emplace_back();

    auto *d = new controles::Dialogo(QStringLiteral("MIDI OUT · ") + q(nome));
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(12);
    auto *ajuda = controles::paragrafo(
        q(t("Ao chamar este som, o app manda estas mensagens para o teclado / módulos (saída escolhida em "
            "MIDI & SETTINGS › SAÍDA MIDI). PROGRAMA é o número que o aparelho mostra (1–128). BANCO só se "
            "o aparelho pedir; em branco não é mandado.")),
        controles::Dialogo::estiloTexto());
    ajuda->setObjectName(QStringLiteral("ajuda"));
    coluna->addWidget(ajuda);
    auto *editor = new EditorLinhas(iniciais);
    editor->setObjectName(QStringLiteral("linhas"));
    coluna->addWidget(editor);
    coluna->addStretch();
    auto *rolagem = new ui::Rolagem(conteudo);
    // Scrolls to a row the user has just added, which may lie below the visible part.
    editor->aoAcrescentar = [rolagem](QWidget *linha) { rolagem->revelar(linha); };
    d->corpo()->addWidget(rolagem, 1);

    // The fields are read before the dialog closes, because the editor may be gone when the
    // coroutine resumes. The action and the coroutine share this vector.
    auto lidas = std::make_shared<std::vector<LinhaMidiOut>>();
    d->botao(tq("CANCELAR"), ui::Modal::cancelado);
    d->acao(tq("TESTAR AGORA"), [editor] { testar(editor->ler()); }, {.cor = tema::ambar, .negrito = true});
    d->acao(tq("SALVAR"),
            [d, editor, lidas] {
                *lidas = editor->ler();
                d->fechar(salvar);
            },
            {.cor = tema::ciano, .negrito = true});

    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = largura})->resultado();
    // The edit is also dropped when the screen that opened the dialog is no longer showing.
    if (r != salvar || !aindaNaTela(abridor)) co_return;
    const std::vector<nucleo::MensagemMidi> mensagens = lerLinhas(*lidas);
    estado.definirMidiOut(id, mensagens);
    // Rows that yield no message clear the program's list, so the notice speaks of deletion.
    if (mensagens.empty())
        controles::aviso(abridor, q(t("MIDI OUT de \"{0}\" apagado.", {nome})));
    else
        controles::aviso(abridor, q(t("MIDI OUT de \"{0}\" salvo ({1} mensagem{2}).",
                                      {nome, mensagens.size(), mensagens.size() == 1 ? "" : "s"})));
}

}  // namespace programas

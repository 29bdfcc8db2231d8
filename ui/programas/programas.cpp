/*
 * Shows the programs and the show's setlist as two lists of rows, and turns each tap on a row into
 * a call on Estado. Changes travel one way: agir and salvarAtual change Estado, whose signals
 * bring refazer back to read it again; neither method touches the rows itself. refazer compares
 * version numbers first, and only when they differ does it build a VistaLinha per row through
 * vistaDe and hand both lists over. A Leitura lives for one such rebuild and keeps names already
 * looked up. arranjar places the two panels and runs again only when the width crosses
 * larguraLadoALado.
 */
#include "ui/programas/programas.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/dialogo.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"

namespace programas {

namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr int margem = 12;
constexpr int espacoPaineis = 10;
constexpr int larguraRenomear = 380;
constexpr int salvar = 1;

using programas::Acao;
using programas::VistaLinha;

// Asks for a program's new name; applied only while the page that asked is shown.
nucleo::Tarefa<void> renomear(QWidget *contexto, std::string id) {
    // The page can be destroyed while the dialog is open. A QPointer turns null then, so the check
    // after the wait never works with a dangling widget.
    QPointer<QWidget> abridor(contexto);
    // This pointer is used only before the co_await, because the program list may change while the
    // dialog is open. After the wait the program is named by id, which was taken by value and
    // lives in the coroutine's frame.
    const nucleo::Preset *programa = ui::estado().preset(id);
    if (!programa) co_return;
    auto *d = new controles::Dialogo(tq("Renomear programa"));
    auto *campo = new QLineEdit(q(programa->nome));
    ui::cursorCiano(campo);
    campo->setObjectName(QStringLiteral("nome"));
    campo->setInputMethodHints(Qt::ImhUppercaseOnly);
    campo->setFont(tema::fonteMono(13, 600));
    d->corpo()->addWidget(campo);
    // Also in the coroutine's frame, so the reference captured below stays valid during the wait.
    // The text is copied out before the dialog closes, and nothing reads the field afterwards.
    QString texto;
    const auto fechar = [d, campo, &texto] {
        texto = campo->text();
        d->fechar(salvar);
    };
    d->botao(tq("Cancelar"), ui::Modal::cancelado);
    d->acao(tq("Salvar"), fechar, {.cor = tema::ciano, .negrito = true});
    // Enter takes the same route as the save button, so both copy the text before closing.
    QObject::connect(campo, &QLineEdit::returnPressed, d, fechar);
    campo->setFocus();
    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = larguraRenomear})->resultado();
    // Any result other than salvar leaves the name as it was, as does a page that is no longer on
    // screen.
    if (r == salvar && aindaNaTela(abridor)) ui::estado().renomear(id, texto.toStdString());
}

// Gives back two things: the framed panel as the result, and through coluna the layout inside it,
// which the caller then fills.
QWidget *painel(QVBoxLayout *&coluna) {
    auto *dentro = new QWidget;
    coluna = new QVBoxLayout(dentro);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(8);
    return new controles::Painel(dentro, {10, 10, 10, 10});
}

}  // namespace

// What one rebuild reads once: the library's names of the references (two
// hundred programs share a handful of instruments) and the setlist's ids.
class Programas::Leitura {
public:
    // Copied into a hash set, so asking whether each program is in the setlist doesn't scan the
    // setlist once per program.
    explicit Leitura(const std::vector<std::string> &setlist) : setlist_(setlist.begin(), setlist.end()) {}

    // The instruments of a program on one line: piano + sample, then the
    // synth layers that are set.
    std::string detalhe(const nucleo::Preset &p) {
        // Piano and sample are joined without a check for empty, unlike the layers. With names A
        // and B, only camadaB set to C, and a factory program, the line reads "A + B + C  ·
        // fábrica".
        std::string s = de(p.piano) + " + " + de(p.sample);
        for (const std::string *camada : {&p.camadaA, &p.camadaB})
            if (!camada->empty()) s += " + " + de(*camada);
        if (p.fabrica) s += t("  ·  fábrica");
        return s;
    }
    bool naSetlist(const std::string &id) const { return setlist_.contains(id); }

private:
    // The reference returned points into nomes_. An unordered_map keeps its elements in place when
    // it grows, so two results can be used in one expression, as detalhe does, but none may
    // outlive this Leitura.
    const std::string &de(const std::string &ref) {
        const auto it = nomes_.find(ref);
        if (it != nomes_.end()) return it->second;
        // Reached only on a miss, so the library is asked once per distinct reference in a
        // rebuild.
        return nomes_.emplace(ref, ui::biblioteca().nome(ref)).first->second;
    }

    std::unordered_map<std::string, std::string> nomes_;
    std::unordered_set<std::string> setlist_;
};

// The widgets made in the initialiser list have no parent yet; the layouts filled below adopt
// them. The panels are the exception to that filling: they enter paineis_ only in arranjar.
Programas::Programas(QWidget *parent)
    : QWidget(parent),
      paineis_(new QBoxLayout(QBoxLayout::TopToBottom)),
      tituloProgramas_(new controles::TextoLinha({}, tema::mono(12, {.peso = 700}))),
      tituloSetlist_(new controles::TextoLinha({}, tema::mono(12, {.peso = 700}))),
      limpar_(new controles::Botao(tq("LIMPAR"), false, [] { ui::estado().limparSetlist(); })),
      ajuda_(controles::paragrafo({}, tema::sans(12, {.cor = tema::textoSecundario}))),
      nome_(controles::campoDaPagina(12)),
      linhasProgramas_(new programas::ListaProgramas),
      linhasSetlist_(new programas::ListaProgramas) {
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(10);
    coluna->addWidget(new controles::TextoLinha(QStringLiteral("SETLIST MANAGER"), tema::sans(15, {.peso = 700})));
    paineis_->setSpacing(espacoPaineis);
    coluna->addLayout(paineis_);
    coluna->addStretch(1);

    QVBoxLayout *programas = nullptr;
    painelProgramas_ = painel(programas);
    painelProgramas_->setObjectName(QStringLiteral("painelProgramas"));
    programas->addWidget(tituloProgramas_);
    auto *salvarLinha = new QHBoxLayout;
    salvarLinha->setSpacing(8);
    nome_->setObjectName(QStringLiteral("nomeNovo"));
    nome_->setPlaceholderText(tq("nome do novo programa"));
    nome_->setInputMethodHints(Qt::ImhUppercaseOnly);
    salvarLinha->addWidget(nome_, 1);
    salvarLinha->addWidget(new controles::Botao(tq("SALVAR ESTADO ATUAL"), true, [this] { salvarAtual(); },
                                                {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho}));
    programas->addLayout(salvarLinha);
    linhasProgramas_->setObjectName(QStringLiteral("linhasProgramas"));
    programas->addWidget(linhasProgramas_);
    programas->addStretch(1);

    QVBoxLayout *setlist = nullptr;
    painelSetlist_ = painel(setlist);
    painelSetlist_->setObjectName(QStringLiteral("painelSetlist"));
    auto *cabeca = new QHBoxLayout;
    cabeca->addWidget(tituloSetlist_, 1);
    cabeca->addWidget(limpar_);
    setlist->addLayout(cabeca);
    setlist->addWidget(ajuda_);
    linhasSetlist_->setObjectName(QStringLiteral("linhasSetlist"));
    setlist->addWidget(linhasSetlist_);
    setlist->addStretch(1);

    // Both lists share one handler, and the row's view tells agir what was tapped. The local
    // variable named programas doesn't get in the way here, since a name before :: is looked up
    // only among namespaces and types.
    for (programas::ListaProgramas *l : {linhasProgramas_, linhasSetlist_})
        l->aoAgir = [this](const VistaLinha &v, Acao a) { agir(v, a); };
    // Has to precede the call to ligar, which takes the scroll area as its owner.
    rolagem_ = ui::rolarPagina(this, conteudo);

    nucleo::Estado &e = ui::estado();
    // Bound to the scroll area: hidden by the page's stack it waits, and rebuilds once shown.
    ui::ligar(rolagem_, {&e.contadorCfg, &e.presetAtual, &e.editado}, [this] { refazer(); });
    // Needed even for a narrow page: ladoALado_ starts false and resizeEvent acts only when that
    // value would change, so a page opened below 900 px would otherwise never get its panels
    // placed.
    arranjar();
    // lido_ is still empty and equals no Lido, so this first call always does the full build.
    refazer();
}

void Programas::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    // Going from 880 to 899 px does nothing here; going from 899 to 900 rearranges.
    if ((evento->size().width() >= larguraLadoALado) != ladoALado_) arranjar();
}

// Side by side from 900 px, programs on the left; narrower, the setlist on top.
void Programas::arranjar() {
    ladoALado_ = width() >= larguraLadoALado;
    // Order in the layout is order on the screen, so both panels come out and go back in the
    // wanted order. removeWidget neither deletes nor hides them, and on the first call, when they
    // aren't in the layout yet, it does nothing.
    paineis_->removeWidget(painelProgramas_);
    paineis_->removeWidget(painelSetlist_);
    paineis_->setDirection(ladoALado_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the shorter panel keeps its own height at the top instead of being stretched
    // to match the taller one.
    const Qt::Alignment topo = ladoALado_ ? Qt::AlignTop : Qt::Alignment();
    if (ladoALado_) {
        paineis_->addWidget(painelProgramas_, 1, topo);
        paineis_->addWidget(painelSetlist_, 1, topo);
    } else {
        paineis_->addWidget(painelSetlist_);
        paineis_->addWidget(painelProgramas_);
    }
}

void Programas::refazer() {
    // Counts every call, including those that return early after moving only the highlight.
    ++refeitas_;
    // Read only: a list touched through a changeable reference counts as
    // changed, and the programs' index would be built again.
    const nucleo::Estado &e = ui::estado();
    // The current program and its edited flag are not part of the key, so a change in those alone
    // takes the short way below. Anything new that the rows show must move one of these three
    // values, or the rows will stay stale.
    const Lido lido{e.contadorCfg.valor(), e.presets.versao(), e.setlist.versao()};
    if (lido == lido_) {
        // Only the current program or its edited flag moved: a program change
        // while playing costs the same whatever the library's size.
        for (programas::ListaProgramas *l : {linhasProgramas_, linhasSetlist_})
            l->marcarAtual(e.presetAtual.valor(), e.editado.valor());
        return;
    }
    lido_ = lido;
    tituloProgramas_->definirTexto(q(t("PROGRAMAS ({0})", {e.presets.size()})));
    tituloSetlist_->definirTexto(q(t("SETLIST DO SHOW ({0})", {e.setlist.size()})));
    const bool vazia = e.setlist.empty();
    limpar_->setVisible(!vazia);
    ajuda_->setText(
        q(vazia ? t("Vazia: os botões < > e o Program Change andam por todos os programas. Use \"+ SETLIST\" para "
                    "montar a ordem do show.")
                : t("Os botões < > e o Program Change do teclado seguem esta ordem (Program 1 = primeiro da lista). Os "
                    "instrumentos da setlist ficam pré-carregados na memória.")));

    // Shared by both loops, so names found for the program list are reused for the setlist rows.
    Leitura leitura(e.setlist);
    std::vector<VistaLinha> programas, setlist;
    programas.reserve(e.presets.size());
    // Position -1 marks a row of the program list, as opposed to a place in the setlist.
    for (const nucleo::Preset &p : e.presets) programas.push_back(vistaDe(p, -1, 0, leitura));
    // An empty setlist gives no rows without asking quantosAtivos. As the help text says, the
    // buttons then walk through all programs, and those don't belong in this panel.
    const std::size_t ativos = vazia ? 0 : e.quantosAtivos();
    setlist.reserve(ativos);
    for (std::size_t i = 0; i < ativos; ++i) setlist.push_back(vistaDe(e.ativo(i), int(i), ativos, leitura));
    linhasProgramas_->definir(programas);
    linhasSetlist_->definir(setlist);
}

VistaLinha Programas::vistaDe(const nucleo::Preset &p, int posicao, std::size_t tamanhoSetlist,
                              Leitura &leitura) const {
    const nucleo::Estado &e = ui::estado();
    VistaLinha v;
    v.id = p.id;
    v.posicao = posicao;
    // In a setlist of three, position 0 can only go down, 1 can go both ways and 2 only up; -1 can
    // do neither.
    v.sobe = posicao >= 1;
    // The sign is tested before the cast: -1 as a size_t wraps, and adding 1 would give 0, which
    // is below the size of a filled setlist.
    v.desce = posicao >= 0 && std::size_t(posicao) + 1 < tamanhoSetlist;
    v.nome = p.nome;
    v.detalhe = leitura.detalhe(p);
    v.atual = e.presetAtual.valor() == p.id;
    // The edited flag belongs to the sound in use, so only the current program's row may carry it.
    v.editado = v.atual && e.editado.valor();
    v.notas = !p.notas.empty();
    v.midiOut = !p.midiOut.empty();
    // Stays false on the setlist's own rows; only rows of the program list use it to choose
    // between adding and removing.
    v.naSetlist = posicao < 0 && leitura.naSetlist(p.id);
    v.fabrica = p.fabrica;
    return v;
}

// Saves the sound of the moment under the typed name, or a numbered one.
void Programas::salvarAtual() {
    nucleo::Estado &e = ui::estado();
    std::string nome = nome_->text().toStdString();
    if (nome.empty()) {
        // Read through as_const for the reason given in refazer: a changeable reference would
        // count as a change to the list.
        const auto &lista = std::as_const(e.presets);
        const auto doUsuario = std::count_if(lista.begin(), lista.end(), [](const auto &p) { return !p.fabrica; });
        // Factory programs don't count: with twelve of them and three of the user's, the name
        // becomes "PROGRAMA 4".
        nome = t("PROGRAMA {0}", {doUsuario + 1});
    }
    // Held by value, so the notice below can quote the name the program was saved with, without
    // depending on the list.
    const nucleo::Preset novo = e.salvarComo(nome);
    nome_->clear();
    controles::aviso(this, q(t("Programa \"{0}\" salvo.", {novo.nome})));
}

// What a tap on a row asks for. The row's view is what the player saw: a
// second tap before the page rebuilds does what the button said, again.
void Programas::agir(const VistaLinha &v, Acao acao) {
    nucleo::Estado &e = ui::estado();
    const std::string &id = v.id;
    switch (acao) {
    case Acao::carregar: e.aplicarPreset(id); break;
    case Acao::notas: dialogoNotas(this, id); break;
    case Acao::midiOut: dialogoMidiOut(this, id); break;
    // Asks for a definite state instead of flipping the current one, so two quick taps on the same
    // view both ask for the same thing.
    case Acao::setlist: e.naSetlist(id, !v.naSetlist); break;
    // Positions are the ones the row was drawn with: from position 2, up asks for a move from 2 to
    // 1 and down for one from 2 to 3.
    case Acao::subir: e.moverNaSetlist(v.posicao, v.posicao - 1); break;
    case Acao::descer: e.moverNaSetlist(v.posicao, v.posicao + 1); break;
    case Acao::tirar: e.naSetlist(id, false); break;
    case Acao::sobrescrever:
        e.sobrescrever(id);
        // Looked up again after the write, and no notice appears if the id names no program.
        if (const nucleo::Preset *salvo = e.preset(id))
            controles::aviso(this, q(t("\"{0}\" atualizado com o estado atual.", {salvo->nome})));
        break;
    // Not awaited, so agir returns without waiting for the dialog. The coroutine has its own copy
    // of id, since v may be gone by the time the user answers.
    case Acao::renomear: renomear(this, id); break;
    case Acao::apagar: e.apagarPreset(id); break;
    }
}

}  // namespace programas

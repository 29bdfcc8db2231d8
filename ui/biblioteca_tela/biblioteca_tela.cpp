/*
 * Builds the library page and runs its imports, loads and deletions. Every import goes through
 * rodar, which lets one job run at a time: ocupado_ holds the job's text, and refazerAcoes derives
 * the buttons and the busy line from it. A finished job goes to anunciar, which loads the first
 * new instrument into the sample slot and raises the notices. The list follows the library and two
 * slots, and the memory line follows the motor's ticks. Coroutines here hold the page by QPointer,
 * since it may be destroyed while they wait.
 */
#include "ui/biblioteca_tela/biblioteca_tela.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <memory>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "nucleo/servicos/servicos.h"
#include "ui/base/celulas.h"
#include "ui/base/encolhivel.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/biblioteca_tela/acorde_teste.h"
#include "ui/biblioteca_tela/editor.h"
#include "ui/biblioteca_tela/lista_biblioteca.h"
#include "ui/biblioteca_tela/online.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/dialogo.h"
#include "ui/controles/linhas.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"

namespace biblioteca_tela {

namespace {

// A text field of an import's record; empty when absent or not text.
std::string campoTexto(const nucleo::Json &meta, const char *chave) {
    const auto it = meta.find(chave);
    return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Makes the reference by which a slot loads an import: "u:" and the id, and for an sf2 also its
// first preset. A record with id ab12, tipo sf2 and a first preset of banco 0 and programa 5 gives
// u:ab12#0:5; one with an empty presets list gives u:ab12.
std::string referenciaImportada(const nucleo::Json &meta) {
    const std::string ref = "u:" + campoTexto(meta, "id");
    if (campoTexto(meta, "tipo") != "sf2") return ref;
    const auto presets = meta.find("presets");
    if (presets == meta.end() || !presets->is_array() || presets->empty()) return ref;
    const nucleo::Json &p = presets->front();
    // A first preset without two whole numbers falls back to the bare reference instead of failing
    // the import's last step; later presets are not tried.
    if (!p.is_object() || !p.contains("banco") || !p.contains("programa") || !p["banco"].is_number_integer() ||
        !p["programa"].is_number_integer())
        return ref;
    return ref + "#" + std::to_string(p["banco"].get<std::int64_t>()) + ":" +
           std::to_string(p["programa"].get<std::int64_t>());
}

}  // namespace biblioteca_tela

namespace biblioteca_tela {

namespace {

using biblioteca_tela::campoTexto;
using biblioteca_tela::ListaBiblioteca;
using nucleo::idioma::t;
using nucleo::importador::Progresso;
using nucleo::importador::ResultadoImport;
using ui::q;
using ui::tq;

constexpr int margem = 12;
constexpr int espacoPaineis = 10;
// The memory figures are binary, as the engine's and the slots' are.
constexpr double gib = 1024.0 * 1024.0 * 1024.0;
// The confirming button's code in confirmarApagar. It must differ from Modal::cancelado, which the
// cancel button and a close without any button both give.
constexpr int apagar = 1;
const controles::Botao::Opcoes cinza{.cor = 0xFF9A9BA0, .corTextoAtivo = tema::fundo};

// The busy line's small spinning ring; it turns only while shown.
class Roda final : public QWidget {
public:
    static constexpr int lado = 14, quadroMs = 50;

    Roda() { setFixedSize(lado, lado); }

protected:
    void showEvent(QShowEvent *) override {
        giro_ = ui::relogio().repetir(quadroMs, [this] {
            // 30 degrees every 50 ms makes twelve steps, a full turn in 600 ms. The angle advances
            // per callback, not by elapsed time, so late frames slow the ring.
            angulo_ = (angulo_ + 30) % 360;
            update();
        });
    }
    // Dropping the timer ends the repaints; the angle is kept, so the ring goes on from where it
    // stood when shown again.
    void hideEvent(QHideEvent *) override { giro_.reset(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tema::ciano), 1.8, Qt::SolidLine, Qt::RoundCap));
        // The angle is negated because Qt counts arcs anticlockwise, in sixteenths of a degree;
        // the inset keeps the round-capped pen within the widget.
        p.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -angulo_ * 16, 270 * 16);
    }

private:
    int angulo_ = 0;
    std::unique_ptr<nucleo::Temporizador> giro_;
};

// The runner's end, in every case: the busy line goes while the page lives.
struct FimDoTrabalho {
    std::function<void()> fim;
    // A destructor also runs on an early return, on an exception and when a suspended coroutine is
    // destroyed, so none of these paths leaves the page marked as busy.
    ~FimDoTrabalho() { fim(); }
};

// The first new instrument into the sample slot, then the notices: the
// summary, the import's warnings and what the load left out. They are raised
// together once the load is done, the summary first: a notice sends the one
// on screen away, so only the first of a burst is cut short and every warning
// runs its full time. With nothing imported the warnings are errors, and two
// or more follow a heading for the same reason.
nucleo::Tarefa<void> anunciar(QPointer<QWidget> pagina, ResultadoImport r) {
    const bool nada = r.instrumentos.empty();
    std::vector<std::string> deixados;
    std::exception_ptr falha;
    if (!nada) {
        try {
            nucleo::Estado &e = ui::estado();
            const std::string ref = biblioteca_tela::referenciaImportada(r.instrumentos.front());
            const nucleo::Tarefa<void> carga = e.definirInstrumento(nucleo::slotSample, ref, true);
            co_await carga;
            // Comes after the wait, so a load that throws does not switch the sample layer on.
            e.set("sample.on", 1);
            // A null result leaves deixados empty, and no notice about the load follows.
            if (const nucleo::Instrumento inst = ui::biblioteca().carregado(ref)) deixados = inst->avisos;
        } catch (...) {
            // Held until the notices are out: the import itself succeeded, so its summary must
            // still show when only the load failed. The rethrow at the end hands the failure to
            // rodar.
            falha = std::current_exception();
        }
    }
    // The page may have gone during the load. A failure kept above is then dropped too, as there
    // is nowhere left to show it.
    if (!pagina) co_return;
    if (!nada) {
        std::string nomes;
        for (const nucleo::Json &m : r.instrumentos) {
            if (!nomes.empty()) nomes += ", ";
            nomes += campoTexto(m, "nome");
        }
        controles::aviso(pagina, q(t("{0} instrumento(s) importado(s): {1}", {r.instrumentos.size(), nomes})));
    } else if (r.avisos.size() > 1) {
        controles::aviso(pagina, tq("Nenhum instrumento importado."), true);
    }
    for (const std::string &a : r.avisos) controles::aviso(pagina, q(a), nada);
    // What the load left out is translated here, while the import's own warnings above are shown
    // as they come.
    for (const std::string &a : deixados) controles::aviso(pagina, q(nucleo::idioma::traduzido(a)));
    if (falha) std::rethrow_exception(falha);
}

// Asks before deleting an imported entry; deletes only while the page lives.
nucleo::Tarefa<void> confirmarApagar(QWidget *contexto, nucleo::ItemBiblioteca item) {
    // Guards the opener across two waits, the dialog's answer and the deletion; it is tested again
    // after each before being used.
    QPointer<QWidget> abridor(contexto);
    auto *d = new controles::Dialogo(q(t("Apagar \"{0}\"?", {item.nome})));
    d->texto(q(t("Remove o instrumento importado e os samples dele deste aparelho ({0}).",
                 {nucleo::util::fmtBytes(item.bytes)})),
             controles::Dialogo::estiloTexto());
    d->botao(tq("Cancelar"), ui::Modal::cancelado);
    d->botao(tq("Apagar"), apagar, {.cor = tema::vermelhoErro, .negrito = true});
    const nucleo::Tarefa<int> resposta = ui::Modal::abrir(contexto, d)->resultado();
    const int r = co_await resposta;
    if (r != apagar || !abridor) co_return;
    std::exception_ptr falha;
    try {
        const nucleo::Tarefa<void> apagando = ui::biblioteca().apagar(item.id);
        co_await apagando;
    } catch (...) {
        // The list's aoApagar handler drops the task this coroutine returns, so a failure has to
        // become a notice here or nobody would hear of it.
        falha = std::current_exception();
    }
    if (falha && abridor)
        controles::aviso(abridor, tq("Falha: ") + q(nucleo::idioma::traduzido(nucleo::util::textoDoErro(falha))), true);
}

// Works in two stages: the paths are collected into sources, then the sources are imported; only
// the second stage reports progress. The parameters are taken by value because a coroutine keeps
// its own copies across waits, whereas references could outlive what they point to.
nucleo::Tarefa<ResultadoImport> importarArquivos(std::vector<std::filesystem::path> caminhos, Progresso p) {
    const auto coleta = nucleo::importador::coletarArquivos(std::move(caminhos));
    const auto fontes = co_await coleta;
    // The sources are moved on to the importer, so fontes must not be read after this line.
    const auto importacao = nucleo::importador::importar(std::move(*fontes), std::move(p));
    co_return co_await importacao;
}

nucleo::Tarefa<ResultadoImport> importarPasta(std::filesystem::path pasta, Progresso p) {
    const auto coleta = nucleo::importador::coletarPasta(std::move(pasta));
    const auto fontes = co_await coleta;
    const auto importacao = nucleo::importador::importar(std::move(*fontes), std::move(p));
    co_return co_await importacao;
}

// Wraps a layout in a new widget, which takes ownership of it. The widget has no parent yet, so
// the caller must place it. Margins and spacing set on the layout beforehand are overwritten here;
// the spacing to keep goes in espaco.
QWidget *comLayout(QBoxLayout *l, int espaco) {
    auto *w = new QWidget;
    w->setLayout(l);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(espaco);
    return w;
}

}  // namespace

// The import buttons start without actions, and the busy row, online section and list panel start
// null. The body builds those three before the first arranjar and refazerAcoes, which use them
// without a null check.
BibliotecaTela::BibliotecaTela(QWidget *parent)
    : QWidget(parent),
      importarArquivos_(new controles::Botao(tq("IMPORTAR ARQUIVOS"), true, {},
                                             {.cor = tema::motores[nucleo::camadaPiano].cor,
                                              .corTextoAtivo = tema::motores[nucleo::camadaPiano].textoSobre})),
      importarPasta_(new controles::Botao(tq("IMPORTAR PASTA"), true, {}, cinza)),
      internet_(new controles::Botao({}, false,
                                     [this] {
                                         // Only the flag changes here; refazerAcoes derives the
                                         // button's label, its lit look and the section's
                                         // visibility from it.
                                         onlineAberto_ = !onlineAberto_;
                                         refazerAcoes();
                                     })),
      linhaOcupada_(nullptr),
      textoOcupado_(new controles::Linhas({}, tema::mono(11, {.cor = tema::ciano, .peso = 700}), 2)),
      secaoOnline_(nullptr),
      endereco_(controles::campoDaPagina(11)),
      paineis_(new QBoxLayout(QBoxLayout::TopToBottom)),
      painelLista_(nullptr),
      editor_(new biblioteca_tela::Editor(slotEditor_,
                                          [this](int slot) {
                                              // The editor asks for another slot and the page
                                              // carries it out: it remembers the choice and hands
                                              // it back through definirSlot.
                                              slotEditor_ = slot;
                                              editor_->definirSlot(slot);
                                          })),
      painelEditor_(new controles::Painel(editor_, {10, 10, 10, 10})),
      tituloLista_(new controles::TextoLinha({}, tema::mono(12, {.peso = 700}))),
      lista_(new ListaBiblioteca),
      memoria_(new controles::Linhas({}, tema::mono(10, {.cor = tema::textoRotulo}), 2)) {
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(10);
    coluna->addWidget(new controles::TextoLinha(tq("BIBLIOTECA DE SAMPLES"), tema::sans(15, {.peso = 700})));

    auto *grade = new QWidget;
    grade->setMaximumWidth(larguraBotoes);
    auto *celulas = new ui::Celulas(150, 6, grade);
    celulas->setContentsMargins(0, 0, 0, 0);
    celulas->addWidget(importarArquivos_);
    celulas->addWidget(importarPasta_);
    celulas->addWidget(internet_);
    // This button keeps its action throughout: refazerAcoes does not touch it, so the chord can be
    // played while an import runs.
    celulas->addWidget(new controles::Botao(tq("TESTAR SOM"), false, [this] { testar(); }));
    auto *linhaGrade = new QHBoxLayout;
    linhaGrade->addWidget(grade, 1);
    // Once the grid has reached its maximum width, this stretch takes the rest of the row and
    // keeps the grid at the left.
    linhaGrade->addStretch(0);
    coluna->addLayout(linhaGrade);

    coluna->addWidget(controles::paragrafo(
        q(t("Formatos: SFZ · SoundFont SF2/SF3 · DecentSampler (.dspreset/.dslibrary) · ZIP · samples WAV, AIFF, "
            "FLAC, OGG, MP3 (mapeados pelo nome: nota, camada, round-robin) · samples comprimidos .ncw "
            "(descomprimidos na importação). Pacote com o mapeamento em formato fechado: importe a pasta ou o ZIP — "
            "os samples entram mapeados pelo nome; para o mapeamento do autor, converta para SFZ.")),
        tema::sans(11, {.cor = tema::textoRotulo})));

    auto *ocupado = new QHBoxLayout;
    ocupado->addWidget(new Roda, 0, Qt::AlignTop);
    ocupado->addWidget(textoOcupado_, 1);
    // refazerAcoes shows and hides this whole row, and with it the ring, whose timer runs only
    // while it is shown.
    linhaOcupada_ = new controles::Oled(comLayout(ocupado, 8));
    linhaOcupada_->setObjectName(QStringLiteral("linhaOcupada"));
    coluna->addWidget(linhaOcupada_);

    // Also fills baixar_, which refazerAcoes walks through, so it has to come before that call or
    // the download buttons would stay without actions.
    secaoOnline_ = criarSecaoOnline();
    coluna->addWidget(secaoOnline_);

    paineis_->setSpacing(espacoPaineis);
    // Added while still empty, to fix its place between the online section and the memory line;
    // arranjar puts the two panels in once both exist.
    coluna->addLayout(paineis_);
    painelLista_ = criarSecaoLista();
    painelEditor_->setObjectName(QStringLiteral("painelEditor"));
    memoria_->setObjectName(QStringLiteral("memoria"));
    coluna->addWidget(memoria_);
    coluna->addStretch(1);

    ui::rolarPagina(this, conteudo);

    lista_->aoPorNoSlot = [this](const nucleo::ItemBiblioteca &item, int slot) { porNoSlot(item, slot); };
    lista_->aoApagar = [this](const nucleo::ItemBiblioteca &item) { confirmarApagar(this, item); };
    nucleo::Estado &e = ui::estado();
    // An import tells of every instrument it makes: the list follows once per turn, and only once shown.
    ui::ligar(lista_, {&ui::biblioteca(), &e.slot(nucleo::slotPiano), &e.slot(nucleo::slotSample)},
              [this] { refazerLista(); });
    ui::motor().ticks().observar(this, [this] { refazerMemoria(); });

    // The first fill: until these calls the two panels stand in no layout, the buttons have no
    // action and the list and memory line are blank.
    arranjar();
    refazerAcoes();
    refazerLista();
    refazerMemoria();
}

void BibliotecaTela::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    // Rearranges only when the width crosses the limit. With a limit of 900, going from 950 to 880
    // does it, while going from 950 to 920 leaves the panels alone.
    if ((evento->size().width() >= larguraLadoALado) != ladoALado_) arranjar();
}

// From 900 px the list (5 parts) stands left of the editor (6 parts); narrower, above it.
void BibliotecaTela::arranjar() {
    ladoALado_ = width() >= larguraLadoALado;
    // Both panels are taken out so they can go back with other stretch factors and alignment.
    // removeWidget neither hides nor deletes them, and on the first call, when the layout holds
    // neither, it changes nothing.
    paineis_->removeWidget(painelLista_);
    paineis_->removeWidget(painelEditor_);
    paineis_->setDirection(ladoALado_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the top alignment lets each panel keep its own height instead of being
    // stretched to the taller one; stacked, no alignment is needed.
    const Qt::Alignment topo = ladoALado_ ? Qt::AlignTop : Qt::Alignment();
    // Of 1100 px to share, stretches of 5 and 6 give 500 to the list and 600 to the editor, as far
    // as their minimum sizes allow.
    paineis_->addWidget(painelLista_, ladoALado_ ? 5 : 0, topo);
    paineis_->addWidget(painelEditor_, ladoALado_ ? 6 : 0, topo);
}

QWidget *BibliotecaTela::criarSecaoLista() {
    auto *coluna = new QVBoxLayout;
    coluna->addWidget(tituloLista_);
    coluna->addWidget(lista_);
    auto *painel = new controles::Painel(comLayout(coluna, 8), {10, 10, 10, 10});
    painel->setObjectName(QStringLiteral("painelLista"));
    return painel;
}

// Makes one row for each entry of bibliotecasOnline, in table order, and then the address row. The
// download buttons get no action here: they go into baixar_ in that same order, and refazerAcoes
// pairs them with the table by index.
QWidget *BibliotecaTela::criarSecaoOnline() {
    auto *coluna = new QVBoxLayout;
    coluna->addWidget(new controles::TextoLinha(tq("BIBLIOTECAS LIVRES NA INTERNET"), tema::mono(12, {.peso = 700})));
    coluna->addWidget(
        controles::paragrafo(q(t("Fontes com licença que permite uso comercial (conferidas em 14/11/2026). O "
                                 "download vai direto da origem para este aparelho.")),
                             tema::sans(11, {.cor = tema::textoSecundario})));
    for (const biblioteca_tela::BibliotecaOnline &b : biblioteca_tela::bibliotecasOnline()) {
        auto *textos = new QVBoxLayout;
        textos->addWidget(new controles::TextoLinha(q(t(b.nome)).toUpper(), tema::mono(11, {.peso = 700})));
        textos->addWidget(
            new controles::Linhas(q(t(b.detalhe) + " — " + b.licenca), tema::mono(9, {.cor = tema::textoRotulo}), 2));
        auto *linha = new QHBoxLayout;
        linha->setSpacing(8);
        linha->addWidget(comLayout(textos, 2), 1);
        auto *botao = new controles::Botao(tq("BAIXAR"), true, {});
        linha->addWidget(botao, 0, Qt::AlignVCenter);
        coluna->addWidget(comLayout(linha, 8));
        baixar_.push_back(botao);
    }
    endereco_->setObjectName(QStringLiteral("endereco"));
    endereco_->setPlaceholderText(tq("ou cole o endereço de um .sf2 / .sf3 / .zip / .dslibrary"));
    auto *linhaEndereco = new QHBoxLayout;
    linhaEndereco->addWidget(endereco_, 1);
    auto *baixarUrl = new controles::Botao(tq("BAIXAR URL"), true, {}, cinza);
    linhaEndereco->addWidget(baixarUrl);
    // Must be the last one added: its index, one past the table's end, is how refazerAcoes tells
    // it from the table's buttons.
    baixar_.push_back(baixarUrl);
    coluna->addWidget(comLayout(linhaEndereco, 8));
    auto *painel = new controles::Painel(comLayout(coluna, 8), {10, 10, 10, 10});
    painel->setObjectName(QStringLiteral("secaoOnline"));
    return painel;
}

// What follows the busy text, the online flag and the editor's slot: the
// buttons' looks and actions, the busy line and the online section.
void BibliotecaTela::refazerAcoes() {
    const bool livre = !ocupado_;
    // Lit while they can start a job; without an action they take the disabled look.
    importarArquivos_->definirAcao(livre ? std::function<void()>([this] { arquivos(); }) : nullptr);
    importarPasta_->definirAcao(livre ? std::function<void()>([this] { pasta(); }) : nullptr);
    importarArquivos_->definirAtivo(livre);
    importarPasta_->definirAtivo(livre);
    internet_->definirRotulo(onlineAberto_ ? tq("FECHAR INTERNET") : tq("BAIXAR DA INTERNET"));
    internet_->definirAtivo(onlineAberto_);
    // Asked for anew at each call; its size and order must match those criarSecaoOnline saw, or
    // buttons would start another row's download.
    const std::vector<biblioteca_tela::BibliotecaOnline> tabela = biblioteca_tela::bibliotecasOnline();
    for (std::size_t i = 0; i < baixar_.size(); ++i) {
        std::function<void()> acao;
        // With a table of 4, buttons 0 to 3 take its entries and button 4 takes the typed address.
        // While a job runs acao stays empty, which disables them all.
        if (livre && i < tabela.size()) {
            // The entry is copied into the action, because tabela ends with this call and the
            // click comes later.
            acao = [this, b = tabela[i]] {
                // An entry with a url is downloaded directly. One without must carry a fonte,
                // which the other branch dereferences.
                if (b.url)
                    rodar([url = *b.url, licenca = b.licenca](Progresso p) {
                        return nucleo::importador::importarDeUrl(url, std::move(p), licenca);
                    });
                else
                    rodar([b](Progresso p) {
                        return nucleo::importador::importarDoGitHub(*b.fonte, b.licenca, b.nome, std::move(p));
                    });
            };
        } else if (livre) {
            acao = [this] { baixarEndereco(); };
        }
        baixar_[i]->definirAcao(std::move(acao));
        baixar_[i]->definirAtivo(livre);
    }
    linhaOcupada_->setVisible(ocupado_.has_value());
    textoOcupado_->definirTexto(ocupado_.value_or(QString()).toUpper());
    secaoOnline_->setVisible(onlineAberto_);
}

// A text marks the page as busy and takes the actions from the import and download buttons;
// nullopt gives them back. Each progress message comes through here too, so refazerAcoes runs once
// per message and must stay cheap.
void BibliotecaTela::definirOcupado(std::optional<QString> texto) {
    ocupado_ = std::move(texto);
    refazerAcoes();
}

// Carries one job from the click to its notices. A call made while another job runs returns at
// once and starts nothing. No wait stands between testing ocupado_ and setting it, so two jobs on
// the UI thread cannot both pass the test.
nucleo::Tarefa<void> BibliotecaTela::rodar(Trabalho trabalho) {
    if (ocupado_) co_return;
    // After the first wait the page may be gone, so from there on the code goes through viva,
    // which is null by then, and not through this.
    QPointer<BibliotecaTela> viva(this);
    definirOcupado(tq("preparando…"));
    // Being a local, it runs when the coroutine ends, after the failure notice below. The buttons
    // therefore stay disabled during the slot's load in anunciar as well, not only during the
    // import.
    const FimDoTrabalho fim{[viva] {
        if (viva) viva->definirOcupado(std::nullopt);
    }};
    // The job may outlast the page; its later messages are then dropped.
    const Progresso progresso = [viva](const std::string &texto) {
        if (viva) viva->definirOcupado(q(texto));
    };
    std::exception_ptr falha;
    try {
        // Named, not temporaries of the awaited expression: their lifetimes stay plain.
        const nucleo::Tarefa<ResultadoImport> tarefa = trabalho(progresso);
        ResultadoImport r = co_await tarefa;
        // With the page gone, the finished import is neither loaded into the slot nor announced.
        if (!viva) co_return;
        // Kept inside the try, so a load failure that anunciar rethrows after its notices is
        // reported below like a failed import.
        const nucleo::Tarefa<void> anuncio = anunciar(viva.data(), std::move(r));
        co_await anuncio;
    } catch (...) {
        // The button handlers drop the task rodar returns, so the failure is kept here and ends as
        // a notice.
        falha = std::current_exception();
    }
    if (falha && viva)
        controles::aviso(viva, tq("Falha: ") + q(nucleo::idioma::traduzido(nucleo::util::textoDoErro(falha))), true);
}

void BibliotecaTela::arquivos() {
    const std::vector<std::string> escolhidos = nucleo::Servicos::i().seletorArquivos().abrirArquivos(
        t("Instrumentos ou samples (SFZ, SF2, ZIP, NCW, WAV…)"), nucleo::importador::filtrosDeImportacao());
    // Empty paths are skipped, and with none left no job starts, so the busy line does not appear
    // for nothing.
    std::vector<std::filesystem::path> caminhos;
    for (const std::string &c : escolhidos)
        if (!c.empty()) caminhos.emplace_back(c);
    if (caminhos.empty()) return;
    // The lambda is not a coroutine itself: it passes copies to one, so the running job never
    // refers back to the lambda's captures.
    rodar([caminhos](Progresso p) { return importarArquivos(caminhos, std::move(p)); });
}

void BibliotecaTela::pasta() {
    const std::string escolhida =
        nucleo::Servicos::i().seletorArquivos().escolherPasta(t("Pasta do instrumento (SFZ + samples, WAV/NCW)"));
    if (escolhida.empty()) return;
    rodar([pasta = std::filesystem::path(escolhida)](Progresso p) { return importarPasta(pasta, std::move(p)); });
}

// An accepted address starts a job, a refused one raises a notice, and any other outcome of
// lerEndereco ends without a word.
void BibliotecaTela::baixarEndereco() {
    const biblioteca_tela::Endereco e = biblioteca_tela::lerEndereco(endereco_->text());
    if (e.tipo == biblioteca_tela::Endereco::Tipo::recusado)
        controles::aviso(this, tq("Endereço inválido: só http:// ou https:// com o nome do servidor."), true);
    if (e.tipo != biblioteca_tela::Endereco::Tipo::aceito) return;
    // No licence is passed, unlike for the table's downloads: a typed address comes with none.
    rodar([url = e.url](Progresso p) { return nucleo::importador::importarDeUrl(url, std::move(p)); });
}

void BibliotecaTela::testar() { biblioteca_tela::tocarAcorde(ui::estado(), ui::relogio()); }

// Reads the library and both slots' references afresh at each call. These are the three sources
// that ligar watches in the constructor, so a further source read here has to be added there.
void BibliotecaTela::refazerLista() {
    ++refeitas_;
    nucleo::Estado &e = ui::estado();
    std::vector<nucleo::ItemBiblioteca> itens = ui::biblioteca().lista(true);
    // The count is taken before the next line moves the items into the list.
    tituloLista_->definirTexto(q(t("INSTRUMENTOS ({0})", {itens.size()})));
    lista_->definir(std::move(itens), {e.slot(nucleo::slotPiano).valor().ref, e.slot(nucleo::slotSample).valor().ref});
}

// Kept shown; its figures follow the first ticks and then every tenth.
void BibliotecaTela::refazerMemoria() {
    const std::int64_t n = ui::motor().ticks().valor();
    // Ticks up to 10 each renew the text; after that 20 and 30 do, and 11 to 19 are skipped. An
    // empty text is filled at any tick, so a page opened at tick 4237 shows its figures at once.
    if (n > 10 && n % 10 != 0 && !memoria_->texto().isEmpty()) return;
    const long mb = std::lround(ui::motor().medidores().memoriaMiB);
    memoria_->definirTexto(
        q(t("RAM de samples em uso: {0} MB de {1} GB (o app descarrega sozinho os instrumentos "
            "menos usados).",
            {mb, nucleo::util::fixo(ui::biblioteca().orcamentoRam / gib, 1)})));
}

// An entry without presets loads at once; a SoundFont opens the chooser on its presets.
void BibliotecaTela::porNoSlot(const nucleo::ItemBiblioteca &item, int slot) {
    if (!item.presets) {
        // Here the entry's id serves as the whole reference, with no preset part.
        ui::estado().definirInstrumento(slot, item.id, true);
        return;
    }
    // The chooser's close callback needs the modal, but the modal is made only afterwards, around
    // the chooser. Both share this holder, filled once abrir returns. As a QPointer it turns null
    // when the sheet is destroyed, so a later close does nothing.
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    auto *escolha = new seletor_instrumento::ListaInstrumentos({
        .slot = slot,
        .aoEscolher = [slot](const std::string &ref) { ui::estado().definirInstrumento(slot, ref, true); },
        .aoFechar =
            [modal] {
                if (*modal) (*modal)->fechar(ui::Modal::cancelado);
            },
        .mostrarFechar = true,
    });
    QWidget *janela = ui::janelaDe(this);
    *modal = ui::Modal::abrir(this, escolha, {.largura = janela->width(), .folha = true});
}

}  // namespace biblioteca_tela

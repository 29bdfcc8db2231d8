// The instrument chooser on a small catalogue of its own and the fake clock.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"
#include "ui/seletor_instrumento/modelo_linhas.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"

namespace {

using nucleo::Json;

// Gives n presets in one bank, numbered from 0 and named after their number, so a row's title
// tells which program it is.
Json programas(int n, int banco = 0) {
    Json r = Json::array();
    for (int i = 0; i < n; ++i)
        r.push_back({{"banco", banco}, {"nome", "Programa " + std::to_string(i)}, {"programa", i}});
    return r;
}

// Every test gets its own state, library and clock. What the list reports goes to two records:
// escolhidos holds each chosen ref in order, with an empty one for none, and fechados counts
// requests to close.
class Seletor : public testing::Test {
protected:
    apoio::RelogioFalso relogio{1000};
    nucleo::Estado estado{relogio};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bib}};
    std::vector<std::string> escolhidos;
    int fechados = 0;

    Seletor() {
        nucleo::Idioma::atual() = "pt";
        Json gm = {{"id", "gm"}, {"name", "General MIDI"}, {"cat", "SoundFont"}};
        // The presets are picked to be told apart by the slots: a piano and a kit of bank 128,
        // both left out of the synth layers' list, and two sounds sharing program 48 in different
        // banks.
        gm["presets"] = Json::array({
            {{"banco", 0}, {"nome", "Acoustic Grand"}, {"programa", 0}},
            {{"banco", 0}, {"nome", "Church Organ"}, {"programa", 19}},
            {{"banco", 0}, {"nome", "Violin"}, {"programa", 40}},
            {{"banco", 0}, {"nome", "String Ensemble 1"}, {"programa", 48}},
            {{"banco", 8}, {"nome", "Orchestra Strings"}, {"programa", 48}},
            {{"banco", 128}, {"nome", "Standard Kit"}, {"programa", 0}},
        });
        Json banco = {{"id", "banco"}, {"name", "Banco Grande"}, {"cat", "SoundFont"}};
        banco["presets"] = programas(40);
        // The refs come from these ids: "f:grand" for a whole item, "f:banco#0:3" for program 3 of
        // bank 0 inside one.
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}},
                        gm,
                        banco,
                        {{"id", "orgao"}, {"name", "Órgão de Tubos"}, {"cat", "Piano"}}};
    }
    ~Seletor() override { nucleo::Idioma::atual() = "pt"; }

    // The list has no parent and belongs to the caller. Its callbacks write into this fixture, so
    // it must not outlive the test.
    std::unique_ptr<seletor_instrumento::ListaInstrumentos> abrir(int slot) {
        auto l =
            std::make_unique<seletor_instrumento::ListaInstrumentos>(seletor_instrumento::ListaInstrumentos::Parametros{
                .slot = slot,
                .aoEscolher = [this](const std::string &r) { escolhidos.push_back(r); },
                .aoFechar = [this] { ++fechados; },
                .mostrarFechar = true,
            });
        l->resize(600, 700);
        l->show();
        rodar();
        return l;
    }
    static void rodar() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Marks an active chip with a trailing asterisk, so one comparison checks label, order and
    // state.
    static std::vector<QString> rotulos(const seletor_instrumento::ListaInstrumentos &l) {
        std::vector<QString> r;
        for (const controles::Botao *b : l.chips()) r.push_back(b->rotulo() + (b->ativo() ? "*" : ""));
        return r;
    }
    // Gives -1 when no row has the ref, which tests also use to show that an item is not listed.
    static int linhaDe(const seletor_instrumento::ListaInstrumentos &l, const std::string &ref) {
        for (int i = 0; i < l.modelo().rowCount(); ++i)
            if (l.modelo().ref(i) == ref) return i;
        return -1;
    }
    // Compares the whole title, including the arrow of a bank: ▸ when closed, ▾ when open.
    static int linhaComTitulo(const seletor_instrumento::ListaInstrumentos &l, const QString &titulo) {
        for (int i = 0; i < l.modelo().rowCount(); ++i)
            if (l.modelo().titulo(i) == titulo) return i;
        return -1;
    }
    // Scrolls first, as the box of a row is relative to the viewport. The 40 pixels taken off the
    // right keep the tap clear of the star, which marks a favourite instead of choosing.
    static void tocarLinha(seletor_instrumento::ListaInstrumentos &l, int linha) {
        l.lista()->scrollTo(l.modelo().index(linha));
        apoio::tocar(*l.lista()->viewport(), QRectF(l.caixaDaLinha(linha)).adjusted(0, 0, -40, 0).center());
    }
};

TEST_F(Seletor, ChipsDeCadaSlot) {
    const auto camada = abrir(2);
    EXPECT_EQ(camada->titulo()->texto(), "INSTRUMENTO · SYNTH · CAMADA A");
    // Two chips are lit at once: one for the current view, the other because the layer has no
    // instrument.
    EXPECT_EQ(rotulos(*camada), (std::vector<QString>{"FAVORITOS (0)", "GM SEM PIANOS*", "BIBLIOTECA INTEIRA",
                                                      "NENHUM (DESLIGA A CAMADA)*"}));
    EXPECT_EQ(camada->campoBusca()->placeholderText(), "buscar timbre ou família (ex.: pad, cordas, sax)…");
    EXPECT_FALSE(camada->status()->isVisible());
    // These slots have no General MIDI view; their list opens on the library with the favourites
    // chip alone.
    for (int slot : {0, 1, 4}) {
        const auto l = abrir(slot);
        EXPECT_EQ(rotulos(*l), (std::vector<QString>{"FAVORITOS (0)"})) << slot;
        EXPECT_EQ(l->modo(), seletor_instrumento::Modo::biblioteca);
        EXPECT_EQ(l->campoBusca()->placeholderText(), "buscar timbre…");
    }
    apoio::tocar(*camada->chips()[2]);  // the whole library
    rodar();
    EXPECT_EQ(camada->modo(), seletor_instrumento::Modo::biblioteca);
    apoio::tocar(*camada->chips()[0]);
    rodar();
    EXPECT_EQ(camada->modo(), seletor_instrumento::Modo::favoritos);
    EXPECT_EQ(camada->campoBusca()->placeholderText(), "buscar nos favoritos…");
    // Choosing none goes through the same callback as any other choice, with an empty ref.
    apoio::tocar(*camada->chips()[3]);
    EXPECT_EQ(escolhidos, (std::vector<std::string>{""}));
}

TEST_F(Seletor, GmEABuscaPorFamilia) {
    const auto l = abrir(3);
    std::vector<QString> titulos;
    for (int i = 0; i < l->modelo().rowCount(); ++i) titulos.push_back(l->modelo().titulo(i));
    // Headings are rows of the model too, so row numbers count them: the Violin is row 3 and not
    // row 1.
    EXPECT_EQ(titulos, (std::vector<QString>{"ÓRGÃOS", "Church Organ", "CORDAS", "Violin", "ENSEMBLES E CORAIS",
                                             "String Ensemble 1", "Orchestra Strings"}));
    // The detail counts programs from 1, so program 48 reads as GM 49, and the bank appears as the
    // variation. The ref keeps both numbers from 0.
    EXPECT_EQ(l->modelo().detalhe(6), "GM 49 · variação 8");
    l->campoBusca()->setFocus();
    QTest::keyClicks(l->campoBusca(), "CÓRD");  // folded: no such family
    EXPECT_EQ(l->modelo().rowCount(), 1);
    l->campoBusca()->clear();
    QTest::keyClicks(l->campoBusca(), "Cordas");
    // The search matches the family name, so the heading stays together with its only member, the
    // Violin of program 40.
    EXPECT_EQ(l->modelo().rowCount(), 2);
    EXPECT_EQ(l->modelo().ref(1), "f:gm#0:40");
}

// A tap on a bank opens or closes it and chooses nothing. While the slot holds one of its
// programs, the bank is opened and a tap no longer closes it.
TEST_F(Seletor, BancoAbreEFechaEOAtualFicaAberto) {
    const auto l = abrir(0);
    const int banco = linhaComTitulo(*l, "Banco Grande  ▸");
    ASSERT_GE(banco, 0);
    const int antes = l->modelo().rowCount();
    tocarLinha(*l, banco);
    rodar();
    EXPECT_EQ(l->modelo().rowCount(), antes + 40);
    EXPECT_TRUE(escolhidos.empty());
    // Keeps this tap from counting as the quick second tap on the same row.
    relogio.avancar(1000);
    tocarLinha(*l, banco);
    EXPECT_EQ(l->modelo().rowCount(), antes);

    // Writing the slot directly stands for a load that has ended: ref, name, detail, not loading,
    // progress and no error. The list hears of it through the state and opens the bank by itself.
    estado.slot(nucleo::slotPiano) = nucleo::SlotInfo{"f:banco#0:3", "Programa 3", "", false, 0, std::nullopt};
    rodar();
    EXPECT_EQ(l->modelo().rowCount(), antes + 40);
    EXPECT_EQ(l->status()->texto(), "PROGRAMA 3");
    const int escolhida = linhaDe(*l, "f:banco#0:3");
    EXPECT_TRUE(l->modelo().escolhida(escolhida));
    relogio.avancar(1000);
    // The arrow in the title has turned, so the lookup also proves that the bank is shown as open.
    tocarLinha(*l, linhaComTitulo(*l, "Banco Grande  ▾"));
    rodar();
    EXPECT_EQ(l->modelo().rowCount(), antes + 40);  // cannot be collapsed
}

// The first tap on a row chooses it; a second one soon after asks to close and does not choose
// again. 499 ms apart is soon enough and 600 ms is not, so the later pair gives two more choices,
// three in all.
TEST_F(Seletor, SegundoToqueFechaDepoisDe600msEscolheDeNovo) {
    const auto l = abrir(0);
    const int grand = linhaDe(*l, "f:grand");
    tocarLinha(*l, grand);
    relogio.avancar(499);
    tocarLinha(*l, grand);
    EXPECT_EQ(escolhidos, (std::vector<std::string>{"f:grand"}));
    EXPECT_EQ(fechados, 1);

    relogio.avancar(1000);
    tocarLinha(*l, grand);
    relogio.avancar(600);
    tocarLinha(*l, grand);
    EXPECT_EQ(escolhidos.size(), 3u);
    EXPECT_EQ(fechados, 1);

    // The same as a double click: Qt sends the second press as one.
    relogio.avancar(1000);
    QWidget &vp = *l->lista()->viewport();
    const QPointF p = QRectF(l->caixaDaLinha(grand)).adjusted(0, 0, -40, 0).center();
    apoio::tocar(vp, p);
    relogio.avancar(100);
    // The plain tap makes the fourth choice. The double click press then has to act as the second
    // tap: one more close and no fifth choice.
    apoio::ponteiro(vp, QEvent::MouseButtonDblClick, p);
    apoio::soltar(vp, p);
    EXPECT_EQ(escolhidos.size(), 4u);
    EXPECT_EQ(fechados, 2);
}

TEST_F(Seletor, EstrelaContaListaEMantemARolagem) {
    const auto l = abrir(0);
    tocarLinha(*l, linhaComTitulo(*l, "Banco Grande  ▸"));
    rodar();
    // At the very bottom, so a list rebuilt after the star is tapped would show itself by jumping
    // back to the top.
    l->lista()->verticalScrollBar()->setValue(l->lista()->verticalScrollBar()->maximum());
    const int rolagem = l->lista()->verticalScrollBar()->value();
    ASSERT_GT(rolagem, 0);
    // Not every row carries a star, so this walks up from the end to the last one that does.
    int ultimo = l->modelo().rowCount() - 1;
    while (!seletor_instrumento::temEstrela(l->modelo().linha(ultimo))) --ultimo;
    // Kept as a ref, because the row number means another item once the list shows only
    // favourites.
    const std::string ref = l->modelo().ref(ultimo);
    // The painted star is announced with what a tap on it does.
    const auto descricao = [&] {
        return l->modelo().data(l->modelo().index(ultimo), Qt::AccessibleDescriptionRole).toString();
    };
    EXPECT_EQ(descricao(), "Marcar como favorito");
    apoio::tocar(*l->lista()->viewport(), QRectF(l->estrelaDaLinha(ultimo)).center());
    rodar();
    EXPECT_EQ(descricao(), "Tirar dos favoritos");
    EXPECT_TRUE(estado.favorito(ref));
    EXPECT_TRUE(l->modelo().favorita(ultimo));
    EXPECT_TRUE(escolhidos.empty());  // the star does not choose
    EXPECT_EQ(l->lista()->verticalScrollBar()->value(), rolagem);
    EXPECT_EQ(l->chips()[0]->rotulo(), "FAVORITOS (1)");

    // A favourite that is gone and one that is not text count, but are not listed.
    nucleo::Json favoritos = estado.cfg.valor("favoritos");
    for (const nucleo::Json &f : {nucleo::Json("f:sumiu"), nucleo::Json(7), nucleo::Json("f:banco#x")})
        favoritos.push_back(f);
    estado.cfg.definirLista("favoritos", favoritos, false);
    estado.salvarCfg();
    apoio::tocar(*l->chips()[0]);
    rodar();
    // The chip counts what is stored, 1 + 3 = 4, while the list shows only what it can find.
    // "f:banco#x" names a known bank but no bank and program pair, so it is not listed either.
    EXPECT_EQ(l->chips()[0]->rotulo(), "FAVORITOS (4)");
    ASSERT_EQ(l->modelo().rowCount(), 1);
    EXPECT_EQ(l->modelo().ref(0), ref);
    // Outside its bank a program needs to say where it comes from, so the detail starts with the
    // bank's name.
    EXPECT_EQ(l->modelo().detalhe(0), "Banco Grande · KMV");
    relogio.avancar(100);  // the chip's transition
    EXPECT_FALSE(apoio::salvarTela(*l, QStringLiteral("seletor_favoritos")).isEmpty());
}

// The library's signal only marks the list as out of date. The read comes later, once however many
// signals arrived, and waits while the list is hidden. leituras() counts the reads.
TEST_F(Seletor, RelerABibliotecaUmaVezPorVoltaSoQuandoVisivelEMantendoARolagem) {
    QWidget pagina;
    // The list is a child of pagina, which frees it, and hides and shows along with it.
    auto *l = new seletor_instrumento::ListaInstrumentos(
        {.slot = nucleo::slotPiano, .aoEscolher = [](const std::string &) {}, .aoFechar = [] {}}, &pagina);
    l->resize(600, 400);
    pagina.show();
    rodar();
    EXPECT_EQ(l->leituras(), 1);
    tocarLinha(*l, linhaComTitulo(*l, "Banco Grande  ▸"));
    rodar();
    QScrollBar &barra = *l->lista()->verticalScrollBar();
    // Half way down, so that a jump to either end would be noticed.
    barra.setValue(barra.maximum() / 2);
    const int rolagem = barra.value();
    ASSERT_GT(rolagem, 0);

    // Three load ends in one turn: one read, the rows where they were.
    for (int i = 0; i < 3; ++i) emit bib.mudou();
    rodar();
    EXPECT_EQ(l->leituras(), 2);
    EXPECT_EQ(barra.value(), rolagem);

    // Behind another page: nothing read until it shows again, then once.
    bib.catalogo.push_back({{"id", "novo"}, {"name", "Novo Piano"}, {"cat", "Piano"}});
    pagina.hide();
    // Here each signal gets a turn of its own, and a visible list would have read three times.
    for (int i = 0; i < 3; ++i) {
        emit bib.mudou();
        rodar();
    }
    EXPECT_EQ(l->leituras(), 2);
    EXPECT_LT(linhaDe(*l, "f:novo"), 0);
    pagina.show();
    rodar();
    EXPECT_EQ(l->leituras(), 3);
    EXPECT_GE(linhaDe(*l, "f:novo"), 0);
}

// The spinner's timer exists only during a load, so an idle list does not keep the clock busy.
TEST_F(Seletor, RodaGiraSoEnquantoCarrega) {
    const auto l = abrir(0);
    // Other timers may already be running, so the checks compare against this count instead of
    // zero.
    const int parados = relogio.timersAtivos();
    EXPECT_FALSE(l->roda()->isVisible());
    estado.slot(nucleo::slotPiano) = nucleo::SlotInfo{"f:grand", "Grand Piano", "", true, 0.3, std::nullopt};
    rodar();
    EXPECT_TRUE(l->roda()->isVisible());
    EXPECT_EQ(l->status()->texto(), "CARREGANDO GRAND PIANO…");
    EXPECT_EQ(relogio.timersAtivos(), parados + 1);
    const QImage antes = l->roda()->grab().toImage();
    // The picture changes with the fake clock alone, which shows that the timer is what turns the
    // wheel.
    relogio.avancar(300);
    EXPECT_NE(l->roda()->grab().toImage(), antes);
    EXPECT_FALSE(apoio::salvarTela(*l, QStringLiteral("seletor_carregando")).isEmpty());
    estado.slot(nucleo::slotPiano) = nucleo::SlotInfo{"f:grand", "Grand Piano", "", false, 1, std::nullopt};
    rodar();
    EXPECT_FALSE(l->roda()->isVisible());
    EXPECT_EQ(relogio.timersAtivos(), parados);
}

// A catalogue built with the previous one at hand must not keep an old folded name. The four items
// cover each case: unchanged, renamed, one program changed, and new. Folding lowers the case and
// keeps the accents, so "Órgão" becomes "órgão".
TEST(CatalogoSeletor, ReleituraDobraDeNovoOQueMudou) {
    const auto item = [](std::string id, std::string nome, std::vector<std::string> programas = {}) {
        nucleo::ItemBiblioteca i;
        i.id = std::move(id);
        i.nome = std::move(nome);
        i.categoria = "Piano";
        // Only an item with programs gets a list at all; the others leave the optional empty.
        if (!programas.empty()) i.presets.emplace();
        // The size before the insertion is the program number, so programs count from 0.
        for (std::string &p : programas) i.presets->push_back({0, std::move(p), int(i.presets->size())});
        return i;
    };
    const seletor_instrumento::Catalogo antes(
        {item("f:a", "Órgão"), item("f:b", "Cordas"), item("f:c", "Banco", {"Sax", "Oboé"})});
    const seletor_instrumento::Catalogo depois(
        {item("f:a", "Órgão"), item("f:b", "METAIS"), item("f:c", "Banco", {"Sax", "FLAUTA"}), item("f:d", "Novo")},
        &antes);
    std::vector<QString> nomes;
    for (const seletor_instrumento::Entrada &e : depois.entradas()) nomes.push_back(e.nome);
    EXPECT_EQ(nomes, (std::vector<QString>{"órgão", "metais", "banco", "novo"}));
    EXPECT_EQ(depois.entradas()[2].programas, (std::vector<QString>{"sax", "flauta"}));
    // The item keeps its name as written; only the search entries are folded.
    EXPECT_EQ(depois.item("f:d")->item.nome, "Novo");
}

// Choosing a sound for a layer switches on both the layer and the synth. Slot 2 is layer A, slot 3
// layer B and slot 4 the organ's samples; slot 0 has no such switch.
TEST_F(Seletor, EscolhaLigaACamadaOuOOrgaoSemMexerNosOsciladores) {
    estado.set("synth.osc", 1);
    estado.set("synth.on", 0);
    seletor_instrumento::escolher(2, "f:gm#0:40");
    EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor().ref, "f:gm#0:40");
    EXPECT_TRUE(estado.on("synth.la.on"));
    EXPECT_TRUE(estado.on("synth.on"));
    EXPECT_TRUE(estado.on("synth.osc"));
    // Off again, to show that choosing none switches the layer off without switching the synth on.
    estado.set("synth.on", 0);
    seletor_instrumento::escolher(2, "");
    EXPECT_FALSE(estado.on("synth.la.on"));
    EXPECT_FALSE(estado.on("synth.on"));  // none: the engine switch stays as it was
    seletor_instrumento::escolher(3, "f:grand");
    EXPECT_TRUE(estado.on("synth.lb.on"));
    estado.set("organ.on", 0);
    seletor_instrumento::escolher(4, "f:orgao");
    EXPECT_TRUE(estado.on("organ.smp"));
    EXPECT_TRUE(estado.on("organ.on"));
    // Read before the choice, as the check is that choosing a piano leaves the release where it
    // was.
    const double release = estado.v("piano.release");
    seletor_instrumento::escolher(0, "f:grand");
    EXPECT_EQ(estado.v("piano.release"), release);
}

// The sheet stands as tall as its rows: a short list leaves the window above
// it; a long one stops at 0.8 of the window and scrolls; a search that leaves
// fewer rows does not pull the field being typed in down.
TEST_F(Seletor, FolhaDoTamanhoDasLinhasAteOLimiteSemEncolherNaBusca) {
    QWidget janela;
    janela.resize(900, 700);
    janela.show();
    // The task stays open as long as the sheet does; its end is checked after the sheet closes.
    auto tarefa = seletor_instrumento::escolherInstrumento(&janela, 0);
    rodar();
    ui::Modal *m = ui::Modal::abertos(&janela).at(0);
    auto *lista = m->findChild<seletor_instrumento::ListaInstrumentos *>();
    const int curta = m->cartao()->height();
    // The limit is 700 * 0.8 = 560. Staying under 460 shows that the sheet follows its rows and is
    // not merely a little short of the limit.
    EXPECT_LT(curta, 700 * 0.8 - 100);
    EXPECT_EQ(lista->lista()->verticalScrollBar()->maximum(), 0);  // every row in view
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("seletor_folha_curta")).isEmpty());

    QTest::keyClicks(lista->campoBusca(), QStringLiteral("programa"));  // the bank's 40 programs
    rodar();
    EXPECT_EQ(m->cartao()->height(), int(700 * 0.8));
    EXPECT_GT(lista->lista()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("seletor_folha_longa")).isEmpty());
    // Measured in the window's coordinates, because the field's place inside the sheet would not
    // show the sheet itself moving.
    const int campo = lista->campoBusca()->mapTo(&janela, QPoint()).y();
    // The letters are added to the text already there, so the search becomes "programazzz" and
    // matches no program.
    QTest::keyClicks(lista->campoBusca(), QStringLiteral("zzz"));
    rodar();
    EXPECT_EQ(m->cartao()->height(), int(700 * 0.8));
    EXPECT_EQ(lista->campoBusca()->mapTo(&janela, QPoint()).y(), campo);
    m->fechar(ui::Modal::cancelado);
    rodar();
    EXPECT_TRUE(tarefa.pronta());
}

// The task has to end in both ways a sheet can go: with its window, or by its own close button.
// Otherwise whoever awaits the choice would wait for good.
TEST_F(Seletor, FolhaFechaUmaVezMesmoSemAJanela) {
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto janela = std::make_unique<QWidget>();
    janela->resize(900, 700);
    janela->show();
    auto tarefa = seletor_instrumento::escolherInstrumento(janela.get(), 2);
    rodar();
    auto abertos = ui::Modal::abertos(janela.get());
    ASSERT_EQ(abertos.size(), 1u);
    auto *lista = abertos[0]->findChild<seletor_instrumento::ListaInstrumentos *>();
    ASSERT_TRUE(lista);
    EXPECT_LE(lista->height(), int(700 * 0.8));
    EXPECT_LE(abertos[0]->cartao()->width(), 720);
    EXPECT_FALSE(apoio::salvarTela(*janela, QStringLiteral("seletor_folha_camada")).isEmpty());
    // This destroys the sheet with the window, so abertos and lista point to nothing valid from
    // here on.
    janela.reset();  // the window goes while the sheet is open
    rodar();
    EXPECT_TRUE(tarefa.pronta());

    QWidget outra;
    outra.resize(900, 700);
    outra.show();
    auto segunda = seletor_instrumento::escolherInstrumento(&outra, 0);
    rodar();
    // The button is found by its object name, which does not change with the language.
    auto *fechar = ui::Modal::abertos(&outra)[0]->findChild<controles::Botao *>(QStringLiteral("fechar"));
    ASSERT_TRUE(fechar);
    apoio::tocar(*fechar);
    rodar();
    EXPECT_TRUE(segunda.pronta());
    EXPECT_TRUE(ui::Modal::abertos(&outra).empty());
}

}  // namespace

// The library page: the import runner over jobs the test holds, real imports
// through the page against an HTTP server on 127.0.0.1 and the file dialogs'
// fake, the list with its slot buttons and deletion, the test chord and the
// memory line.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "apoio.h"
#include "assentar.h"
#include "audio_riff.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "nucleo/servicos/servicos.h"
#include "plataforma/plataforma.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "seletor_arquivos_falso.h"
#include "servidor_http.h"
#include "sf2_fixture.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/biblioteca_tela/acorde_teste.h"
#include "ui/biblioteca_tela/biblioteca_tela.h"
#include "ui/biblioteca_tela/editor.h"
#include "ui/biblioteca_tela/lista_biblioteca.h"
#include "ui/biblioteca_tela/online.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/botao_texto.h"
#include "ui/controles/linhas.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/regras.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "zip_teste.h"

namespace {

namespace fs = std::filesystem;
using biblioteca_tela::Endereco;
using biblioteca_tela::ItemLista;
using nucleo::Json;
using nucleo::importador::Progresso;
using nucleo::importador::ResultadoImport;

// Copies the bytes, so the result does not depend on the vector, which is often a temporary. The
// cast is needed because the fixtures write unsigned bytes and Qt takes char.
QByteArray qbytes(const std::vector<std::uint8_t> &b) {
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

// An answer with a body and a status and the server's defaults for the rest. Tests that need a
// slow download set pedaco and intervaloMs on the result.
apoio::RespostaHttp corpo(const QByteArray &b, int status = 200) {
    apoio::RespostaHttp r;
    r.status = status;
    r.corpo = b;
    return r;
}

// A SoundFont of one preset at bank 0, program 5.
std::vector<std::uint8_t> fonteDeTeste(const std::string &nome) {
    // Program 5 makes the expected reference end in "#0:5", which cannot be mistaken for a default
    // of bank 0, program 0.
    auto f = teste::fonteSimples({});
    f.nome = nome;
    f.presets[0].programa = 5;
    return f.bytes();
}

// Every file under a folder with its size: what an import must leave alone.
std::map<std::string, std::uintmax_t> arvore(const fs::path &raiz, const fs::path &fora = {}) {
    // Maps each path to its size, with 0 for folders, leaving out paths that begin with fora.
    // Comparing two such maps shows files added, removed or resized. Contents are not compared, so
    // a file rewritten at the same length looks unchanged.
    std::map<std::string, std::uintmax_t> r;
    for (const auto &e : fs::recursive_directory_iterator(raiz)) {
        if (!fora.empty() && e.path().string().rfind(fora.string(), 0) == 0) continue;
        r[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    }
    return r;
}

// Only a SoundFont whose first preset has a numeric bank and program gets the "#bank:program"
// ending. The first listed wins, not the lowest: 8:3 comes before 0:0 and gives "u:a#8:3". Another
// type, no presets, a missing bank, a bank given as text or a list of the wrong shape all fall
// back to the plain "u:a" and must not throw.
TEST(BibliotecaTelaRegras, ReferenciaDoPrimeiroImportado) {
    struct Caso {
        Json meta;
        std::string ref;
    };
    const Caso casos[] = {
        {{{"id", "a"},
          {"tipo", "sf2"},
          {"presets", {{{"banco", 8}, {"programa", 3}}, {{"banco", 0}, {"programa", 0}}}}},
         "u:a#8:3"},
        {{{"id", "a"}, {"tipo", "sfz"}, {"presets", {{{"banco", 8}, {"programa", 3}}}}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}, {"presets", Json::array()}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}, {"presets", {{{"programa", 3}}}}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}, {"presets", {{{"banco", "8"}, {"programa", 3}}}}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}, {"presets", {1, 2}}}, "u:a"},
        {{{"id", "a"}, {"tipo", "sf2"}, {"presets", "x"}}, "u:a"},
    };
    for (const Caso &c : casos) EXPECT_EQ(biblioteca_tela::referenciaImportada(c.meta), c.ref) << c.meta.dump();
}

// Three outcomes. A usable http or https address is accepted with the blanks around it cut off. A
// text that starts with "http" but cannot be used is refused, which the page tells the user.
// Everything else, another scheme, a bare host or blanks, is ignored in silence. The url is filled
// only when accepted.
TEST(BibliotecaTelaRegras, EnderecosDoCampo) {
    using T = Endereco::Tipo;
    struct Caso {
        QString texto;
        T tipo;
        std::string url;
    };
    // The long row has 20 characters of prefix and 2030 letters, 2050 in all, which is over
    // maxEndereco and so refused although its form is right.
    const Caso casos[] = {
        {QStringLiteral("  https://exemplo.org/a.sf2 \n"), T::aceito, "https://exemplo.org/a.sf2"},
        {QStringLiteral("http://127.0.0.1:8080/x.zip"), T::aceito, "http://127.0.0.1:8080/x.zip"},
        {QStringLiteral("httpx://exemplo.org/a.sf2"), T::recusado, ""},
        {QStringLiteral("http:/sem-host"), T::recusado, ""},
        {QStringLiteral("https://"), T::recusado, ""},
        {QStringLiteral("http exemplo"), T::recusado, ""},
        {QStringLiteral("https://exemplo.org/") + QString(2030, QLatin1Char('a')), T::recusado, ""},
        {QStringLiteral("ftp://exemplo.org/a.sf2"), T::ignorado, ""},
        {QStringLiteral("exemplo.org/a.sf2"), T::ignorado, ""},
        {QStringLiteral("   "), T::ignorado, ""},
    };
    for (const Caso &c : casos) {
        const Endereco e = biblioteca_tela::lerEndereco(c.texto);
        EXPECT_EQ(e.tipo, c.tipo) << c.texto.left(60).toStdString();
        EXPECT_EQ(e.url, c.url);
    }
    // Just at the limit it is still read.
    const QString limite = QStringLiteral("https://exemplo.org/");
    // Filled up to exactly maxEndereco characters, so the limit itself is still allowed.
    EXPECT_EQ(biblioteca_tela::lerEndereco(limite + QString(biblioteca_tela::maxEndereco - limite.size(), 'a')).tipo,
              T::aceito);
}

// The table is built from the importer's settings at each call. Changing the owner and the mirror
// first shows that both reach the addresses and are not fixed in the table.
TEST(BibliotecaTelaRegras, TabelaOnlineSegueOsAjustesDoImportador) {
    auto &c = nucleo::importador::config();
    const auto original = c;
    c.donoVersilian = "outro";
    c.espelhoMuseScore = "http://127.0.0.1:1";
    const auto tabela = biblioteca_tela::bibliotecasOnline();
    // Put back before the first assertion: a failed ASSERT leaves the test at once, and the
    // settings are shared by the whole process.
    c = original;
    ASSERT_EQ(tabela.size(), 11u);
    EXPECT_EQ(tabela[0].nome, "Salamander Grand Piano (16 camadas, FLAC)");
    EXPECT_EQ(tabela[1].fonte->at("repo"), "outro/VSCO-2-CE");
    EXPECT_EQ(tabela[1].fonte->at("ramoSamples"), "master");
    EXPECT_EQ(tabela[9].fonte->at("pasta"), "Electrophones/TX81Z/FM Piano");
    EXPECT_EQ(*tabela[10].url, "http://127.0.0.1:1/pub/musescore/soundfont/MuseScore_General/MuseScore_General.sf3");
    for (const auto &b : tabela) {
        // Each entry has exactly one source, a direct address or a repository description. Two
        // equal flags would mean both or neither.
        EXPECT_NE(b.url.has_value(), b.fonte.has_value()) << b.nome;
        EXPECT_FALSE(b.licenca.empty());
    }
}

// A page in a shown window over a library in a temporary folder. The library and the importer's
// settings belong to the whole process, so the constructor empties and fills the library and the
// destructor undoes both. The files, the clock, the preferences and the engine are the test's own.
class PaginaBiblioteca : public testing::Test {
protected:
    apoio::MotorFalso motorFalso;
    apoio::RelogioFalso relogio{0};
    apoio::PreferenciasMemoria prefs;
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    nucleo::Biblioteca &bib = nucleo::Biblioteca::i();
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};
    QTemporaryDir tmp;
    // Read from tmp, so it must be declared after it. The folder and all that a test writes in it
    // go when tmp is destroyed.
    fs::path dir = tmp.path().toStdString();
    apoio::SeletorArquivosFalso *seletor = nullptr;
    // Copied while the fixture is being built, before a derived fixture points the importer at its
    // own server, and written back by the destructor.
    nucleo::importador::Config original = nucleo::importador::config();
    QWidget janela;
    // Some tests delete the page themselves. The QPointer then turns null, so the destructor's
    // delete does nothing instead of freeing it twice.
    QPointer<biblioteca_tela::BibliotecaTela> pagina;

    PaginaBiblioteca() {
        nucleo::Idioma::atual() = "pt";
        estado.definirPreferencias(&prefs);
        bib.limpar();
        bib.pasta = dir / "lib";
        fs::create_directories(*bib.pasta);
        // Two built-in entries for the two paths a slot button can take: "f:grand" has no presets
        // and loads at once, "f:gm" has a preset list and opens the chooser.
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}},
                        {{"id", "gm"},
                         {"name", "General MIDI"},
                         {"cat", "Piano"},
                         {"presets", {{{"banco", 0}, {"programa", 0}, {"nome", "Piano 1"}}}}}};
        // Must follow the change of folder: the imports are read from the new, still empty one.
        bib.recarregarImportados();
        estado.definirBiblioteca(&bib);
        auto s = std::make_unique<apoio::SeletorArquivosFalso>();
        // The registry takes ownership in the next step. This plain pointer is kept so that tests
        // can set the fake's answers and read what it was asked.
        seletor = s.get();
        nucleo::Servicos::i().registrar(std::move(s));
        auto *l = new QVBoxLayout(&janela);
        l->setContentsMargins(0, 0, 0, 0);
        pagina = new biblioteca_tela::BibliotecaTela;
        l->addWidget(pagina);
        janela.resize(1000, 900);
        janela.show();
        assentar();
    }
    ~PaginaBiblioteca() override {
        // The page goes first, while the library, the state and the engine it works with are still
        // whole.
        delete pagina.data();
        bib.limpar();
        bib.catalogo.clear();
        bib.importados.clear();
        bib.pasta.reset();
        nucleo::importador::config() = original;
    }

    static void assentar() { apoio::assentar(); }
    // Until the layouts have given the list the height its rows need and a turn of the event loop moved it
    // no more: a busy machine takes more turns, and a scroll bar coming or going changes the list's width.
    void assentarLista() {
        QRect antes;
        EXPECT_TRUE(apoio::rodarAte(
            [&] {
                const auto &l = pagina->lista();
                const QRect agora(l.mapTo(&janela, QPoint()), l.size());
                // The list is settled when its height is the one its width asks for and its box is
                // the same as at the last try. The box starts null, so at least two tries are
                // needed, and a layout still about to move it is not taken for finished.
                const bool assentada = l.height() == l.heightForWidth(l.width()) && agora == antes;
                antes = agora;
                return assentada;
            },
            20000));
    }

    // Finds a visible button by its exact label, or nullptr. Hidden ones are passed over, since a
    // section that is closed may still hold its buttons.
    controles::Botao *botao(const QString &rotulo) const {
        for (controles::Botao *b : pagina->findChildren<controles::Botao *>())
            if (b->rotulo() == rotulo && b->isVisible()) return b;
        return nullptr;
    }
    void tocar(const QString &rotulo) {
        controles::Botao *b = botao(rotulo);
        // A failed ASSERT here leaves only this helper, and the test goes on. The null button is
        // still never tapped.
        ASSERT_TRUE(b) << rotulo.toStdString();
        apoio::tocar(*b);
    }
    // The index of the row with this name, or -1.
    int linha(const std::string &id) const {
        const auto &itens = pagina->lista().itens();
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (itens[i].item().id == id) return int(i);
        return -1;
    }
    void tocarNaLista(int linha, ItemLista::Acao acao) {
        const QRect c = pagina->lista().caixaDoBotao(std::size_t(linha), acao);
        // A row without that button, such as a built-in without APAGAR, gives a null box. Tapping
        // its centre would hit some other place in the list.
        ASSERT_FALSE(c.isNull());
        apoio::tocar(pagina->lista(), QRectF(c).center());
    }
    // The notices shown until n of them were seen, in order; an error's begins with "! ".
    std::vector<std::string> avisos(std::size_t n, int limiteMs = 10000) {
        // Each label is marked with the property "lido" once read, so a later call returns only
        // newer notices. It stops at n or at the time limit and returns what it has. A test that
        // expects silence asks for one with a short limit, such as 300 ms, and checks that the
        // result is empty.
        std::vector<std::string> vistos;
        apoio::rodarAte(
            [&] {
                for (QLabel *l : janela.findChildren<QLabel *>(QStringLiteral("aviso")))
                    if (!l->property("lido").toBool()) {
                        l->setProperty("lido", true);
                        const bool erro = l->styleSheet().contains(QStringLiteral("#93000a"));
                        vistos.push_back((erro ? "! " : "") + l->text().toStdString());
                    }
                return vistos.size() >= n;
            },
            limiteMs);
        return vistos;
    }
    // Every notice of a window not gone yet: the one on screen, then those waiting.
    static std::vector<std::string> pedidos(QWidget &w) {
        // Unlike avisos(), this does not wait and marks nothing. It also reads the queue, so a
        // whole burst can be compared in order while the fake clock stands still.
        std::vector<std::string> r;
        const auto texto = [](const QString &t, bool erro) { return (erro ? "! " : "") + t.toStdString(); };
        for (QLabel *l : w.findChildren<QLabel *>(QStringLiteral("aviso")))
            r.push_back(texto(l->text(), l->styleSheet().contains(QStringLiteral("#93000a"))));
        for (const auto &[t, erro] : controles::avisosNaFila(&w)) r.push_back(texto(t, erro));
        return r;
    }
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(&janela);
        // The last one opened, which is the one on top, or nullptr when none is open.
        return m.empty() ? nullptr : m.back();
    }
    static Json meta(const std::string &id, const std::string &nome, const std::string &tipo = "regioes") {
        return {{"id", id}, {"nome", nome}, {"tipo", tipo}, {"regioes", Json::array()}, {"arquivos", Json::object()}};
    }
    // Turns an instrument's name into its "u:" reference. Ids are made during the import, so a
    // test can only find them by name. An empty string means no import has that name.
    std::string idDe(const std::string &nome) const {
        for (const Json &m : bib.importados)
            if (m.value("nome", "") == nome) return "u:" + m["id"].get<std::string>();
        return {};
    }
    // The page in a window of its own, whose notices are its own.
    void mostrarEm(QWidget &outra) {
        // Adding the page to another layout also gives it another parent. The caller must move it
        // back to janela before outra is destroyed, or the page would be destroyed with it.
        auto *l = new QVBoxLayout(&outra);
        l->addWidget(pagina);
        outra.resize(1000, 900);
        outra.show();
    }
    bool esperarLivre(int limiteMs = 20000) {
        // ocupado() is an optional text: empty means that no job runs, so this waits for the end,
        // whether the job succeeded or failed.
        return apoio::rodarAte([&] { return !pagina->ocupado(); }, limiteMs);
    }
};

// The runner over jobs the test holds: one job at a time, its progress in the
// busy line, its result as notices and the sample slot, failures as "Falha:".
TEST_F(PaginaBiblioteca, CorredorDeTrabalhos) {
    struct Caso {
        const char *nome;
        std::vector<std::string> progresso;
        std::optional<ResultadoImport> resultado;  // none: the job fails later
        bool falhaJa = false;
        std::vector<std::string> avisos;
        std::string slot1;
        bool sampleOn;
    };
    // Warnings beside an instrument are plain notices after the summary. With nothing imported, a
    // heading comes first and every warning is an error. Of several instruments, only the first
    // goes into the slot: Fonte A with its first preset 1:7 gives "u:s1#1:7", although its 0:0 and
    // Fonte B follow.
    const std::vector<Caso> casos = {
        {"progresso",
         {"lendo 1/2", "lendo 2/2"},
         ResultadoImport{{meta("p1", "Piano Um")}, {}},
         false,
         {"1 instrumento(s) importado(s): Piano Um"},
         "u:p1",
         true},
        {"só avisos",
         {},
         ResultadoImport{{}, {"a.txt: nada reconhecido", "b.bin: formato desconhecido"}},
         false,
         {"! Nenhum instrumento importado.", "! a.txt: nada reconhecido", "! b.bin: formato desconhecido"},
         "",
         false},
        {"duas soundfonts",
         {},
         ResultadoImport{
             {{{"id", "s1"},
               {"nome", "Fonte A"},
               {"tipo", "sf2"},
               {"presets", {{{"banco", 1}, {"programa", 7}}, {{"banco", 0}, {"programa", 0}}}}},
              {{"id", "s2"}, {"nome", "Fonte B"}, {"tipo", "sf2"}, {"presets", {{{"banco", 0}, {"programa", 0}}}}}},
             {"aviso de amostra"}},
         false,
         {"2 instrumento(s) importado(s): Fonte A, Fonte B", "aviso de amostra"},
         "u:s1#1:7",
         true},
        {"falha depois", {"baixando…"}, std::nullopt, false, {"! Falha: HTTP 404"}, "", false},
        {"falha já", {}, std::nullopt, true, {"! Falha: sem rede"}, "", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A window of its own for each case: its notices are this case's alone.
        QWidget janelaCaso;
        mostrarEm(janelaCaso);
        // Both are reset, so that a failed case which leaves the slot alone is not passed or
        // failed by what the case before it loaded.
        estado.definirInstrumento(nucleo::slotSample, "");
        estado.set("sample.on", 0);
        // The job ends only when the test fulfils or fails this promise, so the busy state can be
        // examined for as long as needed.
        nucleo::Promessa<ResultadoImport> promessa;
        Progresso progresso;
        int chamadas = 0;
        pagina->rodar([&](Progresso p) -> nucleo::Tarefa<ResultadoImport> {
            ++chamadas;
            // Thrown before any task exists. The page must catch this as it does a failure of the
            // task itself, with the same "Falha:" notice and the busy line gone again.
            if (c.falhaJa) throw std::runtime_error("sem rede");
            progresso = std::move(p);
            return promessa.tarefa();
        });
        if (!c.falhaJa) {
            EXPECT_EQ(pagina->ocupado(), QStringLiteral("preparando…"));
            EXPECT_TRUE(pagina->linhaOcupada().isVisible());
            // While a job runs the button has no action at all, so a tap on it cannot start a
            // second one.
            EXPECT_FALSE(botao(QStringLiteral("IMPORTAR ARQUIVOS"))->temAcao());
            // A second request while this one runs is dropped: not called, the busy text stays.
            int outra = 0;
            pagina->rodar([&](Progresso) -> nucleo::Tarefa<ResultadoImport> {
                ++outra;
                return nucleo::Promessa<ResultadoImport>().tarefa();
            });
            EXPECT_EQ(outra, 0);
            for (const std::string &t : c.progresso) progresso(t);
            if (!c.progresso.empty()) {
                EXPECT_EQ(*pagina->ocupado(), QString::fromStdString(c.progresso.back()));
                // The busy line shows the text in capitals, while ocupado() keeps it as the job
                // sent it.
                EXPECT_EQ(pagina->linhaOcupada().texto(), QString::fromStdString(c.progresso.back()).toUpper());
            }
            if (c.resultado)
                promessa.cumprir(*c.resultado);
            else
                promessa.falhar(std::make_exception_ptr(std::runtime_error("HTTP 404")));
        }
        EXPECT_EQ(chamadas, 1);
        EXPECT_TRUE(esperarLivre());
        EXPECT_FALSE(pagina->linhaOcupada().isVisible());
        EXPECT_TRUE(botao(QStringLiteral("IMPORTAR ARQUIVOS"))->temAcao());
        // The clock has not moved, so the first notice may still be on screen with the others
        // waiting. The lists must be equal, which also rules out extra notices.
        EXPECT_EQ(pedidos(janelaCaso), c.avisos);
        EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, c.slot1);
        EXPECT_EQ(estado.on("sample.on"), c.sampleOn);
        // Back into the fixture's window before janelaCaso ends with this turn of the loop and
        // destroys its children.
        janela.layout()->addWidget(pagina);
    }
}

// Every warning of an import runs its full time on the screens' clock. A new
// notice sends the one on screen away, so only the first of a burst is cut
// short: the summary comes first, or, with nothing imported, a heading.
TEST_F(PaginaBiblioteca, AvisosDaImportacaoFicamOTempoTodo) {
    struct Caso {
        const char *nome;
        ResultadoImport resultado;
        std::vector<std::string> avisos;  // each shown for its full time
        // The least time on screen in milliseconds of the fake clock: 3000 for a plain notice,
        // 6000 for an error.
        std::int64_t tempo;
    };
    const std::vector<Caso> casos = {
        {"com instrumento",
         ResultadoImport{{meta("p1", "Piano Um")}, {"aviso um", "aviso dois"}},
         {"aviso um", "aviso dois"},
         3000},
        {"sem instrumento", ResultadoImport{{}, {"erro um", "erro dois"}}, {"! erro um", "! erro dois"}, 6000},
        {"um só erro", ResultadoImport{{}, {"erro só"}}, {"! erro só"}, 6000},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janelaCaso;
        mostrarEm(janelaCaso);
        nucleo::Promessa<ResultadoImport> promessa;
        pagina->rodar([&](Progresso) { return promessa.tarefa(); });
        promessa.cumprir(c.resultado);
        EXPECT_TRUE(esperarLivre());
        // When each notice came on screen and when it was sent away, on the screens' clock.
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> vistos;
        const auto avisosNaTela = [&] { return janelaCaso.findChildren<QLabel *>(QStringLiteral("aviso")); };
        const auto observar = [&] {
            for (QLabel *a : avisosNaTela()) {
                const bool erro = a->styleSheet().contains(QStringLiteral("#93000a"));
                // try_emplace keeps the first time when the notice is already known, so looking
                // again does not shorten its measured stay.
                auto it = vistos.try_emplace((erro ? "! " : "") + a->text().toStdString(), relogio.agoraMs(), -1).first;
                // A graphics effect on the label means that its fade has begun, which is taken as
                // the moment it was sent away.
                if (a->graphicsEffect() && it->second.second < 0) it->second.second = relogio.agoraMs();
            }
        };
        // Runs until no notice is on screen or waiting. The bound of 400 steps of 100 ms is 40 s
        // on the fake clock, so a queue that never empties ends in a failure and not in an endless
        // loop.
        for (int passo = 0; passo < 400 && !(avisosNaTela().isEmpty() && controles::avisosEsperando(&janelaCaso) == 0);
             ++passo) {
            observar();
            // Looked at on both sides of the step: before it to catch a notice that has just come,
            // after it to catch one that this step sent away. Looking once would record one of the
            // two times 100 ms late.
            relogio.avancar(100);
            observar();
            // The one sent away fades on its own time; the next one follows.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto avisos = avisosNaTela();
                    return std::none_of(avisos.begin(), avisos.end(), [](QLabel *a) { return a->graphicsEffect(); });
                },
                2000));
        }
        for (const std::string &a : c.avisos) {
            ASSERT_TRUE(vistos.count(a)) << a;
            EXPECT_GE(vistos[a].second - vistos[a].first, c.tempo) << a;
        }
        janela.layout()->addWidget(pagina);
    }
}

// The page goes while a job runs: the job ends in the background, with no
// notice and no slot change.
TEST_F(PaginaBiblioteca, PaginaFechadaNoMeioDoTrabalho) {
    nucleo::Promessa<ResultadoImport> promessa;
    Progresso progresso;
    // The task is kept, since after the deletion there is no page left to ask whether the job has
    // ended.
    const auto tarefa = pagina->rodar([&](Progresso p) {
        progresso = std::move(p);
        return promessa.tarefa();
    });
    delete pagina.data();
    // The progress callback outlives the page. Calling it now must do nothing to the page that is
    // gone.
    progresso("baixando 1/2");
    promessa.cumprir(ResultadoImport{{meta("x", "X")}, {"aviso"}});
    // The rest of the job must run before the checks, or the absence of a notice would prove
    // nothing.
    apoio::esperar(tarefa);
    apoio::assentar();
    EXPECT_TRUE(janela.findChildren<QLabel *>(QStringLiteral("aviso")).isEmpty());
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, "");
    EXPECT_FALSE(estado.on("sample.on"));
}

TEST_F(PaginaBiblioteca, ListaBotoesECategorias) {
    fs::create_directories(*bib.pasta / "imp1");
    nucleo::Json m = meta("imp1", "<b>Meu Piano</b>");
    m["cat"] = "Piano";
    m["colecao"] = "Coleção";
    m["detalhe"] = "3 zonas";
    m["licenca"] = "CC0";
    m["bytes"] = 2'500'000;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the library reads it.
    std::ofstream(*bib.pasta / "imp1" / "meta.json") << m.dump();
    bib.recarregarImportados();
    estado.definirInstrumento(nucleo::slotPiano, "f:gm#0:0");
    assentar();

    ASSERT_EQ(pagina->lista().itens().size(), 3u);
    EXPECT_EQ(pagina->tituloLista().texto(), QStringLiteral("INSTRUMENTOS (3)"));
    // A heading before the first entry and wherever the category changes.
    QStringList categorias;
    // Compares only with the last heading taken, so a category that comes back after another one
    // gets a second heading, as the list itself must do.
    for (const auto &i : bib.lista())
        if (categorias.isEmpty() || categorias.back() != QString::fromStdString(i.categoria).toUpper())
            categorias << QString::fromStdString(i.categoria).toUpper();
    EXPECT_EQ(pagina->lista().cabecalhos(), categorias);
    EXPECT_GE(categorias.size(), 1);
    const int gm = linha("f:gm"), grand = linha("f:grand"), meu = linha("u:imp1");
    // Labels are read from the row's current buttons at each call, because loading a slot changes
    // them.
    const auto rotulos = [&](int i) {
        QStringList r;
        for (const auto &b : pagina->lista().itens()[std::size_t(i)].botoes()) r << b.rotulo;
        return r;
    };
    // A SoundFont whose preset is in slot 0 shows it, whichever preset; built-ins have no APAGAR.
    EXPECT_EQ(rotulos(gm), (QStringList{"● NO SLOT PIANO", "→ SLOT SAMPLE"}));
    EXPECT_EQ(rotulos(grand), (QStringList{"→ SLOT PIANO", "→ SLOT SAMPLE"}));
    EXPECT_EQ(rotulos(meu), (QStringList{"→ SLOT PIANO", "→ SLOT SAMPLE", "APAGAR"}));
    const ItemLista &linhaMeu = pagina->lista().itens()[std::size_t(meu)];
    EXPECT_EQ(linhaMeu.nome(), QStringLiteral("<B>MEU PIANO</B>"));             // data, never markup
    EXPECT_EQ(linhaMeu.detalhe(), QStringLiteral("Coleção · 3 zonas · 3 MB"));  // 2.5 MB: halves round up
    EXPECT_EQ(linhaMeu.autoria(), QStringLiteral("CC0"));
    EXPECT_EQ(pagina->lista().itens()[std::size_t(gm)].detalhe().contains(QStringLiteral("1 timbres")), true);

    // Colours: the lit piano button in the piano colour, the others unlit.
    assentarLista();
    QImage img = apoio::imagemDe(pagina->lista());
    // Two pixels in from the left edge, at half height, lies on the button's background and left
    // of its label. It reads img as it is at the time, so img must be taken again after a change.
    const auto fundoDe = [&](int i, ItemLista::Acao a) {
        const QRect c = pagina->lista().caixaDoBotao(std::size_t(i), a);
        return img.pixel(c.left() + 2, c.center().y());
    };
    EXPECT_EQ(fundoDe(gm, ItemLista::Acao::slotPiano), tema::vermelho);
    EXPECT_EQ(fundoDe(gm, ItemLista::Acao::slotSample), tema::corpo);
    EXPECT_EQ(fundoDe(meu, ItemLista::Acao::apagar), tema::corpo);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_lista")).isEmpty());

    // A single instrument loads at once, also into the slot that holds it.
    tocarNaLista(grand, ItemLista::Acao::slotSample);
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, "f:grand");
    assentar();
    // The row is looked up again by its id. The slot change rebuilds the list, and an index from
    // before is not relied on.
    EXPECT_EQ(rotulos(linha("f:grand")), (QStringList{"→ SLOT PIANO", "● NO SLOT SAMPLE"}));
    assentarLista();
    img = apoio::imagemDe(pagina->lista());
    // A lit sample button takes the colour of the sample layer. The picture was taken anew after
    // the list had settled, since the old one shows the button unlit.
    EXPECT_EQ(fundoDe(linha("f:grand"), ItemLista::Acao::slotSample), tema::motores[nucleo::camadaSample].cor);

    // A SoundFont opens the chooser on its presets in a sheet; choosing leaves it open.
    tocarNaLista(linha("f:gm"), ItemLista::Acao::slotSample);
    assentar();
    ui::Modal *folha = aberto();
    ASSERT_TRUE(folha);
    auto *escolha = folha->findChild<seletor_instrumento::ListaInstrumentos *>();
    ASSERT_TRUE(escolha);
    // The sheet's list may take at most 80 percent of the window: 900 px high gives 720, with one
    // more allowed for rounding.
    EXPECT_LE(escolha->height(), int(janela.height() * 0.8) + 1);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_folha_timbres")).isEmpty());
    folha->fechar(ui::Modal::cancelado);
    assentar();
    EXPECT_FALSE(aberto());
}

// Rebuilds follow the library once per turn of the event loop, and a hidden page waits until shown.
TEST_F(PaginaBiblioteca, ReconstroiUmaVezPorVolta) {
    // Counts are compared with this start, since the page has already been built at least once.
    // Thirty signals in one turn add one rebuild. Hidden, thirty more and a slot change add none.
    // Showing the page adds one, so two in all.
    const int antes = pagina->refeitas();
    for (int i = 0; i < 30; ++i) emit bib.mudou();
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    pagina->hide();
    for (int i = 0; i < 30; ++i) emit bib.mudou();
    // Changed while the page is hidden. The label checked at the end shows that the late rebuild
    // reads the current state and not the one from when it was hidden.
    estado.definirInstrumento(nucleo::slotPiano, "f:grand");
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    pagina->show();
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 2);
    EXPECT_EQ(pagina->lista().itens()[std::size_t(linha("f:grand"))].botoes()[0].rotulo,
              QStringLiteral("● NO SLOT PIANO"));
}

TEST_F(PaginaBiblioteca, ApagarComConfirmacao) {
    for (const char *id : {"imp1", "imp2"}) {
        fs::create_directories(*bib.pasta / id / "f");
        std::ofstream(*bib.pasta / id / "f" / "a.wav") << "1000";
        Json m = meta(id, std::string("Piano ") + id);
        // The size in the dialog comes from this figure and not from the disk: 1,200,000 bytes
        // reads "1 MB", though the sample file holds four bytes.
        m["bytes"] = 1'200'000;
        std::ofstream(*bib.pasta / id / "meta.json") << m.dump();
    }
    // imp2's folder is a link to a folder outside the library.
    fs::create_directories(dir / "fora");
    std::ofstream(dir / "fora" / "meta.json") << meta("imp2", "Piano imp2").dump();
    // The real folder has to go first, since a link cannot be made where something already exists.
    fs::remove_all(*bib.pasta / "imp2");
    fs::create_directory_symlink(dir / "fora", *bib.pasta / "imp2");
    bib.recarregarImportados();
    estado.definirInstrumento(nucleo::slotSample, "u:imp1");
    // Loading the slot runs in the background. It is left to finish, so that what follows shows
    // the deletion alone.
    apoio::rodarAte([&] { return !estado.slot(nucleo::slotSample).valor().carregando; }, 20000);
    assentar();
    ASSERT_GE(linha("u:imp1"), 0);

    tocarNaLista(linha("u:imp1"), ItemLista::Acao::apagar);
    assentar();
    ui::Modal *m = aberto();
    ASSERT_TRUE(m);
    QStringList textos;
    // The dialog draws some texts in QLabel and some in TextoLinha, so both kinds are gathered
    // before looking for the question and the explanation.
    for (QLabel *l : m->findChildren<QLabel *>()) textos << l->text();
    for (controles::TextoLinha *l : m->findChildren<controles::TextoLinha *>()) textos << l->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("Apagar \"Piano imp1\"?")));
    EXPECT_TRUE(
        textos.contains(QStringLiteral("Remove o instrumento importado e os samples dele deste aparelho (1 MB).")));
    QStringList botoes;
    for (auto *b : m->findChildren<controles::BotaoTexto *>()) botoes << b->rotulo();
    EXPECT_EQ(botoes, (QStringList{"Cancelar", "Apagar"}));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_apagar")).isEmpty());

    // Cancelar, and closing without a button, keep it.
    for (bool fechar : {false, true}) {
        // The first turn uses the dialog already opened above. The second has to open it again,
        // since the first has closed it.
        if (!aberto()) tocarNaLista(linha("u:imp1"), ItemLista::Acao::apagar);
        assentar();
        ASSERT_TRUE(aberto());
        if (fechar) {
            aberto()->fechar(ui::Modal::cancelado);
        } else {
            for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
                if (b->rotulo() == QStringLiteral("Cancelar")) apoio::tocar(*b);
        }
        assentar();
        EXPECT_FALSE(aberto());
        EXPECT_TRUE(fs::exists(*bib.pasta / "imp1"));
        EXPECT_GE(linha("u:imp1"), 0);
    }

    // Apagar deletes it; the slot keeps showing it; the row goes with the library's reload.
    tocarNaLista(linha("u:imp1"), ItemLista::Acao::apagar);
    assentar();
    for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
        if (b->rotulo() == QStringLiteral("Apagar")) apoio::tocar(*b);
    // The deletion and the reload after it end later, so the row is waited for. By then the folder
    // must be gone too.
    EXPECT_TRUE(apoio::rodarAte([&] { return linha("u:imp1") < 0; }, 20000));
    EXPECT_FALSE(fs::exists(*bib.pasta / "imp1"));
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, "u:imp1");

    // A link leading out of the library is refused with a notice, and what it leads to stays.
    ASSERT_GE(linha("u:imp2"), 0);
    tocarNaLista(linha("u:imp2"), ItemLista::Acao::apagar);
    assentar();
    for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
        if (b->rotulo() == QStringLiteral("Apagar")) apoio::tocar(*b);
    const auto vistos = avisos(1);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(vistos[0].starts_with("! Falha: ")) << vistos[0];
    // The description behind the link is still there: the refusal came before anything was removed
    // through it.
    EXPECT_TRUE(fs::exists(dir / "fora" / "meta.json"));
}

// An import whose description broke is shown with what is wrong, offered
// only for deleting, and goes when deleted.
TEST_F(PaginaBiblioteca, ImportDanificadoSoPodeSerApagado) {
    fs::create_directories(*bib.pasta / "quebrado" / "f");
    // The closing brace is missing, so this is not valid JSON. The import can then be known only
    // by its folder's name, which gives both the id "u:quebrado" and the title QUEBRADO, while the
    // name inside is not used.
    std::ofstream(*bib.pasta / "quebrado" / "meta.json") << "{\"nome\": \"Meu Piano\"";
    bib.recarregarImportados();
    assentar();
    const int i = linha("u:quebrado");
    ASSERT_GE(i, 0);
    const ItemLista &l = pagina->lista().itens()[std::size_t(i)];
    EXPECT_EQ(l.nome(), QStringLiteral("QUEBRADO"));
    EXPECT_EQ(l.detalhe(), QStringLiteral("importação danificada: não é JSON válido"));
    QStringList rotulos;
    for (const auto &b : l.botoes()) rotulos << b.rotulo;
    // No slot buttons: there is nothing that could be loaded. Deleting is the one way to be rid of
    // the row, and it works without a readable description.
    EXPECT_EQ(rotulos, QStringList{QStringLiteral("APAGAR")});
    assentarLista();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_danificado")).isEmpty());

    tocarNaLista(i, ItemLista::Acao::apagar);
    assentar();
    ASSERT_TRUE(aberto());
    for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
        if (b->rotulo() == QStringLiteral("Apagar")) apoio::tocar(*b);
    EXPECT_TRUE(apoio::rodarAte([&] { return linha("u:quebrado") < 0; }, 20000));
    EXPECT_FALSE(fs::exists(*bib.pasta / "quebrado"));
}

TEST_F(PaginaBiblioteca, AcordeDeTesteNoCanal16) {
    const auto &midi = estado.midi();
    // presas has one entry per key, zero when it is up and its velocity when held, so counting the
    // entries that are not zero gives the notes sounding.
    const auto presas = [&] { return std::count_if(midi.presas.begin(), midi.presas.end(), [](auto v) { return v; }); };
    tocar(QStringLiteral("TESTAR SOM"));
    // Moving the clock by nothing runs what is already due, here the first note of the chord.
    relogio.avancar(0);
    EXPECT_EQ(presas(), 1);
    EXPECT_EQ(midi.presas[48], 96);
    ASSERT_FALSE(midi.linhasMonitor.empty());
    EXPECT_TRUE(midi.linhasMonitor.back().ends_with("ch 16")) << midi.linhasMonitor.back();
    // The notes come one by one. At 139 ms there is still only the first and at 560 ms all five
    // sound, which fits a gap of 140 ms: 0, 140, 280, 420 and 560.
    relogio.avancar(139);
    EXPECT_EQ(presas(), 1);
    relogio.avancar(560 - 139);
    EXPECT_EQ(presas(), 5);
    // The page goes; the chord runs out all the same, one note after another.
    delete pagina.data();
    relogio.avancar(1620 - 560);
    EXPECT_EQ(presas(), 2);
    // The notes end in the order they began. At 1620 ms keys 48, 60 and 64 are up and two are
    // still held, and 120 ms later none is. The releases are not tied to the page, so no note
    // hangs when it is closed.
    EXPECT_EQ(midi.presas[48] + midi.presas[60] + midi.presas[64], 0);
    relogio.avancar(120);
    EXPECT_EQ(presas(), 0);
}

}  // namespace

namespace {

// Real imports through the page: addresses and repositories answered by a
// server on 127.0.0.1, files and folders through the dialogs' fake.
class ImportacaoPelaPagina : public PaginaBiblioteca {
protected:
    // Declared before base, which is made from its address. Each test registers its own answers,
    // and a path without one gives HTTP 404.
    apoio::ServidorHttp servidor;
    std::string base = servidor.url(QString()).toString().toStdString();

    ImportacaoPelaPagina() {
        // The real download service, so the whole way over HTTP is exercised. Only the addresses
        // are changed below, to this server, and the base fixture's destructor puts the settings
        // back.
        nucleo::Servicos::i().registrar(plataforma::downloadsHttp());
        auto &c = nucleo::importador::config();
        c.apiCodigo = base + "/api";
        c.rawCodigo = base + "/raw";
        c.espelhoMuseScore = base;
        c.prazoMs = 10000;
    }

    void digitarEndereco(const QString &texto) {
        // The field keeps its text after a job, so it is emptied first. The new text is then typed
        // key by key, as a user would enter it.
        pagina->campoEndereco().clear();
        QTest::keyClicks(&pagina->campoEndereco(), texto);
    }
    // The busy line's texts, in order, until the job ends.
    QStringList textosAteLivre() {
        QStringList vistos;
        apoio::rodarAte(
            [&] {
                const QString t = pagina->linhaOcupada().texto();
                // Keeps a text only when it differs from the last one kept. It looks once per try,
                // so a text that comes and goes between two tries is missed, and tests that expect
                // a certain one slow the server down.
                if (pagina->ocupado() && (vistos.isEmpty() || vistos.back() != t)) vistos << t;
                return !pagina->ocupado();
            },
            20000);
        return vistos;
    }
};

TEST_F(ImportacaoPelaPagina, BaixarUrlEEnderecosRecusados) {
    auto sf = teste::fonteSimples({});
    // A SoundFont named "Untitled" tells nothing, so the instrument is named after the file in the
    // address, with %20 read as a space: "Meu Piano".
    sf.nome = "Untitled";
    sf.presets[0].programa = 5;
    // Slow enough for a picture of the busy line.
    apoio::RespostaHttp lenta = corpo(qbytes(sf.bytes()));
    lenta.pedaco = 64;
    lenta.intervaloMs = 60;
    servidor.responder("/f/Meu%20Piano.sf2", lenta);
    tocar(QStringLiteral("BAIXAR DA INTERNET"));
    assentar();
    EXPECT_TRUE(pagina->secaoOnline().isVisible());
    EXPECT_TRUE(botao(QStringLiteral("FECHAR INTERNET"))->ativo());
    // One more than the eleven entries of bibliotecasOnline(). In the tests here the button at an
    // index starts the table's entry with the same index.
    EXPECT_EQ(pagina->botoesBaixar().size(), 12u);

    const QString endereco = QString::fromStdString("  " + base + "/f/Meu%20Piano.sf2 ");
    digitarEndereco(endereco);
    tocar(QStringLiteral("BAIXAR URL"));
    EXPECT_EQ(pagina->ocupado(), QStringLiteral("baixando…"));
    // Every download is blocked while one runs, and none is drawn as active.
    for (controles::Botao *b : pagina->botoesBaixar()) EXPECT_FALSE(b->temAcao() || b->ativo());
    relogio.avancar(controles::Botao::transicaoMs);  // the buttons end their transitions
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_baixando")).isEmpty());
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(avisos(1), std::vector<std::string>{"1 instrumento(s) importado(s): Meu Piano"});
    const std::string id = idDe("Meu Piano");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, id + "#0:5");
    EXPECT_TRUE(estado.on("sample.on"));
    EXPECT_EQ(pagina->campoEndereco().text(), endereco);  // kept after the job
    assentar();
    EXPECT_GE(linha(id), 0);

    // A missing file: the reason as an error notice.
    digitarEndereco(QString::fromStdString(base + "/f/nada.sf2"));
    tocar(QStringLiteral("BAIXAR URL"));
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(avisos(1), std::vector<std::string>{"! Falha: HTTP 404"});

    // Not http or https with a host: refused with a notice, or ignored; nothing is asked for.
    const std::size_t pedidos = servidor.pedidos().size();
    digitarEndereco(QString::fromStdString("httpx://127.0.0.1/x.sf2"));
    tocar(QStringLiteral("BAIXAR URL"));
    EXPECT_FALSE(pagina->ocupado());
    const auto recusado = avisos(1);
    ASSERT_EQ(recusado.size(), 1u);
    EXPECT_TRUE(recusado[0].starts_with("! ")) << recusado[0];
    for (const char *ignorado : {"ftp://127.0.0.1/x.sf2", ""}) {
        digitarEndereco(QString::fromLatin1(ignorado));
        tocar(QStringLiteral("BAIXAR URL"));
        EXPECT_FALSE(pagina->ocupado());
    }
    // An ignored address gives no notice either, so this waits a short while for one that must not
    // come.
    EXPECT_TRUE(avisos(1, 300).empty());
    EXPECT_EQ(servidor.pedidos().size(), pedidos);

    tocar(QStringLiteral("FECHAR INTERNET"));
    assentar();
    EXPECT_FALSE(pagina->secaoOnline().isVisible());
}

TEST_F(ImportacaoPelaPagina, BibliotecaOnlineDeUmRepositorioFalso) {
    const fs::path wav = dir / "c4.wav";
    apoio::escreverSeno(wav, 440, apoio::kWav, 480);
    apoio::RespostaHttp lenta = corpo(qbytes(apoio::lerArquivo(wav)));
    // Small pieces with pauses stretch the second sample's download, so the text with one of two
    // done stays up long enough to be seen.
    lenta.pedaco = 128;
    lenta.intervaloMs = 40;
    // The instrument file is read from the SFZ branch, but its samples from master, as the table's
    // ramoSamples says. Answers under the wrong branch would not be found.
    servidor.responder("/raw/sgossner/VSCO-2-CE/SFZ/ViolinEnsSusVib.sfz",
                       corpo("<region> sample=Samples/a.wav key=60\n<region> sample=Samples/b.wav key=62\n"));
    // The first sample is answered at once and only the second slowly, which makes "1/2" the step
    // that lasts.
    servidor.responder("/raw/sgossner/VSCO-2-CE/master/Samples/a.wav", corpo(lenta.corpo));
    servidor.responder("/raw/sgossner/VSCO-2-CE/master/Samples/b.wav", lenta);
    // Refuses the listing of the other repository, which the entry at index 8 needs before it can
    // fetch anything.
    servidor.responder("/api/repos/sgossner/VCSL/git/trees/master", corpo("{}", 403));
    tocar(QStringLiteral("BAIXAR DA INTERNET"));
    assentar();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_online")).isEmpty());

    apoio::tocar(*pagina->botoesBaixar()[1]);
    const QStringList textos = textosAteLivre();
    EXPECT_TRUE(textos.contains(QStringLiteral("BAIXANDO 1/2"))) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(avisos(1), std::vector<std::string>{"1 instrumento(s) importado(s): Violinos — seção (VSCO-2 CE)"});
    const std::string id = idDe("Violinos — seção (VSCO-2 CE)");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, id);
    // The licence comes from the table's entry and is kept with the import, since the downloaded
    // instrument file names none.
    const auto item = bib.item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->licenca, "CC0 — Versilian Studios");

    // A listing refused for the hourly limit says so.
    apoio::tocar(*pagina->botoesBaixar()[8]);
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(avisos(1), std::vector<std::string>{
                             "! Falha: GitHub respondeu 403 (limite de 60 consultas por hora — tente mais tarde)"});
}

TEST_F(ImportacaoPelaPagina, ArquivosEPastaPeloSeletor) {
    // Taken before the cancelled dialogs, to show that they add nothing to the library.
    const std::size_t antes = bib.importados.size();
    // Cancelled dialogs do nothing.
    tocar(QStringLiteral("IMPORTAR ARQUIVOS"));
    tocar(QStringLiteral("IMPORTAR PASTA"));
    EXPECT_FALSE(pagina->ocupado());
    // The titles prove that both dialogs were opened. By default the fake chooses nothing, which
    // is the same as the user cancelling.
    EXPECT_EQ(seletor->titulos, (std::vector<std::string>{"Instrumentos ou samples (SFZ, SF2, ZIP, NCW, WAV…)",
                                                          "Pasta do instrumento (SFZ + samples, WAV/NCW)"}));
    // The open-file dialog shows what an import reads: all of it, then each kind.
    EXPECT_EQ(
        seletor->filtros,
        (std::vector<std::string>{
            "Instrumentos e samples (*.sf2 *.sf3 *.sfz *.dspreset *.dslibrary *.ncw *.wav *.wave *.flac *.ogg "
            "*.oga *.mp3 *.aif *.aiff *.aifc *.zip)",
            "SoundFont (*.sf2 *.sf3)", "SFZ (*.sfz)", "DecentSampler (*.dspreset *.dslibrary)", "Kontakt NCW (*.ncw)",
            "Áudio (*.wav *.wave *.flac *.ogg *.oga *.mp3 *.aif *.aiff *.aifc)", "ZIP (*.zip)"}));
    EXPECT_TRUE(avisos(1, 300).empty());
    EXPECT_EQ(bib.importados.size(), antes);

    // Files: the chosen SoundFont's first preset goes into the sample slot.
    fs::create_directories(dir / "in");
    apoio::gravarArquivo(dir / "in" / "Fonte.sf2", fonteDeTeste("Minha Fonte"));
    // The empty path stands for a choice without a usable file name. It is passed over without a
    // notice, so the one notice below is the summary.
    seletor->arquivos = {(dir / "in" / "Fonte.sf2").string(), ""};
    tocar(QStringLiteral("IMPORTAR ARQUIVOS"));
    ASSERT_TRUE(esperarLivre());
    ASSERT_EQ(avisos(1).size(), 1u);
    const std::string fonte = idDe("Minha Fonte");
    ASSERT_FALSE(fonte.empty());
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, fonte + "#0:5");
    // Its row tells how many sounds it holds, once.
    ASSERT_TRUE(apoio::rodarAte([&] { return linha(fonte) >= 0; }, 20000));
    EXPECT_EQ(pagina->lista().itens()[std::size_t(linha(fonte))].detalhe().count(QStringLiteral("timbres")), 1);

    // A folder of loose samples mapped by their names.
    apoio::escreverSeno(dir / "in" / "MeuPiano" / "Piano_C4.wav", 261.6, apoio::kWav, 480);
    apoio::escreverSeno(dir / "in" / "MeuPiano" / "Piano_E4.wav", 329.6, apoio::kWav, 480);
    seletor->pasta = (dir / "in" / "MeuPiano").string();
    tocar(QStringLiteral("IMPORTAR PASTA"));
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(avisos(1), std::vector<std::string>{"1 instrumento(s) importado(s): MeuPiano"});
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().ref, idDe("MeuPiano"));
    // The editor follows the slot its header asks for.
    tocar(QStringLiteral("SLOT SAMPLE"));
    // The editor shows the instrument only once its samples have been loaded, which goes on after
    // the import has ended.
    apoio::rodarAte([&] { return bib.carregado(idDe("MeuPiano")) != nullptr; }, 20000);
    relogio.avancar(controles::Botao::transicaoMs);  // the buttons end their transitions
    EXPECT_EQ(pagina->slotEditor(), 1);
    EXPECT_TRUE(botao(QStringLiteral("SLOT SAMPLE"))->ativo());
    EXPECT_EQ(pagina->editor().findChild<controles::TextoLinha *>(QStringLiteral("nome"))->texto(),
              QStringLiteral("MEUPIANO"));
    EXPECT_TRUE(pagina->ladoALado());
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("biblioteca_com_editor")).isEmpty());

    // A job that began while the dialog was open wins: the files are dropped.
    nucleo::Promessa<ResultadoImport> segura;
    // Runs while the dialog is open and starts another job. When the dialog then returns its
    // files, the page is busy and must drop them, not queue them or replace the running job.
    seletor->aoAbrir = [&] { pagina->rodar([&](Progresso) { return segura.tarefa(); }); };
    const std::size_t importados = bib.importados.size();
    tocar(QStringLiteral("IMPORTAR ARQUIVOS"));
    // The text "preparando…" belongs to the job begun inside the dialog. It stays until that
    // promise is fulfilled.
    EXPECT_TRUE(apoio::rodarAte([&] { return pagina->ocupado() == QStringLiteral("preparando…"); }));
    segura.cumprir(ResultadoImport{});
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(bib.importados.size(), importados);
    // The callback refers to segura, which ends with this test, while the fake lives on in the
    // registry.
    seletor->aoAbrir = nullptr;
}

// An archive with entries that climb out, and an SFZ naming a sample outside:
// nothing outside the library changes.
TEST_F(ImportacaoPelaPagina, ArquivoHostilNaoEscreveFora) {
    const fs::path wav = dir / "in" / "c4.wav";
    apoio::escreverSeno(wav, 440, apoio::kWav, 480);
    const auto som = apoio::lerArquivo(wav);
    // Three entries aim outside: one folder up, two folders up and an absolute path. The SFZ also
    // asks for a sample two folders up beside one that exists, so the archive still has something
    // that can be imported.
    apoio::gravarZip(dir / "in" / "pack.zip", {{"../fora.wav", som},
                                               {"../../fora2.wav", som},
                                               {"/tmp/absoluto.wav", som},
                                               {"p/inst.sfz", apoio::bytesDeTexto("<region> sample=../../x.wav key=60\n"
                                                                                  "<region> sample=ok.wav key=62\n")},
                                               {"p/ok.wav", som}});
    // Everything under the temporary folder except the library, where the import may write. The
    // archive itself is part of it and must stay as it is.
    const auto antes = arvore(dir, *bib.pasta);
    // Another program may have left a file of this name, so its presence is compared before and
    // after instead of being expected absent.
    const bool absolutoAntes = fs::exists("/tmp/absoluto.wav");
    seletor->arquivos = {(dir / "in" / "pack.zip").string()};
    tocar(QStringLiteral("IMPORTAR ARQUIVOS"));
    ASSERT_TRUE(esperarLivre());
    EXPECT_EQ(arvore(dir, *bib.pasta), antes);
    EXPECT_FALSE(fs::exists(dir.parent_path() / "fora2.wav"));
    EXPECT_EQ(fs::exists("/tmp/absoluto.wav"), absolutoAntes);
    // A link inside the library could lead later reads or writes outside it, so none may be left
    // by the import.
    for (const auto &e : fs::recursive_directory_iterator(*bib.pasta))
        EXPECT_FALSE(fs::is_symlink(e.path())) << e.path();
}

// The memory line stays shown; its figures follow the first ticks, then every tenth.
class MemoriaDaBiblioteca : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{1'000'000};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};
};

TEST_F(MemoriaDaBiblioteca, LinhaDeMemoria) {
    nucleo::Idioma::atual() = "pt";
    // The budget is a field of the process-wide library. It is saved here and put back at the end
    // for the tests that follow.
    const double orcamento = nucleo::Biblioteca::i().orcamentoRam;
    // The app's budget: the line reads the figure the slots read, in the same units.
    nucleo::Biblioteca::i().orcamentoRam = 2e9;
    // The unit is 1024 to the third power: 2e9 bytes is about 1.86, shown as 1.9 GB. The stage's
    // own memory text must read the same, so the two screens never disagree.
    EXPECT_NE(palco::memoria(0, 2e9, 0).texto.find("/ 1.9 GB"), std::string::npos);
    biblioteca_tela::BibliotecaTela pagina;
    pagina.resize(1000, 900);
    pagina.show();
    const auto linha = [](int mb) {
        return QStringLiteral(
                   "RAM de samples em uso: %1 MB de 1.9 GB (o app descarrega sozinho os instrumentos "
                   "menos usados).")
            .arg(mb);
    };
    // Before the engine starts the line is already there and reads 0 MB.
    EXPECT_EQ(pagina.memoria().texto(), linha(0));
    ASSERT_TRUE(motor.ligar());
    int mostrado = 0;
    for (int tick = 1; tick <= 31; ++tick) {
        apoio::falso.medidores[SE_METER_MEMORY] = float(tick) * 10.4f;
        relogio.avancar(50);
        const std::int64_t n = motor.ticks().valor();
        // The figure follows each of the first ten ticks, then each tenth. Tick 10 shows 104 MB,
        // ticks 11 to 19 keep it though the meter rises, and tick 20 shows 208. The run ends at 31
        // to see 312 held once more after tick 30.
        if (n <= 10 || n % 10 == 0) mostrado = int(std::lround(tick * 10.4));
        EXPECT_EQ(pagina.memoria().texto(), linha(mostrado)) << "tick " << n;
        EXPECT_TRUE(pagina.memoria().isVisible());
        // Visible is not enough: a line squeezed to no height by the layout would still count as
        // visible.
        EXPECT_GT(pagina.memoria().height(), 0);
    }
    nucleo::Biblioteca::i().orcamentoRam = orcamento;
}

}  // namespace

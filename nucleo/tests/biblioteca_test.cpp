#include "nucleo/biblioteca/biblioteca.h"

#include "apoio.h"
#include "audio_riff.h"
#include "falta_pacote.h"
#include "formatos/erro.h"
#include "formatos/sfz.h"
#include "motor_contado.h"
#include "nativo/motor_ffi.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/estado/presets.h"
#include "region_limits.h"
#include "render_harness.h"
#include "samples.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace nucleo {

namespace {

namespace fs = std::filesystem;
using apoio::MotorContado;
using formatos::Regiao;

const char *kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char *kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const char *kSf3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

// Loads of real fonts take seconds under the sanitizers on a busy machine.
template <class T>
T esperar(const Tarefa<T> &t) {
    EXPECT_TRUE(apoio::rodarAte([&] { return t.pronta(); }, 30000));
    return t.resultado();
}

// A file put into an instrument's folder as the importer leaves it there: a
// hard link where the file system allows one (no copy of a large font),
// else a copy.
void porNaPasta(const fs::path &arquivo, const fs::path &destino) {
    std::error_code ec;
    fs::create_hard_link(arquivo, destino, ec);
    if (ec) fs::copy_file(arquivo, destino);
}

// A library over a throwaway folder and an in-memory preferences store.
struct BibliotecaTeste : ::testing::Test {
    MotorContado motor;
    Biblioteca b;
    std::map<std::string, std::string> prefs;
    fs::path dir = fs::temp_directory_path() / ("orvalis_bib_" + std::to_string(::getpid()));
    int leiturasAsset = 0;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "lib");
        b.pasta = dir / "lib";
        b.lerPref = [this](const std::string &k) -> std::optional<std::string> {
            auto it = prefs.find(k);
            return it == prefs.end() ? std::nullopt : std::optional(it->second);
        };
        b.gravarPref = [this](const std::string &k, const std::string &v) { prefs[k] = v; };
        // Assets come through this reader, not from files beside the program.
        b.pastaAssets.reset();
        b.lerAsset = [this](const std::string &chave) -> Tarefa<std::vector<std::uint8_t>> {
            ++leiturasAsset;
            const std::string p = chave == "assets/sons/tim.sf2" ? kTim : (dir / chave).string();
            return noFundo([p] {
                std::ifstream f(p, std::ios::binary);
                if (!f) throw std::runtime_error("sem asset " + p);
                return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
            });
        };
    }
    void TearDown() override {
        b.esquecer("f:gm");
        for (auto &[k, i] : std::map(b.carregados)) b.esquecer(k);
        b.coletar();
        b.limpar();
        MotorContado::liberarTudo();
        fs::remove_all(dir);
    }

    void catalogo(const Json &j) {
        fs::create_directories(dir / "assets/sons");
        std::ofstream(dir / "assets/sons/catalogo.json") << j.dump();
        esperar(b.init());
    }
    // The catalogue's "gm" as the build makes it: a link to the system's
    // General MIDI font in the asset folder beside the program.
    void catalogoGmEmArquivo() {
        fs::create_directories(dir / "assets/sons");
        fs::create_symlink(kFluid, dir / "assets/sons/gm.sf2");
        b.pastaAssets = dir;
        catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "gm.sf2"}}}));
    }
    void importar(const std::string &id, Json meta, const char *fonte = nullptr) {
        fs::create_directories(dir / "lib" / id / "f");
        meta["id"] = id;
        std::ofstream(dir / "lib" / id / "meta.json") << meta.dump();
        if (fonte) porNaPasta(fonte, dir / "lib" / id / "font.sf2");
    }
    Instrumento carregar(const std::string &ref, std::set<std::string> emUso = {}) {
        return esperar(b.carregar(ref, std::move(emUso)));
    }
    std::string erroAo(const std::string &ref) {
        try {
            carregar(ref);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }
};

// Plays one note on the sample part; returns the rendered left channel.
std::vector<float> tocar(int handle, int nota, int quadros, int vel = 100) {
    se_param(400, 1);  // sample layer on
    se_slot(1, handle);
    se_test::render(256);
    se_note_on(3, nota, vel);
    auto l = se_test::channel(se_test::render(quadros), 0);
    se_note_off(3, nota);
    se_test::render(4800);
    se_slot(1, 0);
    se_test::render(256);
    return l;
}

TEST_F(BibliotecaTeste, FontesReaisTocamNaAlturaCertaEOsLoopsSeguram) {
    for (const char *fonte : {kFluid, kSf3})
        if (!fs::exists(fonte)) FALTA_PACOTE() << "sem " << fonte;
    importar("fl", {{"nome", "Fluid"}, {"tipo", "sf2"}}, kFluid);
    importar("ms", {{"nome", "MuseScore"}, {"tipo", "sf2"}}, kSf3);
    b.recarregarImportados();
    for (const char *ref : {"u:fl#0:0", "u:ms#0:48"}) {
        SCOPED_TRACE(ref);
        const auto inst = carregar(ref);
        ASSERT_GT(inst->handle, 0);
        // A4: 440 Hz stands far above its neighbours a semitone away.
        const auto la = tocar(inst->handle, 69, 24000);
        const double f = se_test::toneMagnitude(la, 440, 48000);
        EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 466.16, 48000));
        EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 415.3, 48000));
    }
    // A string ensemble held for four seconds still sounds at the end: its loop holds.
    const auto cordas = carregar("u:ms#0:48");
    const auto longa = tocar(cordas->handle, 60, 4 * 48000, 110);
    EXPECT_GT(se_test::rms(longa, longa.size() - 9600), 0.2 * se_test::rms(longa, 9600, 19200));
}

// Every region the library makes from the system's General MIDI fonts passes
// the engine's door bit for bit as it came: the door's ranges hold all that
// the readers write, so these instruments play exactly as they did before.
// Every preset of the small font, every fourth of the large one.
TEST_F(BibliotecaTeste, RegioesDasFontesReaisPassamIntactasPelaPorta) {
    struct Fonte {
        const char *id, *caminho;
        std::size_t passo;
    };
    const Fonte fontes[] = {{"tim", kTim, 1}, {"fl", kFluid, 4}};
    for (const Fonte &f : fontes) {
        if (!fs::exists(f.caminho)) FALTA_PACOTE() << "sem " << f.caminho;
        importar(f.id, {{"nome", f.id}, {"tipo", "sf2"}}, f.caminho);
    }
    b.recarregarImportados();
    std::size_t regioes = 0;
    for (const Fonte &f : fontes) {
        const auto presets = formatos::SoundFont::arquivo(f.caminho).presets();
        for (std::size_t i = 0; i < presets.size(); i += f.passo) {
            const std::string ref = "u:" + std::string(f.id) + "#" + std::to_string(presets[i].banco) + ":" +
                                    std::to_string(presets[i].programa);
            SCOPED_TRACE(ref);
            ASSERT_GT(carregar(ref)->handle, 0);
            for (const SeRegion &r : MotorContado::regioesCriadas()) {
                SeRegion depois = r;
                const se::SeSample *s = se::liveSample(r.sample);
                ASSERT_TRUE(s);
                se::limitRegion(depois, {s->frames, MotorContado::curvasCriadas()});
                const auto *a = reinterpret_cast<const std::int32_t *>(&r);
                const auto *d = reinterpret_cast<const std::int32_t *>(&depois);
                for (std::size_t campo = 0; campo < sizeof(SeRegion) / 4; ++campo)
                    ASSERT_EQ(a[campo], d[campo]) << "byte " << 4 * campo;
                ++regioes;
            }
            b.esquecer(ref);
            b.coletar();
        }
    }
    EXPECT_GT(regioes, 1000u);
}

TEST_F(BibliotecaTeste, CatalogoCompartilhaFonteECargas) {
    catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "tim.sf2"}, {"cat", "SoundFont"}},
                          {{"id", "sem_nome"}},
                          {{"id", "ruim"}, {"name", "R"}, {"format", "sf2"}, {"url", "nada.sf2"}}}));
    EXPECT_EQ(b.catalogo.size(), 2u);  // the entry without a name is skipped alone
    const int antes = MotorContado::decodificacoes();
    auto t1 = b.carregar("f:gm#0:0");
    auto t2 = b.carregar("f:gm#0:0");
    const auto a = esperar(t1), a2 = esperar(t2);
    EXPECT_EQ(a, a2);
    carregar("f:gm#0:89");
    EXPECT_EQ(leiturasAsset, 2);                       // catalogue + the font once
    EXPECT_EQ(MotorContado::decodificacoes(), antes);  // plain SF2: copied, not decoded
    EXPECT_EQ(MotorContado::instrumentosVivos(), 2);

    EXPECT_NE(erroAo("f:ruim"), "");
    // A font that could not be opened is tried again by the next load.
    fs::create_symlink(kTim, dir / "assets/sons/nada.sf2");
    EXPECT_EQ(erroAo("f:ruim"), "");
    EXPECT_EQ(erroAo("f:gm#x:1"), "referência de instrumento inválida: f:gm#x:1");
    EXPECT_EQ(erroAo("f:nada"), "instrumento embutido não encontrado: nada");
    EXPECT_EQ(erroAo("u:nada"), "instrumento importado não encontrado (foi apagado?)");
    EXPECT_EQ(b.nome("f:gm#0:0"), "GM");
    EXPECT_EQ(b.nome(""), "—");
}

// Bytes this process (or, with deThread, the calling thread) has read from
// files so far.
std::uint64_t bytesLidos(bool deThread = false) {
    std::ifstream io(deThread ? "/proc/thread-self/io" : "/proc/self/io");
    std::string chave;
    std::uint64_t valor = 0;
    while (io >> chave >> valor)
        if (chave == "rchar:") return valor;
    return 0;
}

// A catalogue font that is a file in the asset folder (here a link to the
// system's General MIDI font, as the build makes it) is opened for random
// access: the asset reader never sees it, a preset reads a small part of the
// file, and forgetting the font while a load still reads it spoils nothing.
TEST_F(BibliotecaTeste, FonteDoCatalogoEmArquivoLeSoOPreset) {
    if (!fs::exists(kFluid)) FALTA_PACOTE() << "sem FluidR3_GM.sf2";
    catalogoGmEmArquivo();
    const auto antes = bytesLidos();
    const auto piano = carregar("f:gm#0:0");
    const auto lidos = bytesLidos() - antes;
    EXPECT_EQ(leiturasAsset, 1);  // the catalogue only
    EXPECT_LT(lidos, fs::file_size(kFluid) / 10);
    ASSERT_GT(piano->handle, 0);
    const auto la = tocar(piano->handle, 69, 12000);
    EXPECT_GT(se_test::toneMagnitude(la, 440, 48000), 4 * se_test::toneMagnitude(la, 466.16, 48000));

    // Forgotten between two batches of samples: the load keeps its font open
    // and finishes whole.
    b.esquecer("f:gm");
    bool esquecida = false;
    auto t = b.carregar("f:gm#0:0", {}, [&](double fracao, const std::string &) {
        if (fracao == 0 || esquecida) return;
        esquecida = true;
        b.esquecer("f:gm");
    });
    const auto denovo = esperar(t);
    EXPECT_TRUE(esquecida);
    EXPECT_EQ(denovo->regioes.size(), piano->regioes.size());
    EXPECT_EQ(denovo->bytes, piano->bytes);
    EXPECT_EQ(leiturasAsset, 1);
}

// The pad's timbre as the pad loads it at every start (an instance of its
// own, then looped for a drone): the engine holds each sample its regions
// play once, at the length the font gives it, and nothing more (no other
// preset's samples, no copies from the loop repairs); handed back, it all goes.
TEST_F(BibliotecaTeste, TimbreDoPadOcupaSoOsSamplesDasSuasRegioes) {
    if (!fs::exists(kFluid)) FALTA_PACOTE() << "sem FluidR3_GM.sf2";
    catalogoGmEmArquivo();

    const formatos::SoundFont sf = formatos::SoundFont::arquivo(kFluid);
    std::set<std::size_t> usados;
    for (const Regiao &r : sf.regioes(*sf.achar(0, 89))) usados.insert(std::stoul(r.sample.substr(3)));
    std::int64_t precisa = 0;
    for (std::size_t i : usados) precisa += 2 * std::int64_t(sf.samples()[i].termino - sf.samples()[i].inicio);
    ASSERT_GT(precisa, 0);

    const std::int64_t antes = se_mem_bytes();
    const auto timbre = esperar(b.carregarAvulso("f:gm#0:89"));
    b.garantirLoop(timbre);
    EXPECT_TRUE(timbre->autoLoop);
    EXPECT_EQ(se_mem_bytes() - antes, precisa);
    EXPECT_EQ(timbre->bytes, precisa);

    b.descartar(timbre);
    b.coletar();
    EXPECT_EQ(se_mem_bytes(), antes);
}

// CPU time the calling thread has used, in ms.
double cpuDaThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Five presets of a large font loading at once, as the slots do at start-up:
// the samples are read and the presets converted on workers, so the UI
// thread reads next to nothing and its event loop keeps turning (notes are
// handled there). A timer measures each turn by the UI thread's own CPU time
// between two ticks: a busy machine that delays the thread does not count,
// work done on it does.
TEST_F(BibliotecaTeste, FonteGrandeCarregaSemPararAThreadDaUi) {
    if (!fs::exists(kFluid)) FALTA_PACOTE() << "sem FluidR3_GM.sf2";
    importar("fl", {{"nome", "Fluid"}, {"tipo", "sf2"}}, kFluid);
    b.recarregarImportados();
    QElapsedTimer relogio;
    qint64 ultimo = 0, maiorPausa = 0;
    double cpuUltimo = cpuDaThreadMs(), maiorTurno = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        const double cpu = cpuDaThreadMs();
        maiorPausa = std::max(maiorPausa, agora - ultimo);
        maiorTurno = std::max(maiorTurno, cpu - cpuUltimo);
        ultimo = agora;
        cpuUltimo = cpu;
    });
    const auto lidosUi = bytesLidos(true), lidos = bytesLidos();
    relogio.start();
    timer.start();
    std::vector<nucleo::Tarefa<nucleo::Instrumento>> cargas;
    for (const char *ref : {"u:fl#0:0", "u:fl#0:48", "u:fl#0:19", "u:fl#0:52", "u:fl#0:61"})
        cargas.push_back(b.carregar(ref));
    for (const auto &t : cargas) EXPECT_GT(esperar(t)->handle, 0);
    timer.stop();
    const auto ui = bytesLidos(true) - lidosUi, todos = bytesLidos() - lidos;
    std::printf(
        "carga em %lld ms; maior pausa do timer %lld ms, maior turno da thread da UI %.1f ms de CPU; "
        "lidos %llu KB, pela thread da UI %llu KB\n",
        relogio.elapsed(), maiorPausa, maiorTurno, (unsigned long long)(todos >> 10), (unsigned long long)(ui >> 10));
    EXPECT_GT(todos, 16u << 20);
    EXPECT_LT(ui, 64u << 10);
    EXPECT_LT(maiorTurno, 100);
}

TEST_F(BibliotecaTeste, SemVazamentoEmNenhumCaminho) {
    catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "tim.sf2"}}}));
    // Forgotten while loading: the finished load goes to the trash, not the map.
    auto t = b.carregar("f:gm#0:0");
    b.esquecer("f:gm");
    const auto inst = esperar(t);
    EXPECT_TRUE(b.carregados.empty());
    ASSERT_EQ(b.lixeira.size(), 1u);
    b.coletar();
    EXPECT_EQ(inst->handle, 0);
    EXPECT_EQ(MotorContado::instrumentosVivos(), 0);
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
    // A stale record's edits reach nothing.
    b.aplicarEdicoes(*inst);

    // An instrument a part still plays stays in the trash until it is let go.
    const auto p = carregar("f:gm#0:0");
    se_slot(1, p->handle);
    se_test::render(256);
    b.esquecer("f:gm");
    b.coletar();
    EXPECT_EQ(b.lixeira.size(), 1u);
    se_slot(1, 0);
    se_test::render(256);
    b.coletar();
    EXPECT_TRUE(b.lixeira.empty());
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
}

TEST_F(BibliotecaTeste, OrcamentoDespejaOMenosUsadoNuncaUmProtegido) {
    catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "tim.sf2"}}}));
    const auto a = carregar("f:gm#0:0");
    const auto bb = carregar("f:gm#0:48");
    b.orcamentoRam = double(a->bytes + bb->bytes);
    carregar("f:gm#0:0");  // a is now the most recent
    std::set<std::string> ocupados = {"f:gm#0:48"};
    b.referenciasEmUso = [&] { return ocupados; };
    carregar("f:gm#0:24");
    EXPECT_FALSE(b.carregado("f:gm#0:0"));  // least recent unprotected
    EXPECT_TRUE(b.carregado("f:gm#0:48"));
    EXPECT_TRUE(b.carregado("f:gm#0:24"));
    b.coletar();
    EXPECT_EQ(MotorContado::instrumentosVivos(), 2);
}

TEST_F(BibliotecaTeste, EdicoesChegamAoMotorEVoltamDoArmazem) {
    catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "tim.sf2"}}}));
    b.salvarEdicoes("f:gm#0:0", {{"inst", {{"volume", -6}}}, {"regs", {{"0", {{"lokey", 40}}}}}});
    EXPECT_EQ(b.edicoes("f:gm#0:0")["inst"]["volume"], -6);
    const auto i = carregar("f:gm#0:0");
    EXPECT_EQ(i->volume, -6);
    EXPECT_EQ(i->regioes[0].lokey, 40);
    EXPECT_EQ(i->regioes[0].veltrack, 103);  // built-in dynamics of the GM grand piano
    EXPECT_FALSE(i->regioes[0].velcurve);
    b.salvarEdicoes("f:gm#0:0", {{"inst", Json::object()}, {"regs", Json::object()}});
    EXPECT_EQ(prefs["edicoes"], "{}");
    b.aplicarEdicoes(*i);
    EXPECT_EQ(i->regioes[0].lokey, i->regioesBase[0].lokey);

    EXPECT_EQ(b.dinamica("f:sal4"), 98);
    EXPECT_EQ(b.dinamica("f:gm#12:127"), 146);
    EXPECT_FALSE(b.dinamica("f:gm#0:6"));
    EXPECT_FALSE(b.dinamica("u:x"));

    prefs["edicoes"] = "{corrompido";
    b.salvarEdicoes("f:x", {{"inst", {{"tune", 10}}}, {"regs", Json::object()}});
    EXPECT_EQ(prefs["edicoes.corrompido"], "{corrompido");
    EXPECT_EQ(Json::parse(prefs["edicoes"]).size(), 1u);
}

TEST_F(BibliotecaTeste, ImportadosListaEApagarSeguro) {
    importar("a", {{"nome", "zeta"}, {"tipo", "sf2"}, {"criado", 5}, {"cat", "Pianos"}});
    importar("b", {{"nome", "Alfa"}, {"tipo", "sf2"}, {"criado", 9}});
    importar("c", {{"nome", 3}});
    importar("d",
             {{"nome", "D"}, {"tipo", "regioes"}, {"regioes", Json::array()}, {"arquivos", {{"x", "../../fora"}}}});
    fs::create_directories(dir / "fora");
    b.recarregarImportados();
    ASSERT_EQ(b.importados.size(), 2u);
    EXPECT_EQ(b.importados[0]["id"], "b");
    catalogo(Json::array(
        {{{"id", "p"}, {"name", "piano"}, {"cat", "Piano"}}, {{"id", "e"}, {"name", "EP"}, {"cat", "E-Piano"}}}));
    const auto l = b.lista();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].id, "f:p");
    EXPECT_EQ(l[1].id, "u:a");
    EXPECT_EQ(l[2].categoria, "Pianos elétricos");
    EXPECT_EQ(l[3].id, "u:b");

    for (const char *ruim : {"u:..", "u:", "u:.", "u:a/../../fora"}) esperar(b.apagar(ruim));
    EXPECT_TRUE(fs::exists(dir / "fora"));
    prefs["edicoes"] =
        Json{{"u:a", {{"inst", {{"tune", 1}}}}}, {"u:a#0:1", {{"inst", {{"tune", 1}}}}}, {"u:ab", 1}}.dump();
    int avisos = 0;
    QObject::connect(&b, &Biblioteca::mudou, [&] { ++avisos; });
    // The folder goes on a worker: the call comes back before the deletion ends.
    const auto apagando = b.apagar("u:a#0:1");
    EXPECT_FALSE(apagando.pronta());
    EXPECT_EQ(avisos, 0);
    esperar(apagando);
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(b.existe("u:a"));
    EXPECT_FALSE(fs::exists(dir / "lib" / "a"));
    EXPECT_EQ(Json::parse(prefs["edicoes"]).size(), 1u);
}

// Screens showing the library follow its notice: once per load, shared or
// not, once per edit; a load that fails changes nothing and says nothing.
// (A deletion's single notice is checked with the deletion itself.)
TEST_F(BibliotecaTeste, AvisaUmaVezPorCargaEEdicao) {
    catalogo(Json::array({{{"id", "gm"}, {"name", "GM"}, {"format", "sf2"}, {"url", "tim.sf2"}}}));
    int avisos = 0;
    QObject::connect(&b, &Biblioteca::mudou, [&] { ++avisos; });
    const auto quantos = [&](auto &&fazer) {
        avisos = 0;
        fazer();
        return avisos;
    };
    EXPECT_EQ(quantos([&] {
                  auto a = b.carregar("f:gm#0:0");
                  auto mesma = b.carregar("f:gm#0:0");  // shares the load under way
                  esperar(a);
                  esperar(mesma);
              }),
              1);
    EXPECT_EQ(quantos([&] { carregar("f:gm#0:0"); }), 0);  // already loaded: nothing changed
    EXPECT_EQ(quantos([&] { b.descartar(esperar(b.carregarAvulso("f:gm#0:48"))); }), 1);
    EXPECT_EQ(quantos([&] { b.salvarEdicoes("f:gm#0:0", {{"inst", {{"volume", -6}}}}); }), 1);
    EXPECT_EQ(quantos([&] { EXPECT_FALSE(erroAo("f:nada").empty()); }), 0);
}

// The order stands in every language: categories by their fixed order, then
// built-in first, then the name without case, then the id.
TEST_F(BibliotecaTeste, ListaOrdenaPelaCategoriaSemTraducaoEDepoisPeloId) {
    importar("z", {{"nome", "Solto"}, {"tipo", "sf2"}});
    importar("y", {{"nome", "Orgao"}, {"tipo", "sf2"}, {"cat", "Órgãos"}});
    importar("m", {{"nome", "écran"}, {"tipo", "sf2"}});
    importar("n", {{"nome", "Écran"}, {"tipo", "sf2"}});
    importar("k", {{"nome", "Ecran"}, {"tipo", "sf2"}});
    importar("j", {{"nome", "ecran"}, {"tipo", "sf2"}});
    b.recarregarImportados();
    catalogo(Json::array({{{"id", "c"}, {"name", "piano"}, {"cat", "Piano"}},
                          {{"id", "b"}, {"name", "Piano"}, {"cat", "Pianos"}},
                          {{"id", "x"}, {"name", "fx"}, {"cat", "Efeitos"}},
                          {{"id", "a"}, {"name", "PIANO"}, {"cat", "Piano"}}}));
    const std::vector<std::string> esperado = {"f:a", "f:b", "f:c", "u:y", "f:x", "u:j", "u:k", "u:z", "u:m", "u:n"};
    for (const char *lingua : {"pt", "en", "es"}) {
        SCOPED_TRACE(lingua);
        Idioma::definir(std::string_view(lingua));
        std::vector<std::string> ids;
        for (const auto &i : b.lista()) ids.push_back(i.id);
        EXPECT_EQ(ids, esperado);
        EXPECT_EQ(b.lista().back().categoria, "Importados");  // the screens translate it
    }
    Idioma::definir(std::string_view("pt"));
}

// Names compare in small letters by character codes: a capital of any script
// folds to its small letter, so "Órgão" and "órgão" are one name (the id
// decides), while an accented letter still comes after every plain one.
TEST_F(BibliotecaTeste, NomesSemCaixaEmQualquerEscrita) {
    struct Caso {
        const char *porque;
        std::vector<std::string> nomes;  // in the order expected
        bool mesmoNome = false;          // then the ids decide; else they run against the order expected
    };
    const Caso casos[] = {
        {"an accented capital folds", {"éa", "Órgão"}},
        {"Greek folds too", {"ωa", "Ωmega"}},
        {"plain letters before accented ones", {"Zeta", "ábaco"}},
        {"ASCII folds as before", {"apple", "Banana"}},
        {"one name in two cases", {"écran", "Écran"}, true},
    };
    for (std::size_t c = 0; c < std::size(casos); ++c) {
        const std::size_t n = casos[c].nomes.size();
        for (std::size_t i = 0; i < n; ++i)
            importar("c" + std::to_string(c) + "_" + std::to_string(casos[c].mesmoNome ? i : n - 1 - i),
                     {{"nome", casos[c].nomes[i]}, {"tipo", "sf2"}});
    }
    b.recarregarImportados();
    const std::vector<ItemBiblioteca> lista = b.lista();
    for (std::size_t c = 0; c < std::size(casos); ++c) {
        SCOPED_TRACE(casos[c].porque);
        const std::string prefixo = "u:c" + std::to_string(c) + "_";
        std::vector<std::string> nomes;
        for (const ItemBiblioteca &i : lista)
            if (i.id.starts_with(prefixo)) nomes.push_back(i.nome);
        EXPECT_EQ(nomes, casos[c].nomes);
    }
}

// One entry that cannot be read (even by root) is skipped with its reason in
// the log; the others are still listed.
TEST_F(BibliotecaTeste, EntradaIlegivelPulaSoElaComMotivo) {
    importar("boa", {{"nome", "Boa"}, {"tipo", "sf2"}, {"criado", 1}});
    importar("outra", {{"nome", "Outra"}, {"tipo", "sf2"}, {"criado", 2}});
    fs::create_directories(dir / "lib" / "pasta_meta" / "meta.json");
    fs::create_directories(dir / "lib" / "laco");
    fs::create_symlink("meta.json", dir / "lib" / "laco" / "meta.json");
    fs::create_directories(dir / "lib" / "sem_meta");
    // Far beyond any description; sparse, so it costs no disk.
    importar("enorme", {{"nome", "Enorme"}, {"tipo", "sf2"}});
    std::error_code ec;
    fs::resize_file(dir / "lib" / "enorme" / "meta.json", std::uintmax_t(1) << 41, ec);
    const bool temEnorme = !ec;

    std::vector<std::string> avisos;
    {
        apoio::CapturaDeLog log;
        b.recarregarImportados();
        avisos = log.mensagens;
    }

    std::vector<std::string> ids;
    for (const auto &i : b.importados) ids.push_back(i["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"outra", "boa"}));
    std::vector<std::string> ignorados = {"pasta_meta", "laco"};
    if (temEnorme) ignorados.push_back("enorme");
    for (const auto &id : ignorados) {
        SCOPED_TRACE(id);
        EXPECT_EQ(std::count_if(avisos.begin(), avisos.end(),
                                [&](const std::string &a) {
                                    return a.find("ignorado") != std::string::npos &&
                                           a.find("/" + id + "/meta.json") != std::string::npos;
                                }),
                  1);
    }
    for (const auto &a : avisos) EXPECT_EQ(a.find("sem_meta"), std::string::npos) << a;
}

// A damaged description hides nothing: the page lists it with what is wrong,
// only for deleting, and deleting it takes its folder alone.
TEST_F(BibliotecaTeste, ImportDanificadoApareceComOErroEPodeSerApagado) {
    importar("boa", {{"nome", "Boa"}, {"tipo", "sf2"}});
    importar("c", {{"nome", 3}});
    importar("d", {{"nome", "D"}, {"tipo", "regioes"}, {"regioes", Json::array()}, {"arquivos", {{"x", "../fora"}}}});
    fs::create_directories(dir / "lib" / "lixo" / "f");
    std::ofstream(dir / "lib" / "lixo" / "f" / "0.bin") << "sample";
    std::ofstream(dir / "lib" / "lixo" / "meta.json") << "{\"nome\": \"Meu Piano\", ";
    fs::create_directories(dir / "lib" / "sem_meta");
    fs::create_directories(dir / "lib" / ".importando-x");
    std::ofstream(dir / "lib" / ".importando-x" / "meta.json") << "{";
    b.recarregarImportados();

    const auto comErro = [&] {
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto &i : b.lista(true))
            if (!i.erro.empty()) r.emplace_back(i.id, i.detalhe);
        std::sort(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(comErro(), (std::vector<std::pair<std::string, std::string>>{
                             {"u:c", "importação danificada: sem nome"},
                             {"u:d", "importação danificada: arquivo fora da pasta: ../fora"},
                             {"u:lixo", "importação danificada: não é JSON válido"}}));
    EXPECT_EQ(b.lista().size(), 1u) << "the choosers list only what loads";
    // Named as the description says when it still can, else by its folder.
    std::vector<std::string> nomes;
    for (const auto &i : b.lista(true)) nomes.push_back(i.nome);
    EXPECT_EQ(nomes, (std::vector<std::string>{"Boa", "c", "D", "lixo"}));
    EXPECT_FALSE(b.existe("u:lixo"));

    esperar(b.apagar("u:lixo"));
    EXPECT_FALSE(fs::exists(dir / "lib" / "lixo"));
    EXPECT_EQ(comErro().size(), 2u);
    for (const char *fica : {"boa", "c", "d", "sem_meta", ".importando-x"}) EXPECT_TRUE(fs::exists(dir / "lib" / fica));
    esperar(b.apagar("u:c"));
    EXPECT_FALSE(fs::exists(dir / "lib" / "c"));
    EXPECT_TRUE(b.existe("u:boa"));
}

using apoio::escreverSeno;
using apoio::kFlac;
using apoio::kWav;

// Whether freq stands well above its neighbours a semitone away.
bool soaEm(const std::vector<float> &som, double freq) {
    const double f = se_test::toneMagnitude(som, freq, 48000);
    return f > 4 * se_test::toneMagnitude(som, freq * 1.0595, 48000) &&
           f > 4 * se_test::toneMagnitude(som, freq / 1.0595, 48000);
}

// Catalogue SFZ instruments live in assets/sons/teste; every asset key the
// library asks for is kept.
struct BibliotecaSfzTeste : BibliotecaTeste {
    std::vector<std::string> pedidas;
    fs::path pastaSfz = dir / "assets/sons/teste";

    void SetUp() override {
        BibliotecaTeste::SetUp();
        b.lerAsset = [this, ler = b.lerAsset](const std::string &chave) {
            pedidas.push_back(chave);
            return ler(chave);
        };
    }
    void escrever(const std::string &nome, const std::string &texto) {
        fs::create_directories((pastaSfz / nome).parent_path());
        std::ofstream(pastaSfz / nome) << texto;
    }
    void catalogoSfz(const std::vector<std::pair<std::string, std::string>> &idsUrls) {
        Json j = Json::array();
        for (const auto &[id, url] : idsUrls) j.push_back({{"id", id}, {"name", "Teste " + id}, {"url", url}});
        catalogo(j);
    }
};

TEST_F(BibliotecaSfzTeste, SfzDoCatalogoTocaNaAlturaCertaComIncludesEDefines) {
    escrever("piano.sfz",
             "// the test's piano\n#define $CENTRO 69\n<control> default_path=amostras/\n"
             "#include \"comum/base.sfzh\"\n"
             "<region> sample=la.wav lokey=0 hikey=72 pitch_keycenter=$CENTRO // A4\n"
             "<region> sample=do alto.flac lokey=73 hikey=127 pitch_keycenter=$ALTO\n");
    // The nested include is found beside the file that names it.
    escrever("comum/base.sfzh", "#include \"envelope.sfzh\"\n#define $ALTO 84\n");
    escrever("comum/envelope.sfzh", "<global> ampeg_attack=0.002 ampeg_release=0.2\n");
    escreverSeno(pastaSfz / "amostras/la.wav", 440, kWav);
    escreverSeno(pastaSfz / "amostras/do_alto.flac", 1046.5, kFlac);  // blanks become "_" in asset names
    catalogoSfz({{"piano", "teste/piano.sfz"}});

    std::vector<std::pair<double, std::string>> progresso;
    auto t1 = b.carregar("f:piano", {}, [&](double f, const std::string &s) { progresso.emplace_back(f, s); });
    auto t2 = b.carregar("f:piano");
    const auto inst = esperar(t1);
    EXPECT_EQ(esperar(t2), inst);
    EXPECT_EQ(MotorContado::decodificacoes(), 2);  // shared: each sample decoded once
    ASSERT_GT(inst->handle, 0);
    EXPECT_EQ(inst->nome, "Teste piano");
    ASSERT_EQ(inst->regioes.size(), 2u);
    EXPECT_EQ(inst->regioes[1].keycenter, 84);
    EXPECT_DOUBLE_EQ(inst->release, 0.2);
    EXPECT_EQ(progresso, (std::vector<std::pair<double, std::string>>{{1.0, "2/2"}}));
    for (const auto &k : pedidas)
        EXPECT_TRUE(k == "assets/sons/catalogo.json" || k.rfind("assets/sons/teste/", 0) == 0) << k;

    for (auto [nota, freq] : {std::pair{69, 440.0}, {67, 392.0}, {81, 880.0}}) {
        EXPECT_TRUE(soaEm(tocar(inst->handle, nota, 9600), freq)) << nota;
    }

    b.esquecer("f:piano");
    se_test::render(24000);  // the last release dies away
    b.coletar();
    EXPECT_EQ(MotorContado::instrumentosVivos(), 0);
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
}

TEST_F(BibliotecaSfzTeste, SfzComSampleAusenteRuimOuForaDaPastaFalhaSemVazar) {
    escreverSeno(pastaSfz / "la.wav", 440, kWav, 4800);
    // Each would load if the path left the instrument's folder.
    for (const fs::path &fora : {dir / "segredo.wav", dir / "assets/segredo.wav", dir / "assets/sons/segredo.wav"})
        escreverSeno(fora, 440, kWav, 4800);
    std::ofstream(dir / "assets/sons/fora.sfzh") << "<region> sample=teste/la.wav\n";
    escrever("quebrado.wav", "RIFF isto não é áudio");
    escrever("fora.sfz",
             "#include \"../fora.sfzh\"\n#include \"/fora.sfzh\"\n"
             "<region> sample=../segredo.wav\n<region> sample=../../../segredo.wav\n<region> sample=/segredo.wav\n");
    escrever("ausente.sfz", "<region> sample=falta.wav");
    escrever("quebrado.sfz", "<region> sample=quebrado.wav");
    escrever("vazio.sfz", "<group> lokey=1 // nothing but a group\n");
    escrever("meio.sfz", "<region> sample=falta.wav lokey=0 hikey=59\n<region> sample=la.wav lokey=60 hikey=127\n");
    catalogoSfz({{"fora", "teste/fora.sfz"},
                 {"ausente", "teste/ausente.sfz"},
                 {"quebrado", "teste/quebrado.sfz"},
                 {"vazio", "teste/vazio.sfz"},
                 {"semArquivo", "teste/nada.sfz"},
                 {"meio", "teste/meio.sfz"}});

    // The files that failed are named.
    const std::pair<const char *, const char *> erros[] = {
        {"f:fora", "nenhum sample pôde ser carregado: 1 de 1 samples não puderam ser lidos: segredo.wav"},
        {"f:ausente", "nenhum sample pôde ser carregado: 1 de 1 samples não puderam ser lidos: falta.wav"},
        {"f:quebrado", "nenhum sample pôde ser carregado: 1 de 1 samples não puderam ser lidos: quebrado.wav"},
        {"f:vazio", "nenhum sample pôde ser carregado"}};
    for (const auto &[ref, erro] : erros) EXPECT_EQ(erroAo(ref), erro) << ref;
    EXPECT_NE(erroAo("f:semArquivo").find("nada.sfz"), std::string::npos);
    EXPECT_EQ(MotorContado::instrumentosVivos(), 0);
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
    EXPECT_TRUE(b.carregados.empty());
    for (const auto &k : pedidas) {
        EXPECT_EQ(k.find(".."), std::string::npos) << k;
        EXPECT_TRUE(k == "assets/sons/catalogo.json" || k.rfind("assets/sons/teste/", 0) == 0) << k;
    }

    // One missing sample only drops its zones, and the load says which.
    const auto meio = carregar("f:meio");
    ASSERT_EQ(meio->regioes.size(), 1u);
    EXPECT_EQ(meio->regioes[0].lokey, 60);
    EXPECT_EQ(meio->avisos, std::vector<std::string>{"1 de 2 samples não puderam ser lidos: falta.wav"});
}

// Of seven samples six cannot be read: the instrument plays the one, and the
// load names the others, in the player's language.
TEST_F(BibliotecaSfzTeste, SamplesIlegiveisNomeadosNaLinguaDoJogador) {
    std::string sfz = "<region> sample=bom.wav key=60\n";
    escreverSeno(pastaSfz / "bom.wav", 440, kWav, 4800);
    for (int i = 1; i <= 6; ++i) {
        escrever("ruim" + std::to_string(i) + ".wav", "isto não é áudio");
        sfz += "<region> sample=ruim" + std::to_string(i) + ".wav key=" + std::to_string(60 + i) + "\n";
    }
    escrever("sete.sfz", sfz);
    escrever("nenhum.sfz", "<region> sample=ruim1.wav\n<region> sample=ruim2.wav\n");
    catalogoSfz({{"sete", "teste/sete.sfz"}, {"nenhum", "teste/nenhum.sfz"}});

    const auto sete = carregar("f:sete");
    EXPECT_EQ(sete->amostras.size(), 1u);
    ASSERT_EQ(sete->avisos.size(), 1u);
    const std::string erro = erroAo("f:nenhum");
    struct Lingua {
        const char *codigo, *parcial, *nenhum;
    };
    for (const Lingua &l :
         {Lingua{"pt", "6 de 7 samples não puderam ser lidos: ruim1.wav · ruim2.wav · ruim3.wav · …",
                 "nenhum sample pôde ser carregado: 2 de 2 samples não puderam ser lidos: ruim1.wav · ruim2.wav"},
          Lingua{"en", "6 of 7 samples could not be read: ruim1.wav · ruim2.wav · ruim3.wav · …",
                 "no sample could be loaded: 2 of 2 samples could not be read: ruim1.wav · ruim2.wav"},
          Lingua{"es", "6 de 7 samples no se pudieron leer: ruim1.wav · ruim2.wav · ruim3.wav · …",
                 "no se pudo cargar ningún sample: 2 de 2 samples no se pudieron leer: ruim1.wav · ruim2.wav"}}) {
        SCOPED_TRACE(l.codigo);
        Idioma::atual() = l.codigo;
        EXPECT_EQ(idioma::traduzido(sete->avisos[0]), l.parcial);
        EXPECT_EQ(idioma::traduzido(erro), l.nenhum);
    }
    Idioma::atual() = "pt";
}

// A load takes from the budget what each sample's header declares before it
// decodes it: a sample larger than one sample may take, and one there is no
// room left for, are refused undecoded and named; the rest play.
TEST_F(BibliotecaSfzTeste, OrcamentoRecusaAntesDeDecodificar) {
    b.orcamentoRam = 1e6;  // 200 KB a sample
    // 48 kHz mono: 45000 frames take 90 KB in the engine, eleven of them 990 KB.
    std::string sfz = "<region> sample=grande.wav key=20\n";
    escreverSeno(pastaSfz / "grande.wav", 440, kWav, 120000);
    for (int i = 0; i < 12; ++i) {
        escreverSeno(pastaSfz / ("s" + std::to_string(i) + ".wav"), 440, kWav, 45000);
        sfz += "<region> sample=s" + std::to_string(i) + ".wav key=" + std::to_string(40 + i) + "\n";
    }
    escrever("cheio.sfz", sfz);
    catalogoSfz({{"cheio", "teste/cheio.sfz"}});

    const auto inst = carregar("f:cheio");
    EXPECT_EQ(inst->amostras.size(), 11u);
    EXPECT_EQ(inst->bytes, 990000);
    EXPECT_EQ(MotorContado::decodificacoes(), 11);
    ASSERT_EQ(inst->avisos.size(), 2u);
    EXPECT_EQ(inst->avisos[0], "1 de 13 samples passam do máximo de 200 KB por sample: grande.wav (240 KB)");
    EXPECT_EQ(inst->avisos[1].rfind("1 de 13 samples não cabem na memória de samples (10 KB livres): s", 0), 0u)
        << inst->avisos[1];
    // The room the load held is given back once it is loaded, and what is
    // loaded but not in use leaves room for the next load.
    escrever("um.sfz", "<region> sample=s0.wav\n");
    catalogoSfz({{"cheio", "teste/cheio.sfz"}, {"um", "teste/um.sfz"}});
    EXPECT_TRUE(carregar("f:um")->avisos.empty());
}

// What the reader could not honour reaches the log; an instrument whose
// regions all sit in a missing include says which include.
TEST_F(BibliotecaSfzTeste, SfzDizOQueNaoPodeSeguir) {
    escreverSeno(pastaSfz / "la.wav", 440, kWav, 4800);
    escrever("sem.sfz", "#define $D partes\n#include \"$D/regioes.sfzh\"\n");
    escrever("avisa.sfz", "<region> sample=la.wav engine_color=x\n<region> sample=*sine\n<effect> type=delay\n");
    catalogoSfz({{"sem", "teste/sem.sfz"}, {"avisa", "teste/avisa.sfz"}});
    apoio::CapturaDeLog log;
    EXPECT_EQ(erroAo("f:sem"), "include ausente: partes/regioes.sfzh");
    ASSERT_EQ(carregar("f:avisa")->regioes.size(), 1u);
    for (const char *aviso : {"opcode não suportado: engine_color (1×)", "cabeçalho ignorado: <effect> (1×)",
                              "região descartada, forma de onda gerada (sample=*...) (1×)"})
        EXPECT_EQ(log.contendo({"teste/avisa.sfz", aviso}), 1u) << aviso;
}

TEST_F(BibliotecaSfzTeste, SfzRelataProgressoPorLote) {
    std::string texto;
    for (int i = 0; i < 13; ++i) {
        escreverSeno(pastaSfz / ("s" + std::to_string(i) + ".wav"), 440, kWav, 256);
        texto += "<region> key=" + std::to_string(40 + i) + " sample=s" + std::to_string(i) + ".wav\n";
    }
    escrever("treze.sfz", texto);
    catalogoSfz({{"treze", "teste/treze.sfz"}});
    std::vector<std::string> relatos;
    esperar(b.carregar("f:treze", {}, [&](double, const std::string &s) { relatos.push_back(s); }));
    // Chunks of 6, 6 and 1, three at once: each report is the running total.
    ASSERT_EQ(relatos.size(), 3u);
    EXPECT_EQ(relatos.back(), "13/13");
}

TEST_F(BibliotecaSfzTeste, SfzCompletaLoopsCurvasESoltura) {
    escreverSeno(pastaSfz / "curto.wav", 440, kWav, 4800);
    escreverSeno(pastaSfz / "comloop.wav", 440, kWav, 4800, std::pair{1000, 3000});
    escrever("lacos.sfz",
             "<region> sample=curto.wav key=60 loop_mode=loop_continuous loop_start=500 loop_end=499"
             " ampeg_release=0.2 amp_velcurve_64=0.5\n"
             "<region> sample=curto.wav key=61 loop_mode=loop_continuous ampeg_release=0.5 amp_velcurve_64=0.5\n"
             "<region> sample=comloop.wav key=62 ampeg_release=1\n"
             "<region> sample=curto.wav key=63 trigger=release ampeg_release=5\n");
    catalogoSfz({{"lacos", "teste/lacos.sfz"}});
    const auto i = carregar("f:lacos");
    ASSERT_EQ(i->regioes.size(), 4u);
    struct Laco {
        std::string modo;
        std::int64_t ini, fim;
    };
    const std::vector<Laco> esperado = {{"loop_continuous", 500, 4800},   // empty loop: to the sample's end
                                        {"loop_continuous", 0, 4800},     // no points, none in the file: all
                                        {"loop_continuous", 1000, 3000},  // the file's own loop
                                        {"no_loop", 0, 0}};
    for (std::size_t k = 0; k < esperado.size(); ++k) {
        const auto &r = i->regioes[k];
        EXPECT_EQ(r.loopMode, esperado[k].modo) << k;
        EXPECT_EQ(r.loopStart.value_or(0), esperado[k].ini) << k;
        EXPECT_EQ(r.loopEnd.value_or(0), esperado[k].fim) << k;
    }
    EXPECT_DOUBLE_EQ(i->release, 0.5);  // median of the attack zones; release zones do not count
    EXPECT_EQ(i->indiceCurva, (std::vector<int>{0, 0, -1, -1}));  // equal curves share one
}

// A FLAC whose loop travels in its "riff" blocks loops as the WAV it came
// from would; one whose block lies about its sizes plays without a loop, and
// the log says why.
TEST_F(BibliotecaSfzTeste, FlacComLoopGuardadoSegura) {
    // 480 Hz: the 2000-frame loop holds 20 whole periods.
    apoio::escreverFlacComLoop(pastaSfz / "laco.flac", 480, 9600, 69, {1000, 2999});
    const fs::path mente = pastaSfz / "mente.flac";
    escreverSeno(mente, 440, kFlac, 9600);
    apoio::Bytes smpl = apoio::chunkSmpl(69, 1, {{1000, 2999}});
    smpl[4] = smpl[5] = smpl[6] = 0xF0;
    apoio::gravarArquivo(mente, apoio::comBlocosRiff(apoio::lerArquivo(mente), {apoio::cabecalhoRiff(), smpl}));
    escrever("flac.sfz", "<region> sample=laco.flac key=60\n<region> sample=mente.flac key=62\n");
    catalogoSfz({{"flac", "teste/flac.sfz"}});
    apoio::CapturaDeLog log;
    const auto i = carregar("f:flac");
    ASSERT_EQ(i->regioes.size(), 2u);
    EXPECT_EQ(i->amostras[0].raiz, 69);
    EXPECT_EQ(i->regioes[0].loopMode, "loop_continuous");
    EXPECT_EQ(i->regioes[0].loopStart, 1000);
    EXPECT_EQ(i->regioes[0].loopEnd, 3000);
    EXPECT_EQ(i->regioes[1].loopMode, "no_loop");
    EXPECT_FALSE(i->amostras[1].raiz);
    EXPECT_EQ(log.contendo({"mente.flac", "tamanhos inválidos"}), 1u);

    // Held for 3 s: the looped note still sounds at its pitch; the other
    // sounded and stopped when its 0.2 s sample ended.
    const auto laco = tocar(i->handle, 60, 3 * 48000);
    const auto fim = laco.size() - 4800;
    EXPECT_GT(se_test::rms(laco, fim), 0.5 * se_test::rms(laco, 4800, 9600));
    EXPECT_TRUE(soaEm(std::vector<float>(laco.begin() + long(fim), laco.end()), 480));
    const auto seco = tocar(i->handle, 62, 3 * 48000);
    EXPECT_GT(se_test::rms(seco, 0, 4800), 0.05);
    EXPECT_LT(se_test::rms(seco, fim), 1e-4);
}

// Two tones one after the other, each for half a second: 300 Hz, then 600 Hz.
void escreverDoisTons(const fs::path &p) {
    fs::create_directories(p.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = kWav;
    SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<short> pcm(48000);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(12000 * std::sin(2 * M_PI * (i < 24000 ? 300 : 600) * double(i) / 48000));
    sf_write_short(f, pcm.data(), sf_count_t(pcm.size()));
    sf_close(f);
}

// A reversed region keeps its offset, counted from the sample's end backward,
// its end and its loop, which covers the same sound in the reversed copy.
TEST_F(BibliotecaSfzTeste, ReversoGuardaOffsetFimELoop) {
    escreverDoisTons(pastaSfz / "tons.wav");
    escrever("reverso.sfz",
             "<group> sample=tons.wav direction=reverse\n"
             "<region> key=60\n"
             "<region> key=61 offset=30000\n"
             "<region> key=62 loop_mode=loop_continuous loop_start=4000 loop_end=11999\n"
             "<region> key=63 end=23999\n");
    catalogoSfz({{"reverso", "teste/reverso.sfz"}});
    const auto i = carregar("f:reverso");
    ASSERT_EQ(i->regioes.size(), 4u);
    struct Caso {
        std::int64_t offset, loopIni, loopFim;
        double primeiro, ultimo;  // the tone heard first and last while held
        double segundos;          // how long it sounds
    };
    const Caso casos[] = {
        {0, 0, 0, 600, 300, 1},                   // the end of the sample first
        {30000, 0, 0, 300, 300, 18000 / 48000.},  // 30000 frames from the end, in the low tone
        {0, 36000, 44000, 600, 300, 0},           // loops in the low tone while held
        {24000, 0, 0, 300, 300, 0.5},             // only the first half, backward
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Caso &c = casos[k];
        const Regiao &r = i->regioes[std::size_t(k)];
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.end, 0);
        EXPECT_EQ(r.loopStart.value_or(0), c.loopIni);
        EXPECT_EQ(r.loopEnd.value_or(0), c.loopFim);
        const auto som = tocar(i->handle, 60 + k, 3 * 48000);
        const auto trecho = [&](double s) {
            const auto ini = som.begin() + long(s * 48000);
            return std::vector<float>(ini, ini + 4800);
        };
        EXPECT_TRUE(soaEm(trecho(0.01), c.primeiro));
        if (c.segundos == 0) {
            EXPECT_TRUE(soaEm(trecho(2.8), c.ultimo));
        } else {
            EXPECT_TRUE(soaEm(trecho(c.segundos - 0.12), c.ultimo));
            EXPECT_LT(se_test::rms(trecho(c.segundos + 0.05)), 1e-3);
        }
    }
}

#ifdef ORVALIS_CORPUS
// A program of the SFZ regression suite and what its comments ask for, as numbers.
struct ProgramaSuite {
    const char *arquivo;                // under "sfz2 basic tests/"
    std::vector<const char *> regioes;  // each loaded region: keys, velocities, loop mode and points
    int nota = 0;                       // the key played, 0 for none
    double freq = 0;                    // the pitch heard, 0 where the sample has none
    bool segura = false;                // a held note still sounds after 3 s
    const char *falta = nullptr;        // a sample the suite does not ship: the load names it
    const char *fora = nullptr;         // what the system leaves out by design
    const char *aviso = nullptr;        // a warning the reader gives for it
};

std::string descrever(const Regiao &r) {
    std::string s = std::to_string(r.lokey) + "-" + std::to_string(r.hikey) + " v" + std::to_string(r.lovel) + "-" +
                    std::to_string(r.hivel) + " " + r.loopMode.value_or("");
    if (r.loopMode && r.loopMode->rfind("loop", 0) == 0)
        s += " " + std::to_string(r.loopStart.value_or(0)) + "-" + std::to_string(r.loopEnd.value_or(0));
    if (r.offset) s += " offset " + std::to_string(r.offset);
    return s;
}

// The suite's own folder beside the project; absent on a machine without it.
const fs::path kSuiteSfz = fs::path(ORVALIS_CORPUS) / "sfz-tests";

// A program stored as the importer stores an SFZ: its regions read with the
// program's path in the suite, each sample file put into the instrument's folder.
std::vector<std::string> importarPrograma(BibliotecaTeste &t, const std::string &id, const std::string &programa) {
    std::ifstream f(kSuiteSfz / programa, std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(f)), {});
    const auto lido = formatos::sfz::lerSfz(
        texto, [](const std::string &) -> std::string { throw std::out_of_range("sem includes"); }, programa);
    Json regioes = Json::array(), arquivos = Json::object();
    fs::create_directories(t.dir / "lib" / id / "f");
    for (const auto &r : lido.regioes) {
        regioes.push_back(r.toJson());
        if (arquivos.contains(r.sample)) continue;
        const std::string nome = "f/" + std::to_string(arquivos.size()) + ".wav";
        arquivos[r.sample] = nome;
        if (fs::exists(kSuiteSfz / r.sample)) porNaPasta(kSuiteSfz / r.sample, t.dir / "lib" / id / nome);
    }
    t.importar(
        id,
        {{"nome", programa}, {"formato", "SFZ"}, {"tipo", "regioes"}, {"regioes", regioes}, {"arquivos", arquivos}});
    return lido.avisos;
}

TEST_F(BibliotecaTeste, SuiteDeRegressaoSfz) {
    if (!fs::exists(kSuiteSfz)) GTEST_SKIP() << "sem " << kSuiteSfz;
    const std::vector<ProgramaSuite> programas = {
        {"00 - syntax/00 - syntax introduction.sfz", {"0-127 v0-127 no_loop"}, 60, 440},
        {"00 - syntax/01 - syntax note names.sfz",
         {"60-61 v0-127 loop_continuous 12629-56729", "62-63 v0-127 loop_continuous 12629-56729"},
         62,
         493.88,
         true},
        {"00 - syntax/01a - octave offset.sfz",
         {"48-49 v0-127 loop_continuous 12629-56729", "50-51 v0-127 loop_continuous 12629-56729"},
         48,
         440,
         true},
        {"00 - syntax/01b - control header.sfz", {"60-60 v0-127 no_loop", "48-48 v0-127 no_loop"}, 48, 440},
        {"00 - syntax/02 - syntax keyb split.sfz", {"60-127 v0-127 no_loop", "0-59 v0-127 no_loop"}, 59, 103.83},
        {"00 - syntax/03 - syntax two layers.sfz",
         {"0-127 v0-127 loop_continuous 12629-56729", "0-127 v0-127 loop_continuous 12629-56729"},
         60,
         0,
         true},
        {"00 - syntax/04 - syntax group.sfz",
         {"60-61 v0-127 loop_continuous 12629-56729", "62-63 v0-127 loop_continuous 12629-56729",
          "64-65 v0-127 loop_continuous 12629-56729", "66-67 v0-127 loop_continuous 12629-56729",
          "68-69 v0-127 loop_continuous 12629-56729", "70-71 v0-127 loop_continuous 12629-56729",
          "72-73 v0-127 loop_continuous 12629-56729", "60-61 v0-127 loop_continuous 12629-56729",
          "62-63 v0-127 loop_continuous 12629-56729", "64-65 v0-127 loop_continuous 12629-56729",
          "66-67 v0-127 loop_continuous 12629-56729", "68-69 v0-127 loop_continuous 12629-56729",
          "70-71 v0-127 loop_continuous 12629-56729", "72-73 v0-127 loop_continuous 12629-56729"},
         60,
         440,
         true},
        {"00 - syntax/05 - syntax comments.sfz", {"0-127 v0-127 loop_continuous 0-88200"}, 60, 440, true},
        {"00 - syntax/06 - syntax key opcode.sfz", {"51-51 v0-127 no_loop"}, 51, 440},
        {"00 - syntax/07 - syntax special controls (random).sfz",
         {"0-127 v0-127 no_loop"},
         60,
         440,
         false,
         nullptr,
         "pitch on controller 135 (random)",
         "opcode não suportado: pitch_oncc135 (1×)"},
        {"00 - syntax/08 - This is an extremely long name to test the display.sfz",
         {"0-127 v0-127 loop_continuous 0-88200"},
         60,
         440,
         true},
        {"00 - syntax/09 - unknown opcode.sfz",
         {"0-127 v0-127 no_loop"},
         60,
         440,
         false,
         nullptr,
         nullptr,
         "opcode não suportado: engine_color (1×)"},
        {"00 - syntax/10 - unknown opcode fx.sfz",
         {"0-127 v0-127 no_loop"},
         60,
         440,
         false,
         nullptr,
         "effects",
         "cabeçalho ignorado: <effect> (1×)"},
        {"00 - syntax/11 - unknown opcode curve.sfz",
         {"0-127 v0-127 no_loop"},
         60,
         440,
         false,
         nullptr,
         "curves",
         "cabeçalho ignorado: <curve> (1×)"},
        {"00 - syntax/20 - nothing.sfz", {}},
        {"00 - syntax/21 - one region, no final CR.sfz", {"0-127 v0-127 no_loop"}, 60, 440},
        {"00 - syntax/22 - md5 test.sfz", {"0-127 v0-127 no_loop"}, 60, 440},
        {"02 - input controls/04 - region select on sequence.sfz",
         {"0-60 v0-127 loop_continuous 12629-56729", "0-60 v0-127 loop_continuous 12629-56729",
          "0-60 v0-127 loop_continuous 12629-56729", "61-127 v0-127 loop_continuous 12629-56729",
          "61-127 v0-127 loop_continuous 12629-56729", "61-127 v0-127 loop_continuous 12629-56729"},
         60,
         440,
         true,
         nullptr,
         "one round-robin counter per key"},
        {"02 - input controls/06 - region select on random.sfz",
         {"0-127 v0-127 no_loop", "0-127 v0-127 no_loop", "0-127 v0-127 no_loop", "0-127 v0-127 no_loop"},
         60},
        {"02 - input controls/07 - region select on sw if down.sfz",
         {"60-127 v0-127 no_loop", "60-127 v0-127 no_loop", "60-127 v0-127 no_loop", "60-127 v0-127 no_loop",
          "60-127 v0-127 no_loop"},
         60,
         0,
         false,
         nullptr,
         "sw_down: every region plays",
         "opcode não suportado: sw_down (5×)"},
        {"02 - input controls/08 - region select on sw if up.sfz",
         {"60-127 v0-127 no_loop", "60-127 v0-127 no_loop", "60-127 v0-127 no_loop", "60-127 v0-127 no_loop",
          "60-127 v0-127 no_loop"},
         60,
         0,
         false,
         nullptr,
         "sw_up: every region plays",
         "opcode não suportado: sw_up (5×)"},
        {"02 - input controls/09 - region select on sw if last.sfz",
         {"60-127 v0-127 no_loop"},
         60,
         440,
         false,
         nullptr,
         "key switches keep the default articulation",
         "região descartada, outra articulação (sw_last) (4×)"},
        {"02 - input controls/10 - region select - sw default.sfz", {"60-127 v0-127 no_loop"}, 60, 110},
        {"02 - input controls/11 - region select on sw previous.sfz",
         {"0-127 v0-127 no_loop"},
         60,
         0,
         false,
         nullptr,
         "sw_previous: plays after any note",
         "opcode não suportado: sw_previous (1×)"},
        {"03 - release triggers/08 - release trigger and key switches.sfz",
         {"12-127 v0-127 loop_continuous 10825-32474", "12-127 v0-127 loop_continuous 12629-56729"},
         60,
         0,
         true},
        {"16 - loops/00 - loop points from mono wav.sfz", {"0-127 v0-127 loop_continuous 4499-11555"}, 60, 0, true},
        {"16 - loops/01 - loop points from stereo wav.sfz", {"0-127 v0-127 loop_continuous 46547-57601"}, 60, 0, true},
        {"16 - loops/03 - loop points defined.sfz", {"0-127 v0-127 loop_continuous 12629-56729"}, 60, 440, true},
        {"16 - loops/04 - loop marked without start and end.sfz",
         {"0-127 v0-127 loop_continuous 0-34224"},
         60,
         0,
         true},
        {"16 - loops/05 - loop count defined.sfz",
         {"0-127 v0-127 loop_continuous 0-34224"},
         60,
         0,
         true,
         nullptr,
         "loop_count: loops while held",
         "opcode não suportado: loop_count (1×)"},
        {"16 - loops/06 - loop direction defined (forward).sfz", {"0-127 v0-127 loop_continuous 0-44101"}, 60, 0, true},
        {"16 - loops/07 - loop direction defined (backward).sfz",
         {"0-127 v0-127 loop_continuous 0-44101"},
         60,
         0,
         true},
        {"16 - loops/08 - loop direction defined (alternate).sfz",
         {"0-127 v0-127 loop_continuous 0-44101"},
         60,
         0,
         true},
        {"16 - loops/09 - loop tune.sfz", {}, 0, 0, false, "mono 400 10s with 3 loops.wav"},
        {"16 - loops/10 - loop_continuous.sfz", {"0-127 v0-127 loop_continuous 9460-33858"}, 60, 0, true},
        {"16 - loops/11 - loop_sustain.sfz", {"0-127 v0-127 loop_sustain 9460-33858"}, 60, 0, true},
        {"16 - loops/12 - one shot.sfz",
         {"0-127 v0-127 one_shot"},
         60,
         0,
         true},  // plays its 6 s whatever the key does
        {"16 - loops/13 - reverse.sfz", {"0-127 v0-127 no_loop"}, 60},
        {"16 - loops/14 - reverse offset.sfz", {"0-127 v0-127 no_loop offset 24307"}, 60},
        {"16 - loops/15 - sample count.sfz",
         {"0-127 v0-127 no_loop"},
         60,
         0,
         false,
         nullptr,
         "count: plays once",
         "opcode não suportado: count (1×)"},
        {"16 - loops/16 - reverse loop.sfz", {"0-127 v0-127 loop_continuous 0-93592"}, 60, 0, true},
        {"16 - loops/17 - reverse loop sine.sfz", {"0-127 v0-127 loop_continuous 31471-75571"}, 60, 440, true},
        {"16 - loops/18 - reverse on release trigger.sfz",
         {"0-127 v0-127 loop_continuous 0-34224", "0-127 v0-127 no_loop"},
         60,
         0,
         true},
        {"16 - loops/19 - sample count, reverse and loops.sfz",
         {},
         0,
         0,
         false,
         "loop tests - three loops overlap.wav"},
        {"16 - loops/20 - loop start on cc.sfz",
         {"0-127 v0-127 loop_continuous 200-473321"},
         60,
         0,
         true,
         nullptr,
         "loop and offset controllers stay at their defaults",
         "opcode não suportado: loop_start_oncc70 (1×)"},
    };
    std::set<std::string> naTabela;
    for (const auto &p : programas) naTabela.insert(std::string("sfz2 basic tests/") + p.arquivo);
    std::size_t naSuite = 0;
    for (const auto &e : fs::recursive_directory_iterator(kSuiteSfz)) {
        if (e.path().extension() != ".sfz") continue;
        ++naSuite;
        EXPECT_TRUE(naTabela.count(fs::relative(e.path(), kSuiteSfz).string())) << e.path();
    }
    EXPECT_EQ(naSuite, programas.size());

    for (std::size_t k = 0; k < programas.size(); ++k) {
        const ProgramaSuite &p = programas[k];
        SCOPED_TRACE(std::string(p.arquivo) + (p.fora ? std::string(" (left out by design: ") + p.fora + ")" : ""));
        const std::string id = "p" + std::to_string(k);
        const auto avisos = importarPrograma(*this, id, std::string("sfz2 basic tests/") + p.arquivo);
        if (p.aviso) {
            EXPECT_NE(std::find(avisos.begin(), avisos.end(), p.aviso), avisos.end()) << p.aviso;
        }
        b.recarregarImportados();
        if (p.falta || p.regioes.empty()) {
            const std::string erro = erroAo("u:" + id);
            EXPECT_NE(erro.find("nenhum sample pôde ser carregado"), std::string::npos) << erro;
            if (p.falta) {
                EXPECT_NE(erro.find(p.falta), std::string::npos) << erro;
            }
            continue;
        }
        const auto inst = carregar("u:" + id);
        std::vector<std::string> regioes;
        for (const auto &r : inst->regioes) regioes.push_back(descrever(r));
        EXPECT_EQ(regioes, std::vector<std::string>(p.regioes.begin(), p.regioes.end()));
        if (!p.nota) continue;
        const auto som = tocar(inst->handle, p.nota, 3 * 48000);
        EXPECT_GT(se_test::peak(som, 0, 48000), 0.05);
        if (p.freq > 0) {
            const std::vector<float> trecho(som.begin() + 4800, som.begin() + 14400);
            const double cents = 1200 * std::log2(se_test::zeroCrossingFrequency(trecho, 48000) / p.freq);
            EXPECT_LT(std::abs(cents), 5) << cents;
        }
        // A loop of a decaying sound is quiet for part of each turn: the last second is measured.
        const double fim = se_test::rms(som, som.size() - 48000);
        if (p.segura) {
            EXPECT_GT(fim, 0.01);
        } else {
            EXPECT_LT(fim, 1e-3);
        }
    }
}
#endif

// Every file an imported instrument opens, its samples and its font, is
// followed through links only while it stays inside the instrument's folder.
TEST_F(BibliotecaTeste, ImportadoTocaENaoSegueLinkParaFora) {
    Regiao r;
    r.sample = "amostras/La.wav";
    r.keycenter = 69;
    const Json meta = {{"nome", "Imp"},
                       {"formato", "SFZ"},
                       {"tipo", "regioes"},
                       {"regioes", Json::array({r.toJson(), {{"lokey", "x"}}})},
                       {"arquivos", {{r.sample, "f/0.bin"}}}};
    importar("imp", meta);
    escreverSeno(dir / "lib/imp/f/0.bin", 440, kWav);
    importar("link", meta);
    escreverSeno(dir / "fora.wav", 440, kWav);
    fs::create_symlink(dir / "fora.wav", dir / "lib/link/f/0.bin");
    importar("sfFora", {{"nome", "Fora"}, {"tipo", "sf2"}});
    fs::create_symlink(kTim, dir / "lib/sfFora/font.sf2");
    importar("sfDentro", {{"nome", "Dentro"}, {"tipo", "sf2"}});
    porNaPasta(kTim, dir / "lib/sfDentro/f/tim.sf2");
    fs::create_symlink("f/tim.sf2", dir / "lib/sfDentro/font.sf2");
    b.recarregarImportados();

    const auto inst = carregar("u:imp");
    ASSERT_EQ(inst->regioes.size(), 1u);  // the unreadable zone is left out
    EXPECT_TRUE(soaEm(tocar(inst->handle, 69, 9600), 440));
    EXPECT_EQ(erroAo("u:link"),
              "nenhum sample pôde ser carregado: 1 de 1 samples não puderam ser lidos: amostras/La.wav");
    EXPECT_EQ(erroAo("u:sfFora#0:0"), "arquivo fora da pasta do instrumento: font.sf2");
    // A link that stays inside the folder is the instrument's own file.
    const auto dentro = carregar("u:sfDentro#0:0");
    EXPECT_TRUE(soaEm(tocar(dentro->handle, 69, 9600), 440));
    b.esquecer("u:sfDentro");
    b.esquecer("u:imp");
    se_test::render(96000);  // the piano's release dies away
    b.coletar();
    EXPECT_EQ(MotorContado::instrumentosVivos(), 0);
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
}

// The four load-time repairs, case by case.
Regiao zona(int lo, int hi, int kc, int lv = 0, int hv = 127) {
    Regiao r;
    r.lokey = lo;
    r.hikey = hi;
    r.keycenter = kc;
    r.lovel = lv;
    r.hivel = hv;
    return r;
}

TEST(Reparos, BordasEForcas) {
    struct Caso {
        const char *nome;
        std::vector<Regiao> entrada;
        std::vector<std::array<std::int64_t, 4>> esperado;  // lokey hikey lovel hivel
    };
    std::vector<Regiao> oito, sete;
    for (int i = 0; i < 8; ++i) oito.push_back(zona(34 + i * 8, 41 + i * 8, 36 + i * 8));
    sete.assign(oito.begin(), oito.begin() + 7);
    Regiao percussao = zona(30, 31, 30);
    percussao.keytrack = 0;
    Regiao porCc = zona(0, 127, 60, 64, 100);
    porCc.onCC = 64;
    Regiao soltura = zona(0, 127, 60, 1, 63);
    soltura.trigger = "release";
    Regiao comFade = zona(0, 127, 60, 20, 100);
    comFade.xfInLoVel = 20;
    comFade.xfInHiVel = 40;
    const std::vector<Caso> casos = {
        {"oito centros", oito, {{0, 41, 0, 127}}},
        {"sete centros", sete, {{34, 41, 0, 127}}},
        {"camada de cima sozinha", {zona(0, 127, 60, 64, 127)}, {{0, 127, 1, 127}}},
        {"duas camadas", {zona(0, 127, 60, 1, 63), zona(0, 127, 60, 64, 127)}, {{0, 127, 1, 63}, {0, 127, 64, 127}}},
        {"meio com fade", {comFade}, {{0, 127, 1, 127}}},
        {"controlador intocado", {porCc}, {{0, 127, 64, 100}}},
        {"soltura separada", {zona(0, 127, 60, 64, 127), soltura}, {{0, 127, 1, 127}, {0, 127, 1, 127}}},
        {"percussão", {percussao}, {{30, 31, 0, 127}}},
    };
    for (const auto &c : casos) {
        auto r = c.entrada;
        estenderBordas(r);
        cobrirForcas(r);
        for (std::size_t i = 0; i < c.esperado.size(); ++i) {
            EXPECT_EQ((std::array{r[i].lokey, r[i].hikey, r[i].lovel, r[i].hivel}), c.esperado[i])
                << c.nome << " " << i;
        }
        if (std::string(c.nome) == "meio com fade") {
            EXPECT_EQ(r[0].xfInHiVel, 0);
        }
    }
}

TEST(Reparos, CruzarLoopsEOitava) {
    MotorContado motor;
    std::vector<std::int16_t> pcm(48000);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(8000 * std::sin(2 * M_PI * 523.25 * double(i) / 48000));
    const auto s = *samplePcm16(pcm, 48000);
    Regiao cruz = zona(0, 127, 60);
    cruz.loopMode = "loop_continuous";
    cruz.loopStart = 1000;
    cruz.loopEnd = 40000;
    cruz.loopXf = 0.05;
    Regiao seco = cruz;
    seco.loopXf = 0;
    Regiao umTiro = cruz;
    umTiro.loopMode = "one_shot";
    std::vector<Regiao> r = {cruz, seco, cruz, umTiro};
    std::vector<SampleNativo> a(4, s);
    cruzarLoops(r, a);
    EXPECT_NE(a[0].handle, s.handle);  // a copy: another region plays it dry
    EXPECT_EQ(a[2].handle, a[0].handle);
    EXPECT_EQ(a[1].handle, s.handle);
    EXPECT_EQ(a[3].handle, s.handle);
    std::vector<Regiao> so = {cruz, cruz};
    std::vector<SampleNativo> b2(2, s);
    cruzarLoops(so, b2);
    EXPECT_EQ(b2[0].handle, s.handle);  // in place

    // A sample named C4 that sounds C5 moves every zone up an octave; keyboard ends stay.
    std::vector<Regiao> oit = {zona(0, 60, 60), zona(61, 127, 60)};
    corrigirOitava(oit, {s, s});
    EXPECT_EQ(oit[0].keycenter, 72);
    EXPECT_EQ(oit[0].lokey, 0);
    EXPECT_EQ(oit[0].hikey, 72);
    EXPECT_EQ(oit[1].lokey, 73);
    EXPECT_EQ(oit[1].hikey, 127);
}

}  // namespace

namespace {

// Built without any General MIDI font: no catalogue, and the library goes on.
TEST_F(BibliotecaTeste, SemCatalogoABibliotecaSegue) {
    esperar(b.init());
    EXPECT_TRUE(b.catalogo.empty());
    EXPECT_TRUE(b.lista().empty());
    EXPECT_EQ(b.nome("f:sal4"), "(instrumento ausente)");
    EXPECT_EQ(erroAo("f:sal4"), "instrumento embutido não encontrado: sal4");
}

// The built-in catalogue as the build made it beside the program: every id
// the factory programs, first-run slots and dynamics defaults name is there,
// every entry and every General MIDI preset a factory program names loads
// and plays A4 at its pitch, the strings' loop holds, and nothing leaks.
TEST(CatalogoEmbutido, TudoCarregaETocaNaAlturaCerta) {
    MotorContado motor;
    Biblioteca b;  // reads the assets beside the program
    esperar(b.init());
    if (b.catalogo.empty()) FALTA_PACOTE() << "no General MIDI SoundFont was installed at build time";

    std::set<std::string> refs;
    for (const auto &e : b.catalogo) refs.insert("f:" + e["id"].get<std::string>());
    for (const char *id : {"f:sal4", "f:sal2", "f:strings", "f:wurli", "f:cp80", "f:pianet", "f:gm"})
        EXPECT_TRUE(refs.count(id)) << id;
    for (const auto &p : presets::presetsDeFabrica()) {
        for (const auto &r : p.refs()) {
            if (r.empty()) continue;
            const auto item = b.item(r);
            ASSERT_TRUE(item) << r;
            if (const auto bp = lerReferencia(r).bancoPrograma) {
                ASSERT_TRUE(item->presets) << r;
                EXPECT_TRUE(std::any_of(item->presets->begin(), item->presets->end(), [&](const PresetItem &i) {
                    return i.banco == bp->first && i.programa == bp->second;
                })) << r;
                refs.insert(r);
            }
        }
    }
    // Every listed preset of the General MIDI font is one it holds.
    const auto gm = b.item("f:gm");
    ASSERT_TRUE(gm && gm->presets && !gm->presets->empty());
    auto sf = formatos::SoundFont::arquivo((*b.pastaAssets / "assets/sons/gm.sf2").string());
    for (const auto &p : *gm->presets) EXPECT_TRUE(sf.achar(p.banco, p.programa)) << p.nome;

    for (const auto &ref : refs) {
        SCOPED_TRACE(ref);
        const auto inst = esperar(b.carregar(ref));
        ASSERT_GT(inst->handle, 0);
        const auto la = tocar(inst->handle, 69, 12000);
        const double f = se_test::toneMagnitude(la, 440, 48000);
        EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 466.16, 48000));
        EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 415.3, 48000));
    }
    const auto cordas = b.carregado("f:strings");
    ASSERT_TRUE(cordas);
    const auto longa = tocar(cordas->handle, 60, 4 * 48000, 110);
    EXPECT_GT(se_test::rms(longa, longa.size() - 9600), 0.2 * se_test::rms(longa, 9600, 19200));

    for (const auto &ref : refs) b.esquecer(ref);
    se_test::render(48000);  // the strings' release has faded
    b.coletar();
    EXPECT_TRUE(b.lixeira.empty());
    EXPECT_EQ(MotorContado::instrumentosVivos(), 0);
    EXPECT_EQ(MotorContado::samplesVivos(), 0);
}

}  // namespace

}  // namespace nucleo

/*
 * Feeds the instrument importer with small inputs built on the spot and checks the instruments it
 * reports, its warnings and what landed in the library folder. The usual path is to write files,
 * collect them with coletarArquivos, run importar, then read meta.json or load the instrument
 * back; tests that expect a failure wait for the task themselves and catch what resultado throws.
 * The library object, config() and the usage event hook are shared state, so the fixture resets
 * the library before a test and puts the globals back after it. The last two tests go further: one
 * plays an import through the engine, the other drives registrar directly.
 */
#include "nucleo/importacao/importador.h"

#include "apoio.h"
#include "audio_riff.h"
#include "motor_contado.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "render_harness.h"
#include "sf2_fixture.h"
#include "zip_teste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace nucleo::importador {

namespace {

namespace fs = std::filesystem;
using apoio::escreverSeno;

using apoio::kWav;
using apoio::lerArquivo;

// Creates the parent folders first, so a case can name a nested path such as "Piano/s/x.sfz"
// without preparing it.
void escrever(const fs::path &p, const Bytes &b) {
    fs::create_directories(p.parent_path());
    apoio::gravarArquivo(p, b);
}

// Hands on the characters alone, with no terminating zero, so byte sizes match the text.
void escrever(const fs::path &p, const std::string &texto) { escrever(p, Bytes(texto.begin(), texto.end())); }

// The fixture's simple font with only its name changed. That embedded name is what the importer
// may show, so the cases vary it: "Teste" becomes the instrument's name, "Untitled" does not.
Bytes sf2(const std::string &nome) {
    auto f = teste::fonteSimples({});
    f.nome = nome;
    return f.bytes();
}

// Imports run on a throwaway library folder of the library the app uses.
struct ImportadorTeste : ::testing::Test {
    // Declared first, so it is built before the other members and destroyed after them.
    apoio::MotorContado motor;
    Biblioteca &b = Biblioteca::i();
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process reuse the same folder, which is why SetUp deletes it first.
    fs::path dir = fs::temp_directory_path() / ("orvalis_importador_" + std::to_string(::getpid()));
    fs::path lib = dir / "lib";
    // Copied when the fixture is built, before a test body can change config(); TearDown writes it
    // back.
    Config original = config();
    std::vector<std::string> progresso;
    Progresso anotar = [this](const std::string &t) { progresso.push_back(t); };

    void SetUp() override {
        fs::remove_all(dir);
        // The folder has to exist even for a test that imports nothing, because directory_iterator
        // in pastas() throws on a missing one.
        fs::create_directories(lib);
        b.limpar();
        b.pasta = lib;
    }
    void TearDown() override {
        // Walks a copy of the map, so esquecer is free to remove entries from the real one without
        // invalidating the loop.
        for (auto &[k, i] : std::map(b.carregados)) b.esquecer(k);
        b.coletar();
        b.limpar();
        b.pasta.reset();
        apoio::MotorContado::liberarTudo();
        // Also drops an espacoLivre function set by a test. Such a function may hold references to
        // locals of the test body, which are gone by now.
        config() = original;
        // An empty hook replaces one that may write into a vector local to the finished test.
        definirEventoUso({});
        fs::remove_all(dir);
    }

    // The two steps of an import in one call: the chosen paths are gathered into a source list,
    // which is then moved into importar. A test that wants to see the import fail calls importar
    // itself and waits with rodarAte.
    ResultadoImport importarDe(std::vector<fs::path> escolhidos, Opcoes opcoes = {}) {
        const auto fontes = apoio::esperar(coletarArquivos(std::move(escolhidos)));
        return apoio::esperar(importar(std::move(*fontes), anotar, std::move(opcoes)));
    }
    // The folders of the library, hidden ones too.
    std::vector<std::string> pastas() const {
        std::vector<std::string> r;
        for (const auto &e : fs::directory_iterator(lib)) r.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(r.begin(), r.end());
        return r;
    }
    // Reads the description back from disk, not from the import's result, so it checks what was
    // really written. The local b hides the library member of the same name here.
    Json meta(const std::string &id) const {
        const Bytes b = lerArquivo(lib / id / "meta.json");
        return Json::parse(b.begin(), b.end());
    }
};

// Keeps the order of the result, so comparing with a list also checks the order in which
// instruments come out.
std::vector<std::string> nomes(const ResultadoImport &r) {
    std::vector<std::string> n;
    for (const auto &m : r.instrumentos) n.push_back(m["nome"]);
    return n;
}

// One table of imports: each case builds its input in a folder of its own, then the instrument
// names must match in order and the warnings in number and by how they start. The cases share one
// library folder, which does not matter because the result lists just the instruments of its own
// import.
TEST_F(ImportadorTeste, CasosDoImportador) {
    const std::string kNada =
        "Nada reconhecido. Formatos aceitos: SFZ, SF2/SF3, DecentSampler (.dspreset/.dslibrary), ZIP e samples "
        "WAV/AIFF/FLAC/OGG/MP3.";
    struct Caso {
        const char *nome;
        std::function<std::vector<fs::path>(const fs::path &)> montar;  // gives the chosen paths
        // Left empty by cases that want the default options; the loop tests it before the call,
        // since calling an empty std::function throws.
        std::function<void(Opcoes &)> opcoes;
        std::vector<std::string> instrumentos;
        std::vector<std::string> avisos;  // each the start of one warning
    };
    // The content is the same 440 Hz tone whatever note the name claims; these cases look at names
    // and warnings, not at pitch.
    const auto wav = [](const fs::path &p) { escreverSeno(p, 440, kWav, 480); };
    const std::vector<Caso> casos = {
        {"SFZ e samples a mais",
         [&](const fs::path &d) {
             // An include is part of the instrument, not one of its own.
             escrever(d / "Piano/comum.sfz", "<control> default_path=s/\n");
             // The regions name bare files and find them in s/ through the default_path of the
             // include. The two Extra files are used by no region, so they form a second
             // instrument: "piano" is named after the .sfz, "Piano" after the folder.
             escrever(d / "Piano/piano.sfz",
                      "#include \"comum.sfz\"\n<region> sample=C4.wav key=60\n<region> sample=D4.wav key=62\n");
             wav(d / "Piano/s/C4.wav");
             wav(d / "Piano/s/D4.wav");
             wav(d / "Piano/Extra_E4.wav");
             wav(d / "Piano/Extra_F4.wav");
             return std::vector{d / "Piano"};
         },
         {},
         {"piano", "Piano"},
         {}},
        {"grupos separados",
         [&](const fs::path &d) {
             // With separarGrupos the three groups become three instruments, named global label,
             // dot, group label. The third group has no label of its own and takes T in its place,
             // giving "T · T".
             escrever(d / "G/g.sfz",
                      "<global> global_label=T\n<group> group_label=a\n<region> sample=a.wav key=60 volume=-3\n"
                      "<group> group_label=b\n<region> sample=b.wav key=62\n<group>\n<region> sample=c.wav key=64\n");
             for (const char *s : {"a", "b", "c"}) wav(d / "G" / (std::string(s) + ".wav"));
             return std::vector{d / "G"};
         },
         [](Opcoes &o) { o.separarGrupos = true; },
         {"T · a", "T · b", "T · T"},
         {}},
        {"SFZ sem nenhum sample",
         [&](const fs::path &d) {
             // Neither sample is written, so the warning counts 2 referenced files and no
             // instrument comes out.
             escrever(d / "x.sfz", "<region> sample=um.wav\n<region> sample=dois.wav\n");
             return std::vector{d / "x.sfz"};
         },
         {},
         {},
         {"x.sfz: nenhum sample encontrado (o instrumento referencia 2 arquivos — importe a pasta inteira ou o "
          ".zip)."}},
        {"SFZ que não mapeia nenhuma região",
         [&](const fs::path &d) {
             // Here nothing is referenced at all: the region has no sample and the preset's group
             // is empty. The warning therefore ends differently from the case above, which has
             // missing files to count.
             escrever(d / "vazio.sfz", "<control> default_path=s/\n<region> key=60\n");
             escrever(d / "nada.dspreset", "<DecentSampler><groups><group/></groups></DecentSampler>");
             return std::vector{d / "vazio.sfz", d / "nada.dspreset"};
         },
         {},
         {},
         {"vazio.sfz: nenhum sample encontrado (o arquivo não mapeia nenhuma região).",
          "nada.dspreset: nenhum sample encontrado (o arquivo não mapeia nenhuma região)."}},
        {"SFZ com samples ausentes, cada um pelo nome",
         [&](const fs::path &d) {
             // Four of the five samples are missing. The warning gives the full count but names
             // three, then "…" in place of d.wav; C4.wav alone is enough to make the instrument.
             escrever(d / "P/p.sfz",
                      "<region> sample=C4.wav key=60\n<region> sample=a.wav\n<region> sample=b.wav\n"
                      "<region> sample=c.wav\n<region> sample=d.wav\n");
             wav(d / "P/C4.wav");
             // With one file missing the list has no "…", and the subfolder stays in the name
             // shown.
             escrever(d / "Q/q.sfz", "<region> sample=C4.wav key=60\n<region> sample=sub/falta.wav key=62\n");
             wav(d / "Q/C4.wav");
             return std::vector{d / "P", d / "Q"};
         },
         {},
         {"p", "q"},
         {"p.sfz: 4 sample(s) não encontrados e ignorados: P/a.wav · P/b.wav · P/c.wav · …",
          "q.sfz: 1 sample(s) não encontrados e ignorados: Q/sub/falta.wav"}},
        {"SoundFont sem nome",
         [&](const fs::path &d) {
             // "Untitled" counts as no name, so the instrument is called after the file without
             // its extension.
             escrever(d / "Meu Banco.sf2", sf2("Untitled"));
             return std::vector{d / "Meu Banco.sf2"};
         },
         {},
         {"Meu Banco"},
         {}},
        {"cinco NCW que não são",
         [&](const fs::path &d) {
             // Five bad files give one warning that names three of them. The second warning shows
             // that .ncw files are enough for the folder to be taken as a Kontakt package: there
             // is no .nki here.
             for (const char *n : {"a", "b", "c", "d", "e"}) escrever(d / "K" / (std::string(n) + ".ncw"), "lixo");
             return std::vector{d / "K"};
         },
         {},
         {},
         {"5 sample(s) em NCW não puderam ser descomprimidos e ficaram de fora: a.ncw: não é um NCW válido · b.ncw: "
          "não é um NCW válido · c.ncw: não é um NCW válido · …",
          "Pacote Kontakt detectado: o .nki não é lido (o formato é fechado). O pacote não tem áudio aberto"}},
        {"pacote Kontakt com WAV",
         [&](const fs::path &d) {
             // The .nki brings a warning but does not stop the open audio beside it from being
             // mapped. The instrument takes the name of the folder that holds the samples, not of
             // the chosen one.
             escrever(d / "P/inst.nki", "fechado");
             wav(d / "P/Samples/Piano_C4.wav");
             wav(d / "P/Samples/Piano_D4.wav");
             return std::vector{d / "P"};
         },
         {},
         {"Samples"},
         {"Pacote Kontakt detectado: o .nki não é lido (o formato é fechado). O áudio aberto do pacote entrou"}},
        {"duas pastas escolhidas",
         [&](const fs::path &d) {
             // The loose samples come from two chosen folders with no name in common, so the
             // instrument gets a general one.
             wav(d / "A/x_C4.wav");
             wav(d / "B/y_D4.wav");
             return std::vector{d / "A", d / "B"};
         },
         {},
         {"Samples importados"},
         {}},
        {"subpastas de dinâmica",
         [&](const fs::path &d) {
             // Both files are C4 and differ by dynamics, so the subfolders join in one instrument.
             // The path is returned with a trailing slash, which leaves filename() empty; the name
             // must still come out as "Piano".
             wav(d / "Piano/pp/Piano_C4_pp.wav");
             wav(d / "Piano/ff/Piano_C4_ff.wav");
             return std::vector{d / "Piano/"};
         },
         {},
         {"Piano"},
         {}},
        {"um arquivo sem nota",
         [&](const fs::path &d) {
             // A name without a note is no reason to refuse the sample: it still makes an
             // instrument, called after the file.
             wav(d / "Batida.wav");
             return std::vector{d / "Batida.wav"};
         },
         {},
         {"Batida"},
         {}},
        {"só texto",
         [&](const fs::path &d) {
             escrever(d / "leia.txt", "oi");
             return std::vector{d / "leia.txt"};
         },
         {},
         {},
         {kNada}},
        {"DecentSampler, SoundFont e SFZ num zip",
         [&](const fs::path &d) {
             escreverSeno(d / "c4.wav", 440, kWav, 480);
             const Bytes c4 = lerArquivo(d / "c4.wav");
             // The preset asks for "s/c4.WAV" while the archive holds "DS/s/C4.wav", so the match
             // must ignore case. The result comes as SoundFont, SFZ, DecentSampler, not in archive
             // order, and there is no fourth instrument because both WAV files are used.
             apoio::gravarZip(d / "Pack.zip",
                              {{"Inst/inst.sfz", apoio::bytesDeTexto("<region> sample=C4.wav key=60\n")},
                               {"Inst/C4.wav", c4},
                               {"DS/ds.dspreset", apoio::bytesDeTexto("<DecentSampler><groups><group><sample "
                                                                      "path=\"s/c4.WAV\" rootNote=\"60\"/></group>"
                                                                      "</groups></DecentSampler>")},
                               {"DS/s/C4.wav", c4},
                               {"Fonte.sf2", sf2("Teste")}});
             return std::vector{d / "Pack.zip"};
         },
         {},
         {"Teste", "inst", "ds"},
         {}},
        {"só os SFZ pedidos",
         [&](const fs::path &d) {
             escrever(d / "S/a.sfz", "<region> sample=a.wav\n");
             escrever(d / "S/b.sfz", "<region> sample=b.wav\n");
             wav(d / "S/a.wav");
             wav(d / "S/b.wav");
             return std::vector{d / "S"};
         },
         [](Opcoes &o) {
             // The filter ignores case too: "S/B.SFZ" picks S/b.sfz. With soltos off, a.wav, which
             // the chosen SFZ does not use, is not mapped as a loose sample.
             o.soSfz = std::vector<std::string>{"S/B.SFZ"};
             o.soltos = false;
         },
         {"b"},
         {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The case name doubles as a folder name, so it must be unique and hold no slash.
        const fs::path d = dir / "casos" / c.nome;
        Opcoes opcoes;
        if (c.opcoes) c.opcoes(opcoes);
        // montar runs while the argument is evaluated, so the files exist before the import
        // starts.
        const ResultadoImport r = importarDe(c.montar(d), opcoes);
        EXPECT_EQ(nomes(r), c.instrumentos);
        // An ASSERT, because the loop below indexes r.avisos by the expected count.
        ASSERT_EQ(r.avisos.size(), c.avisos.size()) << (r.avisos.empty() ? "" : r.avisos[0]);
        // rfind with position 0 can match only at the start, so this is a prefix test; the tail of
        // a warning is left open.
        for (std::size_t i = 0; i < c.avisos.size(); ++i)
            EXPECT_EQ(r.avisos[i].rfind(c.avisos[i], 0), 0u) << r.avisos[i];
    }
}

// Samples that can never be loaded are named in the result and not stored:
// one that is no readable audio, and a 35 KB FLAC of silence that decodes to
// 537 MB, more than one sample may take. The good one makes the instrument.
TEST_F(ImportadorTeste, SampleQueNuncaCarregaFicaDeForaPeloNome) {
    // This value is not part of config(), so the fixture's restore does not cover it; the test
    // sets it back at its end.
    const double orcamento = b.orcamentoRam;
    b.orcamentoRam = 2e9;  // the app's budget: 400 MB a sample
    const fs::path d = dir / "M";
    escreverSeno(d / "Piano_C4.wav", 440, kWav, 480);
    escrever(d / "Piano_D4.wav", std::string("isto não é áudio"));
    // 2^27 samples at 4 bytes each decoded are 536,870,912 bytes, the 537 MB of the warning below.
    escrever(d / "Piano_E4.flac", apoio::flacDeSilencio(std::uint64_t(1) << 27));
    // Shows that the refusal comes from the decoded size: the file itself is tiny.
    EXPECT_LT(fs::file_size(d / "Piano_E4.flac"), 40000u);
    const ResultadoImport r = importarDe({d});
    ASSERT_EQ(nomes(r), std::vector<std::string>{"M"});
    EXPECT_EQ(r.avisos,
              (std::vector<std::string>{
                  "1 sample(s) não são áudio legível e ficaram de fora: Piano_D4.wav",
                  "1 sample(s) passam do máximo de 400 MB por sample e ficaram de fora: Piano_E4.flac (537 MB)"}));
    const Json &m = r.instrumentos[0];
    // The key is the path in the import, the value the file inside the instrument's folder.
    // Neither this map nor the byte count may include the two samples left out.
    EXPECT_EQ(m["arquivos"], (Json{{"M/Piano_C4.wav", "f/0.bin"}}));
    EXPECT_EQ(m["bytes"], fs::file_size(d / "Piano_C4.wav"));
    std::vector<std::string> guardados;
    for (const auto &e : fs::directory_iterator(lib / m["id"].get<std::string>() / "f"))
        guardados.push_back(e.path().filename().string());
    EXPECT_EQ(guardados, std::vector<std::string>{"0.bin"});
    // "u:" before the id is how the library refers to an imported instrument. Loading it without
    // warnings shows that no region still points to a sample left out.
    const auto inst = apoio::esperar(b.carregar("u:" + m["id"].get<std::string>()));
    EXPECT_EQ(inst->amostras.size(), 1u);
    EXPECT_TRUE(inst->avisos.empty());

    // A folder of nothing but such samples makes no instrument at all.
    escrever(d / "So/Grande.flac", apoio::flacDeSilencio(std::uint64_t(1) << 27));
    const ResultadoImport so = importarDe({d / "So"});
    EXPECT_TRUE(so.instrumentos.empty());
    EXPECT_EQ(so.avisos.size(), 1u);
    b.orcamentoRam = orcamento;
}

// Four files give three instruments: the font, the SFZ and the one sample the SFZ does not use.
// The key lists are compared in order, and they are not alphabetical, so the order in which the
// importer writes the fields matters.
TEST_F(ImportadorTeste, MetaNaOrdemComBytesEArquivosIntactos) {
    escreverSeno(dir / "Som/Piano_C4.wav", 261.6, kWav, 4800);
    escreverSeno(dir / "Som/Piano_E4.wav", 329.6, kWav, 2400);
    escrever(dir / "Som/Banco.sf2", sf2("Banco Bom"));
    escrever(dir / "Som/g.sfz", "<region> sample=Piano_C4.wav key=60\n");
    Opcoes opcoes;
    opcoes.licenca = "CC0";
    opcoes.origem = "exemplo.org";
    const ResultadoImport r = importarDe({dir / "Som"}, opcoes);
    ASSERT_EQ(nomes(r), (std::vector<std::string>{"Banco Bom", "g", "Piano_E4"}));

    const Json sf = meta(r.instrumentos[0]["id"]);
    EXPECT_EQ(apoio::chavesDe(sf), (std::vector<std::string>{"id", "nome", "formato", "tipo", "presets", "detalhe",
                                                             "bytes", "origem", "licenca", "criado"}));
    EXPECT_EQ(sf["formato"], "sf2");
    EXPECT_EQ(sf["detalhe"], Json::parse(R"({"tipo":"timbres","quantos":1})"));
    EXPECT_EQ(sf["bytes"], fs::file_size(dir / "Som/Banco.sf2"));
    EXPECT_EQ(sf["presets"], Json::parse(R"([{"banco":0,"programa":0,"nome":"Piano"}])"));
    EXPECT_EQ(lerArquivo(lib / sf["id"].get<std::string>() / "font.sf2"), lerArquivo(dir / "Som/Banco.sf2"));

    const Json sfz = meta(r.instrumentos[1]["id"]);
    EXPECT_EQ(apoio::chavesDe(sfz), (std::vector<std::string>{"id", "nome", "formato", "tipo", "regioes", "arquivos",
                                                              "detalhe", "bytes", "origem", "licenca", "criado"}));
    EXPECT_EQ(sfz["formato"], "SFZ");
    EXPECT_EQ(sfz["arquivos"], Json::parse(R"({"Som/Piano_C4.wav":"f/0.bin"})"));
    // The size counts the stored sample and not the text of the .sfz.
    EXPECT_EQ(sfz["bytes"], fs::file_size(dir / "Som/Piano_C4.wav"));
    EXPECT_EQ(sfz["detalhe"], Json::parse(R"({"tipo":"zonas","quantos":1})"));

    // The sample the SFZ used is not mapped again; the other one is.
    const Json solto = meta(r.instrumentos[2]["id"]);
    EXPECT_EQ(apoio::chavesDe(solto),
              (std::vector<std::string>{"id", "nome", "formato", "tipo", "regioes", "arquivos", "detalhe", "auto",
                                        "bytes", "origem", "licenca", "criado"}));
    EXPECT_EQ(solto["arquivos"], Json::parse(R"({"Som/Piano_E4.wav":"f/0.bin"})"));
    EXPECT_EQ(solto["detalhe"], Json::parse(R"({"tipo":"porNome","quantos":1,"camadas":1})"));
    EXPECT_EQ(solto["bytes"], fs::file_size(dir / "Som/Piano_E4.wav"));
    EXPECT_EQ(solto["origem"], "exemplo.org");
    EXPECT_EQ(solto["licenca"], "CC0");
    EXPECT_EQ(lerArquivo(lib / solto["id"].get<std::string>() / "f/0.bin"), lerArquivo(dir / "Som/Piano_E4.wav"));
    // Listed by the library as they were registered, nothing else left.
    EXPECT_EQ(b.importados.size(), 3u);
    // pastas() also lists hidden folders, so a provisional one left behind would show up as a
    // fourth.
    EXPECT_EQ(pastas().size(), 3u);
}

// What an instrument holds is stored as counts and worded in the player's
// language of the day. An older import stored its Portuguese sentence: it
// reads translated where the table knows it, else as it stands.
TEST_F(ImportadorTeste, ODetalheDeUmImportadoLeNaLinguaDoJogador) {
    escreverSeno(dir / "Sfz/Piano_C4.wav", 261.6, kWav, 480);
    escreverSeno(dir / "Sfz/Piano_E4.wav", 329.6, kWav, 480);
    escrever(dir / "Sfz/g.sfz", "<region> sample=Piano_C4.wav key=60\n<region> sample=Piano_E4.wav key=64\n");
    for (const char *nota : {"C4", "E4", "G4"})
        escreverSeno(dir / "Harpa" / ("Harpa_" + std::string(nota) + ".wav"), 440, kWav, 480);
    // The SFZ uses both of its samples, so the loose ones all come from Harpa and the instrument
    // can take that folder's name.
    const ResultadoImport r = importarDe({dir / "Sfz", dir / "Harpa"});
    ASSERT_EQ(nomes(r), (std::vector<std::string>{"g", "Harpa"}));
    std::vector<std::string> refs;
    for (const auto &m : r.instrumentos) refs.push_back("u:" + m["id"].get<std::string>());
    // Descriptions put in by hand: two stored as sentences, one that can be translated and one
    // that cannot, then objects of the kinds this import does not make. The last has a type but no
    // count and must read as an empty text.
    const std::pair<const char *, Json> guardados[] = {
        {"velho", "12 zonas"},
        {"mao", "gravado em casa"},
        {"fonte", {{"tipo", "timbres"}, {"quantos", 3}}},
        {"kit", {{"tipo", "kit"}, {"quantos", 92}}},
        {"um", {{"tipo", "sampleUnico"}, {"quantos", 1}}},
        {"estranho", {{"tipo", "zonas"}}},
    };
    for (const auto &[id, detalhe] : guardados) {
        // Goes straight into the list in memory, with no folder on disk; the description is read
        // from there.
        b.importados.push_back({{"id", id}, {"nome", id}, {"detalhe", detalhe}});
        refs.push_back("u:" + std::string(id));
    }
    struct Caso {
        const char *lingua;
        std::vector<std::string> detalhes;
    };
    const Caso casos[] = {
        {"pt",
         {"2 zonas", "3 notas × 1 camada(s), mapeado pelo nome", "12 zonas", "gravado em casa", "3 timbres",
          "kit cromático (92 teclas a partir de C2)", "sample único no teclado inteiro", ""}},
        {"en",
         {"2 zones", "3 notes × 1 layer(s), mapped by name", "12 zones", "gravado em casa", "3 sounds",
          "chromatic kit (92 keys from C2)", "one sample across the whole keyboard", ""}},
        {"es",
         {"2 zonas", "3 notas × 1 capa(s), mapeado por nombre", "12 zonas", "gravado em casa", "3 sonidos",
          "kit cromático (92 teclas desde C2)", "un sample en todo el teclado", ""}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.lingua);
        // Changed after the import, so the same stored counts must be worded anew at each reading.
        Idioma::atual() = c.lingua;
        std::vector<std::string> detalhes;
        // An unknown reference becomes an empty item, so it shows up as a wrong text in the
        // comparison instead of throwing.
        for (const std::string &ref : refs) detalhes.push_back(b.item(ref).value_or(ItemBiblioteca{}).detalhe);
        EXPECT_EQ(detalhes, c.detalhes);
    }
    // TearDown does not touch the language, so it is set back here for the tests that follow.
    Idioma::atual() = "pt";
}

// A preset that makes no region would fail at every load: it is not offered,
// and a font of nothing else is not imported.
TEST_F(ImportadorTeste, SoundFontOfereceSoTimbresQueSoam) {
    // Two fonts: "Meio" has its sounding preset plus one without zones, "Vazio" has nothing but
    // the empty one. The first is imported with one preset listed, the second gives a warning and
    // leaves no folder.
    auto comVazio = teste::fonteSimples({});
    comVazio.nome = "Meio";
    comVazio.presets.push_back({"Mudo", 0, 1, {}});
    auto soVazio = teste::fonteSimples({});
    soVazio.nome = "Vazio";
    soVazio.presets = {{"Mudo", 0, 0, {}}};
    escrever(dir / "Meio.sf2", comVazio.bytes());
    escrever(dir / "Vazio.sf2", soVazio.bytes());
    const ResultadoImport r = importarDe({dir / "Meio.sf2", dir / "Vazio.sf2"});
    ASSERT_EQ(nomes(r), std::vector<std::string>{"Meio"});
    const Json m = meta(r.instrumentos[0]["id"]);
    EXPECT_EQ(m["presets"], Json::parse(R"([{"banco":0,"programa":0,"nome":"Piano"}])"));
    EXPECT_EQ(m["detalhe"], Json::parse(R"({"tipo":"timbres","quantos":1})"));
    EXPECT_EQ(r.avisos,
              std::vector<std::string>{"Vazio.sf2: nenhum timbre do SoundFont tem som (presets sem regiões)"});
    EXPECT_EQ(pastas().size(), 1u);
}

// What one archive may write is weighed against the free space of the
// library's disk before anything is written.
TEST_F(ImportadorTeste, ZipMaiorQueOEspacoLivreNaoEscreveNada) {
    escreverSeno(dir / "c4.wav", 440, kWav, 4800);
    apoio::gravarZip(dir / "Pack.zip", {{"Piano_C4.wav", lerArquivo(dir / "c4.wav")}});
    std::vector<fs::path> perguntados;
    // Stands in for the disk query and reports 1000 bytes free. It also records the path asked
    // about, which must be the library's folder, asked once.
    config().espacoLivre = [&](const fs::path &p) {
        perguntados.push_back(p);
        return std::uint64_t(1000);
    };
    const auto fontes = apoio::esperar(coletarArquivos({dir / "Pack.zip"}));
    const auto t = importar(std::move(*fontes), anotar);
    // The task counts as ready when it has failed too; the error comes out of resultado(), where
    // it can be caught.
    ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
    try {
        t.resultado();
        ADD_FAILURE() << "importou";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Pack.zip: o ZIP expande para ", 0), 0u) << e.what();
    }
    EXPECT_EQ(perguntados, std::vector<fs::path>{lib});
    EXPECT_TRUE(pastas().empty());
}

// Imports a font and four loose samples, S_C2 to S_C5, and makes the import stop among the samples
// in three ways: on writing, on reading and on the size limit. In each the error must name the
// file, and the font, finished earlier, must survive.
TEST_F(ImportadorTeste, FalhaAoGuardarSamplesSoltosDeixaSoInstrumentosInteirosENomeiaOArquivo) {
    for (int i = 0; i < 4; ++i) escreverSeno(dir / ("s" + std::to_string(i) + ".wav"), 440, kWav, 480);
    // Room for the font and two samples, not for the third.
    const std::uint64_t cabem = sf2("Banco").size() + 2 * fs::file_size(dir / "s0.wav");
    // The third sample's bytes arrive after its file was made unwritable.
    const auto emPastaTravada = [this] {
        // Runs when the third source is read, while the import's provisional folder exists. A
        // directory called 2.bin then sits where the third sample should be written, so the write
        // fails although the bytes are good.
        for (const auto &e : fs::directory_iterator(lib))
            if (e.path().filename().string().rfind(".importando-", 0) == 0)
                fs::create_directories(e.path() / "f/2.bin");
        return noFundo([this] { return lerArquivo(dir / "s2.wav"); });
    };
    struct Caso {
        const char *nome;
        std::function<Tarefa<Bytes>()> terceiro;  // none: from the disk
        std::uint64_t limite;
        // How the error must start and end. What lies between may be the system's own wording; an
        // empty fim matches whatever the ending is.
        std::string inicio, fim;
    };
    const std::vector<Caso> casos = {
        {"escrita", emPastaTravada, original.maxImportacao, "S_C4.wav: 2.bin: ", ""},
        {"leitura", [] { return noFundo([]() -> Bytes { throw std::runtime_error("disco sumiu"); }); },
         original.maxImportacao, "S_C4.wav: disco sumiu", ""},
        {"limite da importação",
         {},
         cabem,
         "S_C",
         ".wav: a importação passa de " + std::to_string(cabem) + " bytes guardados"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        config().maxImportacao = c.limite;
        // Empties the library folder, so the count of folders below belongs to this case alone.
        fs::remove_all(lib);
        fs::create_directories(lib);
        Fontes f;
        f.por("Banco.sf2", Fonte::carregada([] { return noFundo([] { return sf2("Banco"); }); }));
        // s0 to s3 become S_C2 to S_C5, so s2.wav is the third sample, S_C4.
        for (int i = 0; i < 4; ++i)
            f.por("Pasta/S_C" + std::to_string(i + 2) + ".wav",
                  Fonte::doDisco(dir / ("s" + std::to_string(i) + ".wav")));
        // Put under a path that is already in the list, so it takes the place of the source from
        // disk.
        if (c.terceiro) f.por("Pasta/S_C4.wav", Fonte::carregada(c.terceiro));
        const auto t = importar(std::move(f), anotar);
        ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
        try {
            t.resultado();
            ADD_FAILURE() << "importou";
        } catch (const std::exception &e) {
            const std::string erro = e.what();
            EXPECT_EQ(erro.rfind(c.inicio, 0), 0u) << erro;
            EXPECT_TRUE(erro.ends_with(c.fim)) << erro;
        }
        // The font made before stays, whole; nothing half made is left.
        ASSERT_EQ(pastas().size(), 1u);
        EXPECT_TRUE(fs::exists(lib / pastas()[0] / "meta.json"));
        EXPECT_EQ(b.importados.size(), 1u);
    }
}

// fora.wav is a real file next to the chosen folder but was not chosen itself. Both references,
// one climbing with ".." and one absolute, must count as not found. dentro.wav is used by no
// region, and with soltos off it cannot become an instrument and blur the result.
TEST_F(ImportadorTeste, SfzQueApontaParaForaNuncaLeOArquivoAoLado) {
    escreverSeno(dir / "fora.wav", 440, kWav, 480);
    escreverSeno(dir / "Inst/dentro.wav", 440, kWav, 480);
    escrever(dir / "Inst/inst.sfz", "<region> sample=../../fora.wav\n<region> sample=/tmp/../fora.wav\n");
    Opcoes soDescricoes;
    soDescricoes.soltos = false;
    const ResultadoImport r = importarDe({dir / "Inst"}, soDescricoes);
    EXPECT_TRUE(r.instrumentos.empty());
    ASSERT_EQ(r.avisos.size(), 1u);
    EXPECT_EQ(r.avisos[0].rfind("inst.sfz: nenhum sample encontrado (o instrumento referencia 2 arquivos", 0), 0u);
    EXPECT_TRUE(pastas().empty());
}

// Whether freq stands well above its neighbours a semitone away.
bool soaEm(const std::vector<float> &som, double freq) {
    // 1.0595 is about 2^(1/12), one semitone. For 440 Hz the neighbours are about 466.2 and 415.3
    // Hz, and the tone must be more than four times as strong as either. The comparison is strict,
    // so three zero magnitudes give false.
    const double f = se_test::toneMagnitude(som, freq, 48000);
    return f > 4 * se_test::toneMagnitude(som, freq * 1.0595, 48000) &&
           f > 4 * se_test::toneMagnitude(som, freq / 1.0595, 48000);
}

TEST_F(ImportadorTeste, ImportadoTocaNaAlturaDoNomeOuDaNotaGuardada) {
    // A4 by its name; the other has no note in its name, A3 in its smpl chunk.
    escreverSeno(dir / "Som/Piano_A4.wav", 440, kWav, 24000, std::nullopt, std::nullopt, 2);
    // 57 is the MIDI note of A3, 220 Hz, stored in the file because its name tells nothing.
    escreverSeno(dir / "Som/Grave.wav", 220, kWav, 24000, std::nullopt, 57);
    std::vector<std::pair<std::string, ParametrosAnalytics>> eventos;
    definirEventoUso([&](const std::string &n, const ParametrosAnalytics &p) { eventos.emplace_back(n, p); });
    const ResultadoImport r = importarDe({dir / "Som"});
    ASSERT_EQ(r.instrumentos.size(), 1u);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].first, "importacao");
    // The counts are sent as floating-point numbers, hence 1.0 and 0.0.
    EXPECT_EQ(eventos[0].second,
              (ParametrosAnalytics{{"origem", std::string("importado")}, {"instrumentos", 1.0}, {"avisos", 0.0}}));

    const auto inst = apoio::esperar(b.carregar("u:" + r.instrumentos[0]["id"].get<std::string>()));
    se_param(400, 1);  // sample layer on
    se_slot(1, inst->handle);
    // 57 and 69 are the notes of the two samples. 60 and 72 lie three semitones above them and
    // have to be shifted: 220 × 2^(3/12) is 261.6 and 440 × 2^(3/12) is 523.3.
    for (const auto &[nota, freq] :
         {std::pair{57, 220.0}, std::pair{60, 261.6}, std::pair{69, 440.0}, std::pair{72, 523.3}}) {
        SCOPED_TRACE(nota);
        se_test::render(256);
        se_note_on(3, nota, 100);
        const auto som = se_test::channel(se_test::render(9600), 0);
        se_note_off(3, nota);
        // Lets the released note fade before the next one is measured, so the two do not mix.
        se_test::render(9600);
        EXPECT_TRUE(soaEm(som, freq));
    }
    // Empties the slot before TearDown forgets the instrument it points to.
    se_slot(1, 0);
    se_test::render(256);
}

// Follows an instrument from provisional folder to registered one. Before registrar it lies in a
// hidden folder, afterwards in one named by its id, and a failed attempt must leave nothing new.
TEST_F(ImportadorTeste, RegistrarSoTornaVisivelOInstrumentoInteiro) {
    // A folder left by an import that never ended goes at start-up; others stay.
    fs::create_directories(lib / ".importando-abc123/f");
    // Hidden as well, but without the ".importando-" start, so the clean-up must leave it alone.
    fs::create_directories(lib / ".outra");
    apoio::esperar(b.init());
    EXPECT_EQ(pastas(), std::vector<std::string>{".outra"});

    const fs::path p = b.novaPastaProvisoria();
    EXPECT_EQ(p.parent_path(), lib);
    EXPECT_TRUE(fs::is_directory(p / "f"));
    Json m = Json::parse(R"({"id":"x1","nome":"Um","tipo":"regioes","regioes":[],"arquivos":{}})");
    // What was written comes back: the importer keeps it for its result.
    EXPECT_EQ(apoio::esperar(b.registrar(m, p)), m);
    // The provisional folder is gone because its content now lives under x1, as the listing at the
    // end shows.
    EXPECT_FALSE(fs::exists(p));
    ASSERT_EQ(b.importados.size(), 1u);
    EXPECT_EQ(b.nome("u:x1"), "Um");

    // Never over a registered one: the new folder goes, the old one stays.
    const fs::path outra = b.novaPastaProvisoria();
    Json m2 = m;
    m2["nome"] = "Dois";
    // m2 has the same id, x1, as the registered one and comes with a folder, so it must be
    // refused.
    const auto t = b.registrar(m2, outra);
    ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
    EXPECT_THROW(t.resultado(), std::system_error);
    EXPECT_FALSE(fs::exists(outra));
    EXPECT_EQ(b.nome("u:x1"), "Um");

    // Registered again without a folder: its description is replaced whole.
    apoio::esperar(b.registrar(m2));
    EXPECT_EQ(b.nome("u:x1"), "Dois");
    // The exact list also shows that neither the refused attempt nor the new description left a
    // folder behind.
    EXPECT_EQ(pastas(), (std::vector<std::string>{".outra", "x1"}));
    EXPECT_EQ(meta("x1")["nome"], "Dois");
}

}  // namespace

}  // namespace nucleo::importador

/*
 * Exercises the steps that turn files, folders and archives into an ordered set of named sources:
 * opening ZIPs, converting NCW samples, collecting folders and resolving the paths an instrument
 * asks for. A test fills a Fontes from memory or disk, runs the asynchronous step to its end, then
 * compares keys, bytes, progress texts or the failure message. The import limits sit in a
 * configuration shared by the process, which the fixture copies at the start and puts back after
 * each test. Keys are compared in order, since the place of a source is part of the contract.
 */
#include "nucleo/importacao/importador_fontes.h"

#include "apoio.h"
#include "audio_riff.h"
#include "formatos/ncw.h"
#include "ncw_fixture.h"
#include "zip_teste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace nucleo::importador {

namespace {

namespace fs = std::filesystem;
using apoio::EntradaZip;

// The bytes come by value, so the coroutine's frame owns them and the caller's may be gone when
// the task is read.
Tarefa<Bytes> pronto(Bytes b) { co_return b; }

// The loader keeps its own copy and starts a new task at each call, so one source can be read
// repeatedly. It is given no size, unlike a file on disk or an archive entry.
Fonte naMemoria(Bytes b) {
    return Fonte::carregada([b] { return pronto(b); });
}

// The i / 251 term keeps one 256-byte block from equalling the next, so swapped or repeated blocks
// show in a comparison: byte 0 is 0, while byte 256 is 1792 + 1, which wraps to 1.
Bytes repetido(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7 + i / 251);
    return b;
}

// Runs until the task is ready, then lets resultado() rethrow its failure. An empty string means
// the task succeeded, so comparing it with an expected message also catches a refusal that did not
// happen.
std::string falhaDe(const Tarefa<void> &t) {
    EXPECT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
    try {
        t.resultado();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// The same for tasks that carry a value, which is dropped: only the failure matters here.
template <class T>
std::string falhaDe(const Tarefa<T> &t) {
    EXPECT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
    try {
        t.resultado();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// The process id in the folder name keeps test runs going on at the same time apart. original is
// copied while the fixture is built, before a test body can change a limit.
struct FontesTeste : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("orvalis_fontes_" + std::to_string(::getpid()));
    Config original = config();
    std::vector<std::string> progresso;
    Progresso anotar = [this](const std::string &t) { progresso.push_back(t); };

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Done here and not in the tests, because this runs even when an ASSERT leaves the test
        // early.
        config() = original;
        fs::remove_all(dir);
    }
};

TEST_F(FontesTeste, ZipViraEntradasComPrefixoSemDetritosLinksNemSaidaDaImportacao) {
    const Bytes c4 = repetido(3000);
    fs::create_directories(dir / "Packs");
    // Folder entries, "._" files, __MACOSX, the name ".." and the link must vanish. The entries
    // with "../../" or a leading slash stay, but with their paths cut down to land under the
    // archive's prefix. inner.zip stays closed: only one level is opened.
    apoio::gravarZip(dir / "Packs/Piano.zip", {
                                                  {"Samples/", {}, true, false, true},
                                                  {"Samples/C4.wav", c4},
                                                  {"Samples/._C4.wav", repetido(10)},
                                                  {"__MACOSX/Samples/._C4.wav", repetido(10)},
                                                  {"inner.zip", apoio::bytesDeZip({{"x.wav", repetido(5)}})},
                                                  {"../../fora.wav", repetido(20), false},
                                                  {"/abs/x.wav", repetido(30)},
                                                  {"..", repetido(40)},
                                                  {"Samples/link.wav", apoio::bytesDeTexto("/etc/passwd"), false, true},
                                              });
    Fontes f;
    f.por("solto.wav", naMemoria(repetido(4)));
    f.por("Packs/Piano.zip", Fonte::doDisco(dir / "Packs/Piano.zip"));
    // A .dslibrary is opened as a ZIP too, and the prefix is the archive's key without its
    // extension, so this entry becomes "Lib/Lib.dspreset".
    f.por("Lib.dslibrary", naMemoria(apoio::bytesDeZip({{"Lib.dspreset", apoio::bytesDeTexto("<DecentSampler/>")}})));
    apoio::esperar(expandirZips(f, anotar));

    const std::vector<std::string> esperadas = {"solto.wav",
                                                "Packs/Piano/Samples/C4.wav",
                                                "Packs/Piano/inner.zip",
                                                "Packs/Piano/fora.wav",
                                                "Packs/Piano/abs/x.wav",
                                                "Lib/Lib.dspreset"};
    EXPECT_EQ(f.chaves(), esperadas);
    EXPECT_EQ(progresso, (std::vector<std::string>{"abrindo Piano.zip…", "abrindo Lib.dslibrary…"}));
    EXPECT_EQ(apoio::esperar(f.achar("Packs/Piano/Samples/C4.wav")->bytes(1 << 20)), c4);
    EXPECT_EQ(apoio::esperar(f.achar("Packs/Piano/fora.wav")->bytes(1 << 20)), repetido(20));
    EXPECT_EQ(apoio::esperar(f.achar("Lib/Lib.dspreset")->bytes(1 << 20)), apoio::bytesDeTexto("<DecentSampler/>"));
    // Only read, never unpacked: nothing new beside the archive or above it.
    EXPECT_FALSE(fs::exists(dir / "fora.wav"));
    // "../../fora.wav" would land in dir if resolved from Packs/Piano, and one level above it if
    // resolved from Packs, so both places are checked.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "fora.wav"));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir), {}), 2);  // Packs and Piano.zip
    // A limit below an entry's declared size refuses it before reading.
    EXPECT_EQ(falhaDe(f.achar("Packs/Piano/Samples/C4.wav")->bytes(100)), "grande demais (3000 bytes, o limite é 100)");
}

// Points the central record of every entry after the first at the first
// one's data: one stream stored once, named by every record.
Bytes compartilhandoDados(Bytes zip) {
    // The ZIP end record takes 22 bytes when the archive has no comment, so it starts that far
    // from the end; the signature check below confirms it.
    const std::size_t fim = zip.size() - 22;
    EXPECT_EQ(teste::de32(zip, fim), 0x06054b50u);
    const std::size_t n = zip[fim + 10] | zip[fim + 11] << 8;
    // Offset 16 of the end record says where the central directory begins. r walks its records,
    // while primeiro stays on the first as the source of the copies.
    std::size_t r = teste::de32(zip, fim + 16), primeiro = r;
    for (std::size_t i = 0; i < n; ++i) {
        // Shows that the walk is still in step: a wrong record length would land r somewhere
        // without this signature.
        EXPECT_EQ(teste::de32(zip, r), 0x02014b50u);
        if (i > 0)
            for (const std::size_t campo : {16, 20, 24, 42})
                teste::poe32(zip, r + campo, teste::de32(zip, primeiro + campo));
        // A central record is 46 fixed bytes plus a name, an extra field and a comment, whose
        // 16-bit lengths lie at offsets 28, 30 and 32.
        r +=
            46 + (zip[r + 28] | zip[r + 29] << 8) + (zip[r + 30] | zip[r + 31] << 8) + (zip[r + 32] | zip[r + 33] << 8);
    }
    return zip;
}

TEST_F(FontesTeste, CadaLimiteRecusaOArquivoInteiro) {
    struct Caso {
        const char *nome;
        std::function<void(Config &)> limite;
        std::vector<EntradaZip> entradas;
        int outras;  // sources already in the import
        std::string erro;
        // Changes the finished archive before it is read; by default it hands the bytes back as
        // they are.
        std::function<Bytes(Bytes)> mexer = [](Bytes b) { return b; };
    };
    std::vector<EntradaZip> pequenasDeZeros;
    for (int i = 0; i < 20; ++i) pequenasDeZeros.push_back({"z" + std::to_string(i) + ".wav", Bytes(1u << 20, 0)});
    // Each case breaks one rule. In "fontes" the archive's 2 entries are under the limit of 3, but
    // the 2 sources already there bring the total to 4. In "total" no entry is too large, yet 2000
    // + 2000 passes 3000. In "dados compartilhados" three records each claim the first entry's
    // 100000 bytes, 300000 in all, from an archive that stores them once.
    const std::vector<Caso> casos = {
        {"entradas",
         [](Config &c) { c.maxEntradas = 3; },
         {{"a", repetido(1)}, {"b", repetido(1)}, {"c", repetido(1)}, {"d", repetido(1)}},
         0,
         "Caps.zip: o ZIP tem 4 entradas (o limite é 3)"},
        {"fontes",
         [](Config &c) { c.maxEntradas = 3; },
         {{"a", repetido(1)}, {"b", repetido(1)}},
         2,
         "arquivos demais numa importação (o limite é 3)"},
        {"tamanho",
         [](Config &c) { c.maxEntrada = 1000; },
         {{"a", repetido(10)}, {"grande.wav", repetido(2000)}},
         0,
         "Caps.zip: a entrada grande.wav declara 2000 bytes (o limite é 1000)"},
        {"razão",
         [](Config &) {},
         {{"bomba.wav", Bytes(3u << 20, 0)}},
         0,
         "Caps.zip: a entrada bomba.wav expande mais de 1000 vezes"},
        {"total",
         [](Config &c) { c.maxImportacao = 3000; },
         {{"a", repetido(2000)}, {"b", repetido(2000)}},
         0,
         "Caps.zip: o ZIP declara mais de 3000 bytes"},
        // Twenty megabytes of silence in entries too small to be looked at one by one.
        {"razão do arquivo inteiro", [](Config &) {}, pequenasDeZeros, 0,
         "Caps.zip: o ZIP expande mais de 100 vezes o próprio tamanho"},
        {"dados compartilhados",
         [](Config &) {},
         {{"a.wav", repetido(100000), false}, {"b.wav", repetido(10), false}, {"c.wav", repetido(10), false}},
         0,
         "Caps.zip: o ZIP declara mais dados do que contém (entradas sobrepostas ou tamanhos falsos)",
         compartilhandoDados},
        {"espaço livre",
         [](Config &c) { c.espacoLivre = [](const fs::path &) { return std::uint64_t(3000); }; },
         {{"a", repetido(2000)}, {"b", repetido(2000)}},
         0,
         "Caps.zip: o ZIP expande para 4 KB, mais que o espaço livre no disco da biblioteca (3 KB)"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts from the original limits again, so that what one case set cannot decide the next.
        config() = original;
        c.limite(config());
        Fontes f;
        for (int i = 0; i < c.outras; ++i) f.por("o" + std::to_string(i), naMemoria({}));
        f.por("Caps.zip", naMemoria(c.mexer(apoio::bytesDeZip(c.entradas))));
        EXPECT_EQ(falhaDe(expandirZips(f, anotar, dir)), c.erro);
    }
    // Two archives that fit the free space one by one, not together.
    config() = original;
    config().espacoLivre = [](const fs::path &) { return std::uint64_t(5000); };
    Fontes duas;
    duas.por("A.zip", naMemoria(apoio::bytesDeZip({{"a", repetido(3000)}})));
    duas.por("B.zip", naMemoria(apoio::bytesDeZip({{"b", repetido(3000)}})));
    // The need adds up from one archive to the next: A.zip passes with 3000 of 5000, and B.zip
    // brings it to 6000, so the failure names the second.
    EXPECT_EQ(falhaDe(expandirZips(duas, anotar, dir)),
              "B.zip: o ZIP expande para 6 KB, mais que o espaço livre no disco da biblioteca (5 KB)");
    Fontes lixo;
    lixo.por("Lixo.zip", naMemoria(apoio::bytesDeTexto("isto não é um zip")));
    // rfind with position 0 gives 0 only when the text starts with the prefix. The detail after
    // the parenthesis is left out of the comparison.
    EXPECT_EQ(falhaDe(expandirZips(lixo, anotar)).rfind("Lixo.zip: ZIP danificado (", 0), 0u);
}

// Rewrites the sizes of the only entry, in its local header and in the
// central directory; the compressed size only when given.
Bytes comTamanhos(Bytes zip, std::uint32_t tamanho, std::optional<std::uint32_t> comprimido = {}) {
    // Returns the first match, which is enough for an archive of one entry. When nothing matches,
    // the failure is recorded and 0 returned, since ADD_FAILURE does not stop the function.
    const auto achar = [&](std::uint32_t assinatura) {
        for (std::size_t i = 0; i + 4 <= zip.size(); ++i)
            if (teste::de32(zip, i) == assinatura) return i;
        ADD_FAILURE() << "sem assinatura";
        return std::size_t(0);
    };
    // Both headers hold the sizes, at different offsets: 18 and 22 in the local one, 20 and 24 in
    // the central one. Changing both keeps them in agreement, so comparing one with the other
    // cannot reveal the false size.
    const std::size_t local = achar(0x04034b50), central = achar(0x02014b50);
    teste::poe32(zip, local + 22, tamanho);
    teste::poe32(zip, central + 24, tamanho);
    if (comprimido) {
        teste::poe32(zip, local + 18, *comprimido);
        teste::poe32(zip, central + 20, *comprimido);
    }
    return zip;
}

TEST_F(FontesTeste, GravarEmEscreveAosPedacosERecusaAntesDeEscrever) {
    const Bytes grande = repetido(3u << 20);
    apoio::gravarArquivo(dir / "disco.bin", grande);
    Fontes f;
    f.por("disco.bin", Fonte::doDisco(dir / "disco.bin"));
    f.por("memoria.bin", naMemoria(grande));
    // Expanding turns this into "Z/entrada.bin", the third kind of source; the loop then asks the
    // same of a file, of memory and of an archive entry.
    f.por("Z.zip", naMemoria(apoio::bytesDeZip({{"entrada.bin", grande}})));
    apoio::esperar(expandirZips(f, anotar));
    for (const std::string chave : {"disco.bin", "memoria.bin", "Z/entrada.bin"}) {
        SCOPED_TRACE(chave);
        const fs::path destino = dir / "copia.bin";
        // A limit equal to the size is accepted; one byte less, further down, is refused.
        EXPECT_EQ(apoio::esperar(f.achar(chave)->gravarEm(destino, grande.size())), grande.size());
        EXPECT_EQ(apoio::lerArquivo(destino), grande);
        // Without this the copy just made would still be there when the refused write is checked
        // for leaving no file.
        fs::remove(destino);
        const std::string erro = falhaDe(f.achar(chave)->gravarEm(destino, grande.size() - 1));
        EXPECT_EQ(erro.rfind("grande demais (", 0), 0u) << erro;
        // The disk and the archive say their size: nothing was written.
        if (chave != "memoria.bin") {
            // The source in memory declares no size, so for it only the refusal is checked, not
            // the absence of a file.
            EXPECT_FALSE(fs::exists(destino));
        }
    }
}

TEST_F(FontesTeste, TamanhoMentidoNuncaELidoAlemDoDeclarado) {
    const Bytes zip = apoio::bytesDeZip({{"s.wav", repetido(5000)}});
    // The last claims 1.5 GiB out of 3 MiB of a 5 KB archive: refused with
    // the directory, before anything is read, its memory never taken on the
    // claim's word.
    struct Caso {
        std::uint32_t declarado;
        std::optional<std::uint32_t> comprimido;
        std::string aoAbrir;  // the failure of the expansion, when there is one
    };
    // The first two sizes, below and above the real 5000, get through the expansion and fail on
    // reading. The third pair claims 2^29 * 3 bytes out of 2^20 * 3, a ratio of 512: that is under
    // the 1000 allowed to one entry, so the refusal has to come from comparing the claim with what
    // the archive holds.
    const std::vector<Caso> casos = {
        {100u, {}, ""},
        {9000u, {}, ""},
        {3u << 29, 3u << 20,
         "M.zip: o ZIP declara mais dados do que contém (entradas sobrepostas ou tamanhos falsos)"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.declarado);
        Fontes f;
        f.por("M.zip", naMemoria(comTamanhos(zip, c.declarado, c.comprimido)));
        if (!c.aoAbrir.empty()) {
            EXPECT_EQ(falhaDe(expandirZips(f, anotar)), c.aoAbrir);
            continue;
        }
        apoio::esperar(expandirZips(f, anotar));
        ASSERT_EQ(*f.achar("M/s.wav")->tamanho, c.declarado);
        // Reads with the configured maximum as its limit, so the failure comes from the damaged
        // data and not from a limit set too low.
        EXPECT_EQ(falhaDe(f.achar("M/s.wav")->bytes(config().maxEntrada)).rfind("M.zip: ZIP danificado (s.wav: ", 0),
                  0u);
    }
}

TEST_F(FontesTeste, NcwViraWavNoFimEOQueFalhaFica) {
    std::vector<teste::Palavras> canais(2, teste::Palavras(700));
    // One channel rises and the other falls, for positive and negative differences. The negative
    // values wrap in 32 bits: at i = 2 the channels hold 6 and 0xFFFFFFFE.
    for (std::size_t i = 0; i < 700; ++i) canais[0][i] = std::uint32_t(i * 3), canais[1][i] = std::uint32_t(-int(i));
    const Bytes ncw = teste::codificar(canais, 16, [](auto a) { return teste::delta(a, 16); });
    Bytes truncado = ncw;
    // Leaves enough to be recognised as NCW, so this source fails with truncated data, while
    // ruim.ncw fails as not being NCW at all.
    truncado.resize(200);

    Fontes f;
    f.por("Strings/ruim.ncw", naMemoria(repetido(40)));
    f.por("Strings/A3.ncw", naMemoria(ncw));
    f.por("Strings/cortado.ncw", naMemoria(truncado));
    f.por("x.wav", naMemoria({}));
    std::vector<fs::path> temporarias;
    const ResultadoNcw r = apoio::esperar(expandirNcw(f, anotar, temporarias));

    EXPECT_EQ(r.convertidos, 1);
    ASSERT_EQ(r.falhas.size(), 2u);
    EXPECT_EQ(r.falhas[0], "ruim.ncw: não é um NCW válido");
    EXPECT_EQ(r.falhas[1].rfind("cortado.ncw: NCW: dados truncados", 0), 0u);
    // The converted source leaves its place and its WAV goes to the end; those that failed keep
    // both name and place. x.wav is not counted in the "1/3" of the progress text.
    EXPECT_EQ(f.chaves(),
              (std::vector<std::string>{"Strings/ruim.ncw", "Strings/cortado.ncw", "x.wav", "Strings/A3.wav"}));
    EXPECT_EQ(progresso.front(), "descomprimindo ruim.ncw (1/3)…");
    ASSERT_EQ(temporarias.size(), 1u);
    EXPECT_EQ(temporarias[0].filename().string().rfind("orvalis_ncw_", 0), 0u);
    EXPECT_EQ(f.achar("Strings/A3.wav")->caminho, temporarias[0] / "0.wav");
    EXPECT_EQ(apoio::esperar(f.achar("Strings/A3.wav")->bytes(1 << 20)), formatos::ncw::ncwParaWav(ncw));
    // The converted source points into this folder, so it can go only after the bytes were read.
    // expandirNcw hands the folders over in temporarias and leaves the removal to its caller.
    for (const auto &p : temporarias) fs::remove_all(p);
}

TEST_F(FontesTeste, PastaPeloProprioNomeSemOcultosNemLinks) {
    for (const char *f : {"Piano/b.wav", "Piano/a/c.wav", "Piano/.oculto.wav", "Piano/.git/x.wav", "fora.wav"}) {
        fs::create_directories((dir / f).parent_path());
        std::ofstream(dir / f) << f;
    }
    fs::create_symlink(dir / "fora.wav", dir / "Piano/link.wav");
    // This link leads back to the folder that contains Piano; following it would walk the same
    // tree again and again.
    fs::create_directory_symlink(dir, dir / "Piano/volta");
    const auto f = apoio::esperar(coletarPasta(dir / "Piano//"));
    // A file is hidden by its own name only: .oculto.wav is left out, while x.wav inside .git
    // stays. The two slashes at the end of the request do not empty the folder's name.
    EXPECT_EQ(f->chaves(), (std::vector<std::string>{"Piano/.git/x.wav", "Piano/a/c.wav", "Piano/b.wav"}));
    EXPECT_EQ(f->achar("Piano/b.wav")->caminho, dir / "Piano/b.wav");

    // Files by their names, folders by theirs; a later one replaces an earlier.
    fs::create_directories(dir / "Outra");
    std::ofstream(dir / "Outra/b.wav") << "outro";
    const auto g = apoio::esperar(coletarArquivos({dir / "Piano/b.wav", dir / "Piano/a", dir / "Outra/b.wav"}));
    // b.wav keeps the place of the first file with that name and takes the path of the last.
    EXPECT_EQ(g->chaves(), (std::vector<std::string>{"b.wav", "a/c.wav"}));
    EXPECT_EQ(g->achar("b.wav")->caminho, dir / "Outra/b.wav");
}

TEST(Fontes, TrocarMantemOLugarETirarApaga) {
    Fontes f;
    f.por("a", naMemoria({1}));
    f.por("b", naMemoria({2}));
    f.por("a", naMemoria({3}));
    EXPECT_EQ(f.chaves(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(apoio::esperar(f.achar("a")->bytes(10)), Bytes{3});
    f.tirar("a");
    EXPECT_EQ(f.chaves(), std::vector<std::string>{"b"});
    EXPECT_EQ(f.achar("a"), nullptr);
}

TEST(Resolvedor, CasoExtensaoENomeDoArquivo) {
    Fontes f;
    for (const char *k :
         {"Inst/Samples/C4.wav", "Inst/piano.flac", "Inst/kick.wav", "Other/D4.wav", "Mais/D4.wav", "Órgão/Lá.wav"})
        f.por(k, naMemoria({}));
    const Resolvedor resolver(f);
    // Case is ignored beyond ASCII, as in "ÓRGÃO", and backslashes count as slashes. A wrong or
    // absent extension still finds the sample, so piano.wav gives piano.flac. When the folder does
    // not match, the file name alone decides: D4.wav exists in two folders and the one put first
    // wins, although "Mais" sorts before "Other". A request with no name left, "..", finds
    // nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"inst/samples/c4.WAV", "Inst/Samples/C4.wav"},
        {"Inst\\Samples\\C4.wav", "Inst/Samples/C4.wav"},
        {"Inst/piano.wav", "Inst/piano.flac"},
        {"Inst/kick", "Inst/kick.wav"},
        {"Inst/samples/D4.wav", "Other/D4.wav"},
        {"../../Inst/./kick.wav", "Inst/kick.wav"},
        {"ÓRGÃO/LÁ.WAV", "Órgão/Lá.wav"},
        {"nada.wav", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[pedido, chave] : casos) EXPECT_EQ(resolver(pedido), chave) << pedido;
}

}  // namespace

}  // namespace nucleo::importador

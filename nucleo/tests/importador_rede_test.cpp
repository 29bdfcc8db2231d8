// Imports by address and from a code-host repository, against the HTTP
// server on 127.0.0.1 standing in for both hosts.
#include "apoio.h"
#include "audio_riff.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/importacao/importador.h"
#include "nucleo/servicos/servicos.h"
#include "plataforma/plataforma.h"
#include "servidor_http.h"
#include "sf2_fixture.h"
#include "zip_teste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace nucleo::importador {

namespace {

namespace fs = std::filesystem;
using apoio::RespostaHttp;

// Passes the length explicitly, so zero bytes inside binary data do not end the copy early.
QByteArray qbytes(const std::vector<std::uint8_t> &b) {
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

// The WAV is written to disk and read back, so c4.wav stays in p until the fixture removes the
// folder.
QByteArray bytesWav(const fs::path &p, const char *nome) {
    apoio::escreverSeno(p / nome, 440, apoio::kWav, 480);
    return qbytes(apoio::lerArquivo(p / nome));
}

RespostaHttp corpo(const QByteArray &b, int status = 200) {
    RespostaHttp r;
    r.status = status;
    r.corpo = b;
    return r;
}

// Gives each test a server of its own and points the process-wide state at it: the library, the
// import configuration, the usage callback and TMPDIR. SetUp changes these before a test and
// TearDown puts them back, so a new setting changed here needs its counterpart there.
struct ImportadorRedeTeste : ::testing::Test {
    apoio::ServidorHttp servidor;
    Biblioteca &b = Biblioteca::i();
    fs::path dir = fs::temp_directory_path() / ("orvalis_rede_" + std::to_string(::getpid()));
    Config original = config();
    std::vector<std::string> progresso;
    Progresso anotar = [this](const std::string &t) { progresso.push_back(t); };
    // The origins the usage events name.
    std::vector<std::string> origens;
    // Downloads go to a temporary folder of this test's own, so the check for leftovers never sees
    // another process's downloads.
    std::optional<std::string> tmpdirOriginal;

    void SetUp() override {
        // Copied into a string because the setenv below may invalidate the pointer. An empty
        // optional records that the variable was not set, which differs from being set to an empty
        // text.
        if (const char *t = std::getenv("TMPDIR")) tmpdirOriginal = t;
        // The callback holds this, so TearDown has to clear it before the fixture is destroyed. An
        // event without a text "origem" throws here.
        definirEventoUso([this](const std::string &, const ParametrosAnalytics &p) {
            origens.push_back(std::get<std::string>(p.at("origem")));
        });
        fs::remove_all(dir);
        fs::create_directories(dir / "lib");
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        b.limpar();
        b.pasta = dir / "lib";
        Servicos::i().registrar(plataforma::downloadsHttp());
        // Both hosts become paths on the one server, so the prefixes /api and /raw in the recorded
        // requests tell a listing from a file.
        config().apiCodigo = servidor.url("/api").toString().toStdString();
        config().rawCodigo = servidor.url("/raw").toString().toStdString();
        config().prazoMs = 2000;
    }
    void TearDown() override {
        definirEventoUso({});
        b.limpar();
        b.pasta.reset();
        config() = original;
        // TMPDIR goes back before dir is removed, so it is not left naming a deleted folder. A
        // variable that was not set at the start is unset again.
        if (tmpdirOriginal)
            ::setenv("TMPDIR", tmpdirOriginal->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(dir);
    }

    // Returns the value with an empty message, or no value with the failure's text, so a test can
    // print the reason when the import it expected did not come.
    template <class T>
    std::pair<std::optional<T>, std::string> resultadoDe(const Tarefa<T> &t) {
        EXPECT_TRUE(apoio::rodarAte([&] { return t.pronta(); }, 20000));
        try {
            return {t.resultado(), ""};
        } catch (const std::exception &e) {
            return {std::nullopt, e.what()};
        }
    }
    // The targets in the order the server recorded them, with the query included; tests use the
    // list to check what was asked for and how often.
    std::vector<std::string> alvos() const {
        std::vector<std::string> r;
        for (const auto &p : servidor.pedidos()) r.push_back(p.alvo.toStdString());
        return r;
    }
};

std::vector<std::string> nomes(const ResultadoImport &r) {
    std::vector<std::string> n;
    for (const auto &m : r.instrumentos) n.push_back(m["nome"]);
    return n;
}

TEST_F(ImportadorRedeTeste, PorEndereco) {
    auto sf = teste::fonteSimples({});
    // The title inside the file says nothing useful, so the instrument is expected to take its
    // name from the address, with %20 decoded: "Meu Piano".
    sf.nome = "Untitled";
    servidor.responder("/f/Meu%20Piano.sf2", corpo(qbytes(sf.bytes())));
    // An address that ends in a slash gives no file name. The download itself works, so the
    // outcome is a result with one warning and no failure.
    servidor.responder("/f/", corpo("<html/>"));
    const QByteArray c4 = bytesWav(dir, "c4.wav");
    const std::vector<std::uint8_t> wav(c4.begin(), c4.end());
    servidor.responder("/f/pack.zip", corpo(qbytes(apoio::bytesDeZip({{"Piano_C4.wav", wav}, {"Piano_E4.wav", wav}}))));
    servidor.responder("/f/para-arquivo", RespostaHttp::redirecionar("file:///etc/passwd"));
    const std::string base = servidor.url("").toString().toStdString();

    // The decoded name says what it is; the host is the origin.
    const auto [piano, erro] = resultadoDe(importarDeUrl("  " + base + "/f/Meu%20Piano.sf2 ", anotar, "CC0"));
    ASSERT_TRUE(piano) << erro;
    EXPECT_EQ(nomes(*piano), std::vector<std::string>{"Meu Piano"});
    EXPECT_EQ(piano->instrumentos[0]["origem"], "127.0.0.1");
    EXPECT_EQ(piano->instrumentos[0]["licenca"], "CC0");
    EXPECT_EQ(progresso.front(), "baixando…");
    EXPECT_EQ(origens, std::vector<std::string>{"url"});  // the kind, never the host

    const auto [semNome, erro2] = resultadoDe(importarDeUrl(base + "/f/", anotar));
    ASSERT_TRUE(semNome) << erro2;
    ASSERT_EQ(semNome->avisos.size(), 1u);
    EXPECT_EQ(semNome->avisos[0].rfind("Nada reconhecido.", 0), 0u);

    // An archive is read in place, its entries stored.
    const auto [zip, erro3] = resultadoDe(importarDeUrl(base + "/f/pack.zip", anotar));
    ASSERT_TRUE(zip) << erro3;
    // The C4 and E4 samples form a single instrument, named after the archive.
    EXPECT_EQ(nomes(*zip), std::vector<std::string>{"pack"});

    const std::size_t antes = servidor.pedidos().size();
    // pedidos is what an address may cost: 0 when it is refused before the server is contacted, 1
    // when the answer itself brings the failure. The redirect counts one because its target is
    // refused without a second request.
    struct Caso {
        std::string url;
        std::string erro;
        std::size_t pedidos;
    };
    for (const auto &c : std::vector<Caso>{{base + "/f/nada.sf2", "HTTP 404", 1},
                                           {base + "/f/para-arquivo", "redirecionamento recusado para file:", 1},
                                           {"file:///etc/passwd", "URL inválida", 0},
                                           {"http:///sem-host", "URL inválida", 0},
                                           {"ftp://127.0.0.1/x.sf2", "URL inválida", 0}}) {
        SCOPED_TRACE(c.url);
        const std::size_t n = servidor.pedidos().size();
        const auto [r, e] = resultadoDe(importarDeUrl(c.url, anotar));
        EXPECT_FALSE(r);
        EXPECT_EQ(e.rfind(c.erro, 0), 0u) << e;
        EXPECT_EQ(servidor.pedidos().size() - n, c.pedidos);
    }
    EXPECT_EQ(servidor.pedidos().size() - antes, 2u);
    // Nothing downloaded is left behind.
    for (const auto &e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(e.path().filename().string().rfind("orvalis_download_", 0), 0u) << e.path();
}

// The first step a download reports reads in the player's language too.
TEST_F(ImportadorRedeTeste, OPrimeiroPassoDeUmDownloadLeNaLinguaDoJogador) {
    const std::string base = servidor.url("").toString().toStdString();
    // The address has no answer registered and ends in a 404. That is enough here, as the first
    // progress text is reported before the download fails.
    for (const auto &[lingua, passo] : {std::pair{"en", "downloading…"}, std::pair{"es", "descargando…"}}) {
        SCOPED_TRACE(lingua);
        Idioma::atual() = lingua;
        // Emptied for each language; otherwise front() would still give the first step of the
        // previous pass.
        progresso.clear();
        EXPECT_FALSE(resultadoDe(importarDeUrl(base + "/f/nada.sf2", anotar)).first);
        EXPECT_EQ(progresso.empty() ? "" : progresso.front(), passo);
    }
    // Put back by hand, since this test uses no scoped object and others compare Portuguese
    // messages.
    Idioma::atual() = "pt";
}

TEST_F(ImportadorRedeTeste, PastaDoRepositorio) {
    const QByteArray c4 = bytesWav(dir, "c4.wav");
    // Only two entries may be downloaded. "Inst" is a folder, leia.txt does not match the filter,
    // the paths with ".." and with an empty segment are not accepted, and Piano_G4.wav lies
    // outside the folder asked for.
    const Json listagem = {{"truncated", true},
                           {"tree",
                            {{{"path", "Inst"}, {"type", "tree"}},
                             {{"path", "Inst/Piano_C4.wav"}, {"type", "blob"}},
                             {{"path", "Inst/Piano E4.wav"}, {"type", "blob"}},
                             {{"path", "Inst/leia.txt"}, {"type", "blob"}},
                             {{"path", "Inst/../fora.wav"}, {"type", "blob"}},
                             {{"path", "Inst//duplo.wav"}, {"type", "blob"}},
                             {{"path", "Outra/Piano_G4.wav"}, {"type", "blob"}}}}};
    // Registered without a query, although the request arrives with "?recursive=1": the server
    // answers by the path. The space in the branch name has to arrive as %20.
    servidor.responder("/api/repos/dono/sons/git/trees/main%20ramo", corpo(QByteArray::fromStdString(listagem.dump())));
    servidor.responder("/raw/dono/sons/main%20ramo/Inst/Piano_C4.wav", corpo(c4));
    servidor.responder("/raw/dono/sons/main%20ramo/Inst/Piano%20E4.wav", corpo(c4));

    // The filter is written in capitals and still has to match the ".wav" files, so its case is
    // ignored.
    const Repositorio espec = {{"repo", "dono/sons"}, {"ramo", "main ramo"}, {"pasta", "Inst"}, {"filtro", "\\.WAV$"}};
    const auto [r, erro] = resultadoDe(importarDoGitHub(espec, "CC0", "Meu Piano", anotar));
    ASSERT_TRUE(r) << erro;
    EXPECT_EQ(origens, std::vector<std::string>{"repositorio"});
    // One instrument: it takes the given name, in its description too.
    ASSERT_EQ(nomes(*r), std::vector<std::string>{"Meu Piano"});
    EXPECT_EQ(b.nome("u:" + r->instrumentos[0]["id"].get<std::string>()), "Meu Piano");
    EXPECT_EQ(r->instrumentos[0]["origem"], "github.com/dono/sons");
    // A truncated listing does not stop the import: what was listed is brought in and a single
    // warning tells the player.
    ASSERT_EQ(r->avisos.size(), 1u);
    EXPECT_EQ(r->avisos[0].rfind("A listagem do GitHub veio incompleta", 0), 0u);
    // The whole list is compared, in order, so an extra request for one of the rejected entries
    // would fail here.
    EXPECT_EQ(alvos(), (std::vector<std::string>{"/api/repos/dono/sons/git/trees/main%20ramo?recursive=1",
                                                 "/raw/dono/sons/main%20ramo/Inst/Piano_C4.wav",
                                                 "/raw/dono/sons/main%20ramo/Inst/Piano%20E4.wav"}));
}

TEST_F(ImportadorRedeTeste, RepositorioRecusadoOuVazio) {
    servidor.responder("/api/repos/dono/limite/git/trees/main", corpo("{}", 403));
    servidor.responder("/api/repos/dono/vazio/git/trees/main", corpo(R"({"tree":[]})"));
    struct Caso {
        Repositorio espec;
        std::string erro;
        std::size_t pedidos;
    };
    // The first two fail on the server's answer and cost one request. The others must be refused
    // before the network is touched: a repository that is not exactly owner and name, a branch or
    // path with "..", "." or an empty segment, a control character, an expression that does not
    // compile. ramoSamples and sfz go through the same checks as ramo and pasta.
    const std::vector<Caso> casos = {
        {{{"repo", "dono/limite"}, {"ramo", "main"}, {"pasta", "x"}},
         "GitHub respondeu 403 (limite de 60 consultas por hora — tente mais tarde)",
         1},
        {{{"repo", "dono/vazio"}, {"ramo", "main"}, {"pasta", "x"}}, "pasta vazia ou não encontrada no repositório", 1},
        {{{"repo", "dono"}, {"ramo", "main"}, {"pasta", "x"}}, "repositório inválido: dono", 0},
        {{{"repo", "dono/../x"}, {"ramo", "main"}, {"pasta", "x"}}, "repositório inválido: dono/../x", 0},
        {{{"repo", "dono/a b"}, {"ramo", "main"}, {"pasta", "x"}}, "repositório inválido: dono/a b", 0},
        {{{"repo", "dono/x"}, {"ramo", ".."}, {"pasta", "x"}}, "ramo inválido: ..", 0},
        {{{"repo", "dono/x"}, {"ramo", "main"}, {"sfz", "a.sfz"}, {"ramoSamples", "a//b"}}, "ramo inválido: a//b", 0},
        {{{"repo", "dono/x"}, {"ramo", "main"}, {"pasta", ""}}, "caminho inválido no repositório: ", 0},
        {{{"repo", "dono/x"}, {"ramo", "main"}, {"pasta", "a/./b"}}, "caminho inválido no repositório: a/./b", 0},
        {{{"repo", "dono/x"}, {"ramo", "main"}, {"sfz", "a\x01.sfz"}}, "caminho inválido no repositório: a", 0},
        {{{"repo", "dono/x"}, {"ramo", "main"}, {"pasta", "x"}, {"filtro", "(aberto"}},
         "filtro inválido: (aberto (",
         0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.erro);
        const std::size_t n = servidor.pedidos().size();
        const auto [r, e] = resultadoDe(importarDoGitHub(c.espec, "", "x", anotar));
        EXPECT_FALSE(r);
        // Compares only the beginning, because the detail that follows may come from elsewhere,
        // such as the regular expression library's own text after "(aberto (".
        EXPECT_EQ(e.rfind(c.erro, 0), 0u) << e;
        EXPECT_EQ(servidor.pedidos().size() - n, c.pedidos);
    }
}

TEST_F(ImportadorRedeTeste, SfzDoRepositorioComSamplesDeOutroRamo) {
    const QByteArray c4 = bytesWav(dir, "c4.wav");
    // falta.sfz has no answer registered and gives a 404, which an include may do without failing
    // the import. The percent sign in "D%204.wav" belongs to the file name: it is not decoded, and
    // in the request it becomes %25, giving D%25204.wav.
    servidor.responder("/raw/dono/vsco/SFZ/Cordas/Violino.sfz",
                       corpo("#include \"defs.sfz\"\n#include \"falta.sfz\"\n<region> sample=$S/C4.wav key=60\n"
                             "<region> sample=$S/C4.wav key=61\n<region> sample=Samples/D%204.wav key=62\n"));
    // The definition has to reach the file that includes it: "$S/C4.wav" becomes "Samples/C4.wav",
    // taken relative to Cordas and fetched from the master branch.
    servidor.responder("/raw/dono/vsco/SFZ/Cordas/defs.sfz", corpo("#define $S Samples\n"));
    servidor.responder("/raw/dono/vsco/master/Cordas/Samples/C4.wav", corpo(c4));
    servidor.responder("/raw/dono/vsco/master/Cordas/Samples/D%25204.wav", corpo(c4));
    const Repositorio espec = {
        {"repo", "dono/vsco"}, {"ramo", "SFZ"}, {"ramoSamples", "master"}, {"sfz", "Cordas/Violino.sfz"}};
    const auto [r, erro] = resultadoDe(importarDoGitHub(espec, "CC0", "Violinos", anotar));
    ASSERT_TRUE(r) << erro;
    ASSERT_EQ(nomes(*r), std::vector<std::string>{"Violinos"});
    EXPECT_TRUE(r->avisos.empty());
    // Three regions make three zones, although two of them share C4.wav.
    EXPECT_EQ(r->instrumentos[0]["detalhe"], Json::parse(R"({"tipo":"zonas","quantos":3})"));
    // The SFZ and each include once; each sample once, when stored.
    std::vector<std::string> a = alvos();
    // Sorted, so the check covers which files were asked for and how often, not the order of the
    // downloads.
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (std::vector<std::string>{"/raw/dono/vsco/SFZ/Cordas/Violino.sfz",
                                           "/raw/dono/vsco/SFZ/Cordas/defs.sfz", "/raw/dono/vsco/SFZ/Cordas/falta.sfz",
                                           "/raw/dono/vsco/master/Cordas/Samples/C4.wav",
                                           "/raw/dono/vsco/master/Cordas/Samples/D%25204.wav"}));
    // The total counts the two distinct samples, not the three regions.
    EXPECT_NE(std::find(progresso.begin(), progresso.end(), "baixando 2/2"), progresso.end());

    // A sample that cannot be fetched fails that instrument only.
    servidor.responder("/raw/dono/vsco/master/Cordas/Samples/D%25204.wav", corpo("", 500));
    const auto [semSample, erro1] = resultadoDe(importarDoGitHub(espec, "CC0", "Violinos", anotar));
    ASSERT_TRUE(semSample) << erro1;
    // The task itself succeeds; the instrument is left out and the warning names the SFZ, the path
    // in the repository and the reason.
    EXPECT_TRUE(semSample->instrumentos.empty());
    EXPECT_EQ(semSample->avisos, std::vector<std::string>{"Violino.sfz: Cordas/Samples/D%204.wav: HTTP 500"});

    // An include that fails other than by not being there ends it all.
    servidor.responder("/raw/dono/vsco/SFZ/Cordas/falta.sfz", corpo("", 500));
    // The sample still answers 500 as well, but the failing include is met first. That is why the
    // error is the bare "HTTP 500", without the file names the warning above carries.
    const auto [r2, erro2] = resultadoDe(importarDoGitHub(espec, "CC0", "Violinos", anotar));
    EXPECT_FALSE(r2);
    EXPECT_EQ(erro2, "HTTP 500");
}

}  // namespace

}  // namespace nucleo::importador

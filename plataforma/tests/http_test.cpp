// The download client against the HTTP server on 127.0.0.1: nothing here
// goes outside the machine.
#include <QSslSocket>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "apoio.h"
#include "gerado.h"
#include "plataforma/plataforma.h"
#include "servidor_http.h"

namespace {

using apoio::RespostaHttp;
using nucleo::PedidoGet;
using nucleo::RespostaGet;

struct ClienteHttpTeste : ::testing::Test {
    apoio::ServidorHttp servidor;
    std::unique_ptr<nucleo::ClienteHttp> cliente = plataforma::downloadsHttp();

    PedidoGet pedido(const QString &caminho, std::uint64_t limite = 1000) const {
        PedidoGet p;
        p.url = servidor.url(caminho).toEncoded().toStdString();
        p.limite = limite;
        p.prazoMs = 1000;
        p.maxRedirecionamentos = 5;
        return p;
    }
    // The answer, or the text of the failure.
    std::pair<std::optional<RespostaGet>, std::string> obter(PedidoGet p) {
        const auto t = cliente->obter(std::move(p));
        EXPECT_TRUE(apoio::rodarAte([&] { return t.pronta(); }, 10000));
        try {
            return {t.resultado(), ""};
        } catch (const nucleo::ErroHttp &e) {
            return {std::nullopt, e.what()};
        }
    }
};

RespostaHttp corpo(const QByteArray &b) {
    RespostaHttp r;
    r.corpo = b;
    return r;
}

TEST_F(ClienteHttpTeste, RespostasFalhasELimites) {
    servidor.responder("/ok", corpo("olá"));
    RespostaHttp lento;
    lento.semResposta = true;
    servidor.responder("/lento", lento);
    servidor.responder("/grande", corpo(QByteArray(5000, 'x')));
    RespostaHttp semTamanho = corpo(QByteArray(5000, 'x'));
    semTamanho.semTamanho = true;
    servidor.responder("/grande-sem-tamanho", semTamanho);
    RespostaHttp cortado = corpo("curto");
    cortado.tamanhoAnunciado = 500;
    servidor.responder("/cortado", cortado);
    servidor.responder("/r1", RespostaHttp::redirecionar("/r2"));
    servidor.responder("/r2", RespostaHttp::redirecionar(servidor.url("/r3").toEncoded(), 301));
    servidor.responder("/r3", RespostaHttp::redirecionar("ok", 307));
    servidor.responder("/arquivo", RespostaHttp::redirecionar("file:///etc/passwd"));
    servidor.responder("/ftp", RespostaHttp::redirecionar("ftp://127.0.0.1/x"));
    const QString base = servidor.url("").toString();

    struct Caso {
        const char *nome;
        PedidoGet pedido;
        int status;  // 0: fails
        std::string texto;
        std::size_t pedidos;
    };
    PedidoGet poucos = pedido("/r1");
    poucos.maxRedirecionamentos = 2;
    PedidoGet comSegredos = pedido("/lento");
    comSegredos.url = "http://eu:senha@127.0.0.1:" + std::to_string(servidor.porta()) + "/lento?token=abc";
    PedidoGet invalida = pedido("/ok");
    invalida.url = "file:///etc/passwd";
    const std::vector<Caso> casos = {
        {"200", pedido("/ok"), 200, "olá", 1},
        {"404 é uma resposta", pedido("/nada"), 404, "", 1},
        {"sem resposta no prazo", pedido("/lento"), 0, "tempo esgotado (1 s) em " + (base + "/lento").toStdString(), 1},
        {"o erro não mostra usuário, senha nem consulta", comSegredos, 0,
         "tempo esgotado (1 s) em " + (base + "/lento").toStdString(), 1},
        {"grande com tamanho", pedido("/grande"), 0,
         "resposta grande demais em " + (base + "/grande").toStdString() + " (o limite é 1000 bytes)", 1},
        {"grande sem tamanho", pedido("/grande-sem-tamanho"), 0,
         "resposta grande demais em " + (base + "/grande-sem-tamanho").toStdString() + " (o limite é 1000 bytes)", 1},
        {"corpo menor que o anunciado", pedido("/cortado"), 0, "falha de rede em", 1},
        {"cadeia de redirecionamentos", pedido("/r1"), 200, "olá", 4},
        {"redirecionamentos demais", poucos, 0,
         "redirecionamentos demais a partir de " + (base + "/r3").toStdString() + " (o limite é 2)", 3},
        {"redirecionar para file:", pedido("/arquivo"), 0, "redirecionamento recusado para file:///etc/passwd", 1},
        {"redirecionar para ftp:", pedido("/ftp"), 0, "redirecionamento recusado para ftp://127.0.0.1/x", 1},
        {"endereço que não é http", invalida, 0, "URL inválida", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const std::size_t antes = servidor.pedidos().size();
        const auto [resposta, erro] = obter(c.pedido);
        if (c.status) {
            ASSERT_TRUE(resposta) << erro;
            EXPECT_EQ(resposta->status, c.status);
            EXPECT_EQ(std::string(resposta->corpo.begin(), resposta->corpo.end()), c.texto);
        } else {
            EXPECT_FALSE(resposta);
            EXPECT_EQ(erro.rfind(c.texto, 0), 0u) << erro;
        }
        EXPECT_EQ(servidor.pedidos().size() - antes, c.pedidos);
    }
}

TEST_F(ClienteHttpTeste, CorpoVaiParaOArquivoAosPoucos) {
    RespostaHttp aosPoucos = corpo(QByteArray(3000, 'y'));
    aosPoucos.pedaco = 700;
    aosPoucos.intervaloMs = 5;
    servidor.responder("/aos-poucos", aosPoucos);
    const auto destino = std::filesystem::temp_directory_path() / ("orvalis_http_" + std::to_string(::getpid()));
    PedidoGet p = pedido("/aos-poucos", 5000);
    p.arquivo = destino;
    const auto [resposta, erro] = obter(p);
    ASSERT_TRUE(resposta) << erro;
    EXPECT_TRUE(resposta->corpo.empty());
    std::ifstream f(destino, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), std::string(3000, 'y'));
    std::filesystem::remove(destino);
}

TEST_F(ClienteHttpTeste, DownloadLentoMasVivoTerminaEContaOQueChegou) {
    // 25 pieces a tenth of a second apart: longer than the deadline in all,
    // never that long without a byte.
    RespostaHttp lento;
    lento.gerado = 25 * 400;
    lento.pedaco = 400;
    lento.intervaloMs = 100;
    servidor.responder("/lento-vivo", lento);
    RespostaHttp semTamanho = lento;
    semTamanho.semTamanho = true;
    servidor.responder("/lento-sem-tamanho", semTamanho);
    for (const char *caminho : {"/lento-vivo", "/lento-sem-tamanho"}) {
        SCOPED_TRACE(caminho);
        PedidoGet p = pedido(caminho, 20000);
        p.prazoMs = 2000;
        const auto [resposta, erro] = obter(p);
        ASSERT_TRUE(resposta) << erro;
        EXPECT_EQ(resposta->corpo.size(), 10000u);
        EXPECT_EQ(resposta->tamanho, 10000u);
        EXPECT_EQ(resposta->corpo[9999], apoio::byteGerado(9999));
    }
}

// The file the body went to holds exactly the generated body of n bytes.
::testing::AssertionResult corpoGerado(const std::filesystem::path &arquivo, std::uint64_t n) {
    std::ifstream f(arquivo, std::ios::binary);
    std::vector<char> pedaco(1 << 20);
    std::uint64_t i = 0;
    while (f.read(pedaco.data(), std::streamsize(pedaco.size())) || f.gcount() > 0) {
        for (std::streamsize k = 0; k < f.gcount(); ++k, ++i)
            if (std::uint8_t(pedaco[std::size_t(k)]) != apoio::byteGerado(i))
                return ::testing::AssertionFailure() << "byte " << i << " differs";
    }
    if (i != n) return ::testing::AssertionFailure() << i << " bytes, not " << n;
    return ::testing::AssertionSuccess();
}

// A large body from a server that sends as fast as the network takes it,
// while the UI thread is busy: the client lets only a small buffer pile up
// ahead of the file, so the server soon has to wait, with or without a length.
TEST(ClienteHttpGrande, CorpoGrandeVaiAoArquivoSemSeAcumularNaMemoria) {
    apoio::ServidorHttp servidor(apoio::ServidorHttp::Onde::threadPropria);
    constexpr std::uint64_t kTamanho = 256u << 20;
    // The client's read buffer, and what it may hold at most: one read of
    // its socket may bring all the kernel holds for it.
    constexpr std::int64_t kBufferDoCliente = 1 << 20, kAcumuloAceito = 64 << 20;
    // Readings in a row that find nothing moved while bytes wait for the
    // client: it has stopped reading, not merely paused between two reads.
    constexpr int kLeiturasEmRepouso = 20;
    RespostaHttp comTamanho;
    comTamanho.gerado = kTamanho;
    RespostaHttp semTamanho = comTamanho;
    semTamanho.semTamanho = true;
    servidor.responder("/grande", comTamanho);
    servidor.responder("/grande-sem-tamanho", semTamanho);
    const auto cliente = plataforma::downloadsHttp();
    const auto destino = std::filesystem::temp_directory_path() / ("orvalis_http_grande_" + std::to_string(::getpid()));
    for (const char *caminho : {"/grande", "/grande-sem-tamanho"}) {
        SCOPED_TRACE(caminho);
        PedidoGet p;
        p.url = servidor.url(caminho).toEncoded().toStdString();
        p.limite = kTamanho;
        p.prazoMs = 60000;
        p.arquivo = destino;
        std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> vistos;
        p.progresso = [&](std::uint64_t n, std::optional<std::uint64_t> total) { vistos.emplace_back(n, total); };
        const int conexoes = servidor.fluxo().conexoes;
        const auto t = cliente->obter(p);
        ASSERT_TRUE(apoio::rodarAte(
            [&] {
                const auto f = servidor.fluxo();
                return f.conexoes > conexoes && f.lidos > 0;
            },
            20000));
        // Busy: no event handled, so nothing more reaches the file. What the
        // client read and has not written is in its memory: the buffer it
        // lets Qt fill, and what one read of the socket brings. Then it reads
        // no more, and what comes waits at its socket until the network rests
        // there, however long the threads take to get there.
        const auto retidos = [&](const apoio::ServidorHttp::Fluxo &f) {
            return std::int64_t(f.lidos) - std::int64_t(std::filesystem::file_size(destino));
        };
        apoio::ServidorHttp::Fluxo f;
        for (int emRepouso = 0; emRepouso < kLeiturasEmRepouso && retidos(f) <= kAcumuloAceito;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto antes = std::exchange(f, servidor.fluxo());
            const bool repouso =
                f.naFila > 0 && f.naFila == antes.naFila && f.lidos == antes.lidos && retidos(f) >= kBufferDoCliente;
            emRepouso = repouso ? emRepouso + 1 : 0;
        }
        EXPECT_LE(retidos(f), kAcumuloAceito);
        // Generous: under load 256 MB take their time, and only a download
        // that never ends should fail here.
        ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }, 600000));
        EXPECT_EQ(t.resultado().tamanho, kTamanho);
        EXPECT_TRUE(corpoGerado(destino, kTamanho));
        // Told in steps of a megabyte or more, with the size when it was announced.
        ASSERT_GE(vistos.size(), 100u);
        EXPECT_LE(vistos.size(), 300u);
        for (std::size_t i = 1; i < vistos.size(); ++i) EXPECT_GE(vistos[i].first - vistos[i - 1].first, 1u << 20);
        EXPECT_EQ(vistos.back().second, std::string(caminho) == "/grande" ? std::optional(kTamanho) : std::nullopt);
    }
    std::filesystem::remove(destino);
}

// https addresses need a TLS backend that Qt can load here.
TEST(ClienteHttp, BackendTlsCarrega) {
    EXPECT_TRUE(QSslSocket::supportsSsl());
    EXPECT_TRUE(QSslSocket::availableBackends().contains(QStringLiteral("openssl")));
}

}  // namespace

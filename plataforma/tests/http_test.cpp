// The download client against the HTTP server on 127.0.0.1: nothing here
// goes outside the machine.
#include <QSslSocket>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "apoio.h"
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

// https addresses need a TLS backend that Qt can load here.
TEST(ClienteHttp, BackendTlsCarrega) {
    EXPECT_TRUE(QSslSocket::supportsSsl());
    EXPECT_TRUE(QSslSocket::availableBackends().contains(QStringLiteral("openssl")));
}

}  // namespace

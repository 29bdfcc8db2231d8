/*
 * Exercises the test HTTP server with a real Qt network client. The tests register answers by
 * path, send requests from the fixture's manager and check the reply, and in several cases also
 * the requests the server recorded. Client and server share one thread's event loop, so a reply
 * can only progress while rodarAte() runs it.
 */
#include "servidor_http.h"

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include "apoio.h"

namespace {

using apoio::RespostaHttp;

class ServidorHttp : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no request is sent to a server
    // without a port.
    void SetUp() override { ASSERT_NE(servidor.porta(), 0); }

    // Sends a request and runs the event loop until its answer has ended.
    std::unique_ptr<QNetworkReply> pedir(const QString &caminho, const QByteArray &metodo = "GET",
                                         const QByteArray &corpo = {}, int limiteMs = 0) {
        QNetworkRequest pedido(servidor.url(caminho));
        pedido.setRawHeader("X-Teste", "sim");
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        // With the default of zero the request gets no timeout of its own, and only the 5000 ms
        // bound below ends the wait.
        if (limiteMs > 0) pedido.setTransferTimeout(limiteMs);
        std::unique_ptr<QNetworkReply> r(rede.sendCustomRequest(pedido, metodo, corpo));
        // This is EXPECT and not ASSERT because a fatal GoogleTest assertion returns without a
        // value, which a function with a result cannot do.
        EXPECT_TRUE(apoio::rodarAte([&] { return r->isFinished(); }, 5000));
        return r;
    }
    static int statusDe(QNetworkReply &r) { return r.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    apoio::ServidorHttp servidor;
    QNetworkAccessManager rede;
};

TEST_F(ServidorHttp, GravaMetodoAlvoCabecalhosECorpoEDaAResposta) {
    RespostaHttp criado;
    criado.status = 201;
    criado.cabecalhos = {{"X-Resposta", "ok"}};
    criado.corpo = "feito";
    servidor.responder("/eventos", criado);

    // The answer was registered for /eventos alone, so a 201 here shows that the query takes no
    // part in finding it, while the recorded target below keeps it.
    const auto r = pedir("/eventos?lote=2", "POST", "{\"n\":1}");
    EXPECT_EQ(statusDe(*r), 201);
    EXPECT_EQ(r->rawHeader("X-Resposta"), "ok");
    EXPECT_EQ(r->readAll(), "feito");

    ASSERT_EQ(servidor.pedidos().size(), 1u);
    const apoio::PedidoHttp &p = servidor.pedidos()[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.alvo, "/eventos?lote=2");
    // The header was sent as X-Teste; asking for it in lower case checks that the lookup ignores
    // case.
    EXPECT_EQ(p.cabecalho("x-teste"), "sim");
    EXPECT_EQ(p.cabecalho("Content-Type"), "text/plain");
    EXPECT_EQ(p.corpo, "{\"n\":1}");
}

TEST_F(ServidorHttp, RespondeQualquerStatusEUmCaminhoDesconhecidoCom404) {
    for (const int status : {200, 204, 400, 429, 500, 503}) {
        SCOPED_TRACE(status);
        RespostaHttp resposta;
        resposta.status = status;
        // Each round registers the same path again, so the newest answer has to replace the one
        // before it.
        servidor.responder("/s", resposta);
        EXPECT_EQ(statusDe(*pedir("/s")), status);
    }
    const auto r = pedir("/nada");
    EXPECT_EQ(statusDe(*r), 404);
    EXPECT_EQ(r->error(), QNetworkReply::ContentNotFoundError);
}

TEST_F(ServidorHttp, RedirecionaParaOutroCaminho) {
    RespostaHttp novo;
    novo.corpo = "aqui";
    servidor.responder("/velho", RespostaHttp::redirecionar("/novo"));
    servidor.responder("/novo", novo);

    // The request sets no redirect policy, so the test relies on Qt 6 following redirects by
    // default. The reply then carries the final address, and the server records two requests, one
    // for each hop.
    const auto r = pedir("/velho");
    EXPECT_EQ(r->url(), servidor.url("/novo"));
    EXPECT_EQ(r->readAll(), "aqui");
    ASSERT_EQ(servidor.pedidos().size(), 2u);
    EXPECT_EQ(servidor.pedidos()[1].alvo, "/novo");
}

TEST_F(ServidorHttp, SemRespostaOClienteDesisteNoSeuLimite) {
    RespostaHttp mudo;
    mudo.semResposta = true;
    servidor.responder("/mudo", mudo);

    // The 200 ms transfer timeout aborts the request, which Qt reports as a cancelled operation,
    // well before the 5000 ms bound in pedir().
    const auto r = pedir("/mudo", "GET", {}, 200);
    EXPECT_EQ(r->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(servidor.pedidos().size(), 1u);
}

TEST_F(ServidorHttp, ARespostaLentaChegaInteiraEmPedacos) {
    RespostaHttp lenta;
    lenta.corpo = QByteArray(64, 'x');
    // 64 bytes in pieces of 16 make four pieces, sent 10 ms apart.
    lenta.pedaco = 16;
    lenta.intervaloMs = 10;
    servidor.responder("/lenta", lenta);

    // pedir() is not used here because readyRead has to be connected before the event loop runs.
    // If the assertion below returns early, the manager still owns the reply.
    QNetworkReply *r = rede.get(QNetworkRequest(servidor.url("/lenta")));
    QByteArray recebido;
    int leituras = 0;
    QObject::connect(r, &QNetworkReply::readyRead, [&] {
        recebido += r->readAll();
        ++leituras;
    });
    ASSERT_TRUE(apoio::rodarAte([&] { return r->isFinished(); }));
    EXPECT_EQ(r->error(), QNetworkReply::NoError);
    EXPECT_EQ(recebido + r->readAll(), lenta.corpo);
    // The test asks for more than one read, not exactly four, since neighbouring pieces may arrive
    // together.
    EXPECT_GT(leituras, 1);
    delete r;
}

TEST_F(ServidorHttp, MandaMaisDoQueAnunciaOuNaoAnunciaOTamanho) {
    RespostaHttp aMais;
    aMais.corpo = "0123456789";
    // Ten bytes are sent against an announced four, and the client must hand over just the first
    // four.
    aMais.tamanhoAnunciado = 4;
    servidor.responder("/a-mais", aMais);
    const auto r = pedir("/a-mais");
    EXPECT_EQ(r->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 4);
    EXPECT_EQ(r->readAll(), "0123");

    RespostaHttp semTamanho;
    semTamanho.corpo = QByteArray(100000, 'y');
    semTamanho.semTamanho = true;
    servidor.responder("/sem-tamanho", semTamanho);
    const auto s = pedir("/sem-tamanho");
    EXPECT_EQ(s->error(), QNetworkReply::NoError);
    // An invalid value means the header is absent, which differs from an announced length of zero.
    EXPECT_FALSE(s->header(QNetworkRequest::ContentLengthHeader).isValid());
    EXPECT_EQ(s->readAll(), semTamanho.corpo);
}

}  // namespace

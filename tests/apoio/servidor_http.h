#pragma once

// An HTTP server on 127.0.0.1 inside the test's own process, standing in for
// every web service the app talks to. It listens on a port the system picks,
// records each request and answers each path as the test sets it: any status,
// a redirect, no answer at all, a slow trickle, or more body than announced.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

namespace apoio {

struct PedidoHttp {
    QByteArray metodo;
    QByteArray alvo;  // the path as sent, query included
    std::vector<std::pair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;

    // A header's value by its name in any case; empty when absent.
    QByteArray cabecalho(const QByteArray &nome) const;
};

struct RespostaHttp {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;
    // The Content-Length sent: the body's size unless set. semTamanho sends
    // none and ends the body by closing the connection.
    std::optional<qint64> tamanhoAnunciado;
    bool semTamanho = false;
    // Reads the request and never answers.
    bool semResposta = false;
    // Slow: the whole answer goes out in pieces of this many bytes, one every
    // intervaloMs, the first after a wait too.
    int pedaco = 0;
    int intervaloMs = 0;

    static RespostaHttp redirecionar(const QByteArray &para, int status = 302);
};

class ServidorHttp final : public QObject {
public:
    // Listens at once; porta() is 0 only when nothing could be opened.
    ServidorHttp();
    ~ServidorHttp() override;

    quint16 porta() const { return servidor_.serverPort(); }
    // http://127.0.0.1:<porta><caminho>
    QUrl url(const QString &caminho) const;

    // The answer for one path (the target without its query); others get 404.
    void responder(const QByteArray &caminho, RespostaHttp resposta);

    // Every whole request received, in order.
    const std::vector<PedidoHttp> &pedidos() const { return pedidos_; }

private:
    void aceitar();
    void ler(QTcpSocket *s);
    void enviar(QTcpSocket *s, const PedidoHttp &p);

    QTcpServer servidor_;
    QHash<QByteArray, RespostaHttp> respostas_;
    std::vector<PedidoHttp> pedidos_;
};

}  // namespace apoio

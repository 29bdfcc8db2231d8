#pragma once

// An HTTP server on 127.0.0.1 inside the test's own process, standing in for
// every web service the app talks to. It listens on a port the system picks,
// records each request and answers each path as the test sets it: any status,
// a redirect, no answer at all, a slow trickle, more body than announced, or
// a body of any size made as it goes out. It serves from the test's thread,
// or from a thread of its own, as a real server would go on sending while
// the test's thread is busy.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <mutex>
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
    // A body of this many bytes (byteGerado of each position) in place of
    // corpo, made as the connection takes it, never held whole.
    std::uint64_t gerado = 0;

    static RespostaHttp redirecionar(const QByteArray &para, int status = 302);
};

class ServidorHttp final : public QObject {
public:
    enum class Onde { aqui, threadPropria };
    // Listens at once; porta() is 0 only when nothing could be opened. With
    // threadPropria set every answer with responder before the first request
    // and read pedidos() only while none is under way.
    explicit ServidorHttp(Onde onde = Onde::aqui);
    ~ServidorHttp() override;

    quint16 porta() const { return servidor_.serverPort(); }
    // http://127.0.0.1:<porta><caminho>
    QUrl url(const QString &caminho) const;

    // The answer for one path (the target without its query); others get 404.
    void responder(const QByteArray &caminho, RespostaHttp resposta);

    // Every whole request received, in order.
    const std::vector<PedidoHttp> &pedidos() const { return pedidos_; }

    // The flow of the latest connection, while it is open, to a client in
    // this process, as the kernel counts it: how much the client has read
    // from its socket, and how much waits there to be read.
    struct Fluxo {
        int conexoes = 0;  // accepted so far; the latest is the one measured
        std::uint64_t lidos = 0;
        std::uint64_t naFila = 0;
    };
    Fluxo fluxo() const;

private:
    void aceitar();
    void ler(QTcpSocket *s);
    void enviar(QTcpSocket *s, const PedidoHttp &p);
    // Runs f in the server's thread and waits for it.
    template <class F>
    void noServidor(F f);

    QTcpServer servidor_;
    std::unique_ptr<QThread> thread_;
    mutable std::mutex trava_;  // what follows, written from two threads
    QHash<QByteArray, RespostaHttp> respostas_;
    std::vector<PedidoHttp> pedidos_;
    int conexoes_ = 0;
    qintptr ultimaConexao_ = -1;  // its socket
};

}  // namespace apoio

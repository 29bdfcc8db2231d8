#include "servidor_http.h"

#include "gerado.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace apoio {

namespace {

// The path of a request target, without its query.
QByteArray caminhoDe(const QByteArray &alvo) { return alvo.split('?').front(); }

// The request line and headers; nullopt until they have all arrived.
std::optional<PedidoHttp> cabecaDe(const QByteArray &dados, qsizetype &fim) {
    fim = dados.indexOf("\r\n\r\n");
    if (fim < 0) return std::nullopt;
    PedidoHttp p;
    const QList<QByteArray> linhas = dados.left(fim).split('\n');
    const QList<QByteArray> pedido = linhas.front().trimmed().split(' ');
    p.metodo = pedido.value(0);
    p.alvo = pedido.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype doisPontos = linhas[i].indexOf(':');
        if (doisPontos > 0)
            p.cabecalhos.emplace_back(linhas[i].left(doisPontos).trimmed(), linhas[i].mid(doisPontos + 1).trimmed());
    }
    fim += 4;
    return p;
}

QByteArray cabecaDa(const RespostaHttp &r) {
    QByteArray b = "HTTP/1.1 " + QByteArray::number(r.status) + " \r\n";
    for (const auto &[nome, valor] : r.cabecalhos) b += nome + ": " + valor + "\r\n";
    const qint64 tamanho = r.gerado ? qint64(r.gerado) : r.corpo.size();
    if (!r.semTamanho) b += "Content-Length: " + QByteArray::number(r.tamanhoAnunciado.value_or(tamanho)) + "\r\n";
    // One answer per connection: the end of a body without a length is the close.
    b += "Connection: close\r\n\r\n";
    return b;
}

constexpr qsizetype kPedacoGerado = 1 << 20;
// What a fast answer keeps queued in its socket: enough to fill the network.
constexpr qint64 kJanela = 4 << 20;

// n bytes of a generated body from position de.
QByteArray gerar(std::uint64_t de, qsizetype n) {
    static const QByteArray padrao = [] {
        QByteArray b(kPedacoGerado + 251, Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = char(byteGerado(std::uint64_t(i)));
        return b;
    }();
    return padrao.mid(qsizetype(de % 251), n);
}

// An answer handed out in pieces: the head, then the body.
class Saida {
public:
    Saida(const RespostaHttp &r, bool comCorpo)
        : bytes_(cabecaDa(r) + (comCorpo && !r.gerado ? r.corpo : QByteArray())), gerado_(comCorpo ? r.gerado : 0) {}

    bool acabou() const { return fixo_ >= bytes_.size() && feito_ >= gerado_; }
    QByteArray proximo(qsizetype n) {
        if (fixo_ < bytes_.size()) {
            const QByteArray b = bytes_.mid(fixo_, n);
            fixo_ += b.size();
            return b;
        }
        const qsizetype m = qsizetype(std::min<std::uint64_t>(std::uint64_t(n), gerado_ - feito_));
        const QByteArray b = gerar(feito_, m);
        feito_ += std::uint64_t(m);
        return b;
    }

private:
    QByteArray bytes_;
    qsizetype fixo_ = 0;
    std::uint64_t gerado_;
    std::uint64_t feito_ = 0;
};

}  // namespace

QByteArray PedidoHttp::cabecalho(const QByteArray &nome) const {
    for (const auto &[n, valor] : cabecalhos)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return valor;
    return {};
}

RespostaHttp RespostaHttp::redirecionar(const QByteArray &para, int status) {
    RespostaHttp r;
    r.status = status;
    r.cabecalhos.emplace_back("Location", para);
    return r;
}

ServidorHttp::ServidorHttp(Onde onde) {
    connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] { aceitar(); });
    if (onde == Onde::threadPropria) {
        thread_ = std::make_unique<QThread>();
        servidor_.moveToThread(thread_.get());
        thread_->start();
    }
    noServidor([this] { servidor_.listen(QHostAddress::LocalHost, 0); });
}

ServidorHttp::~ServidorHttp() {
    if (!thread_) return;
    // Its connections end in its own thread, and it comes back to this one to be destroyed.
    QThread *aqui = QThread::currentThread();
    noServidor([this, aqui] {
        servidor_.close();
        qDeleteAll(servidor_.findChildren<QTcpSocket *>());
        servidor_.moveToThread(aqui);
    });
    thread_->quit();
    thread_->wait();
}

template <class F>
void ServidorHttp::noServidor(F f) {
    if (thread_)
        QMetaObject::invokeMethod(&servidor_, f, Qt::BlockingQueuedConnection);
    else
        f();
}

QUrl ServidorHttp::url(const QString &caminho) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(porta()).arg(caminho));
}

void ServidorHttp::responder(const QByteArray &caminho, RespostaHttp resposta) {
    std::lock_guard lock(trava_);
    respostas_.insert(caminho, std::move(resposta));
}

void ServidorHttp::aceitar() {
    while (QTcpSocket *s = servidor_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] { ler(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        std::lock_guard lock(trava_);
        ++conexoes_;
        ultimaConexao_ = s->socketDescriptor();
    }
}

namespace {

// The socket of this process whose own address is endereco; -1 when none.
int socketLocal(const sockaddr_in &endereco) {
    std::error_code erro;
    for (const auto &entrada : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
        const int fd = std::atoi(entrada.path().filename().c_str());
        sockaddr_in local{};
        socklen_t n = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &n) == 0 && local.sin_family == AF_INET &&
            local.sin_port == endereco.sin_port && local.sin_addr.s_addr == endereco.sin_addr.s_addr)
            return fd;
    }
    return -1;
}

}  // namespace

ServidorHttp::Fluxo ServidorHttp::fluxo() const {
    Fluxo f;
    qintptr fd = -1;
    {
        std::lock_guard lock(trava_);
        f.conexoes = conexoes_;
        fd = ultimaConexao_;
    }
    tcp_info info{};
    socklen_t n = sizeof info;
    sockaddr_in cliente{};
    socklen_t m = sizeof cliente;
    if (getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &info, &n) != 0 ||
        getpeername(int(fd), reinterpret_cast<sockaddr *>(&cliente), &m) != 0)
        return f;
    // What the client's end took, less what still waits there to be read.
    // Taken in this order, a byte read meanwhile is missed, never one counted
    // that was not read.
    int naFila = 0;
    const int fdCliente = socketLocal(cliente);
    if (fdCliente < 0 || ioctl(fdCliente, SIOCINQ, &naFila) != 0) return f;
    f.naFila = std::uint64_t(naFila);
    f.lidos = info.tcpi_bytes_acked - std::min<std::uint64_t>(info.tcpi_bytes_acked, f.naFila);
    return f;
}

// The request stays in the socket until it is whole, then is taken at once.
void ServidorHttp::ler(QTcpSocket *s) {
    if (s->property("respondido").toBool()) {
        s->readAll();
        return;
    }
    const QByteArray dados = s->peek(s->bytesAvailable());
    qsizetype fimCabeca = 0;
    std::optional<PedidoHttp> p = cabecaDe(dados, fimCabeca);
    if (!p) return;
    const qint64 tamanho = p->cabecalho("Content-Length").toLongLong();
    if (dados.size() < fimCabeca + tamanho) return;
    s->read(fimCabeca);
    p->corpo = s->read(tamanho);
    s->setProperty("respondido", true);
    {
        std::lock_guard lock(trava_);
        pedidos_.push_back(*p);
    }
    enviar(s, *p);
}

void ServidorHttp::enviar(QTcpSocket *s, const PedidoHttp &p) {
    RespostaHttp r;
    r.status = 404;
    {
        std::lock_guard lock(trava_);
        if (const auto it = respostas_.constFind(caminhoDe(p.alvo)); it != respostas_.constEnd()) r = *it;
    }
    if (r.semResposta) return;
    auto saida = std::make_shared<Saida>(r, p.metodo != "HEAD");
    if (r.pedaco <= 0) {
        // As fast as the connection takes it, never more queued than a window.
        const auto encher = [s, saida] {
            while (!saida->acabou() && s->bytesToWrite() < kJanela) s->write(saida->proximo(kPedacoGerado));
            if (saida->acabou() && s->property("fechando").isNull()) {
                s->setProperty("fechando", true);
                s->disconnectFromHost();
            }
        };
        connect(s, &QTcpSocket::bytesWritten, s, encher);
        encher();
        return;
    }
    auto *relogio = new QTimer(s);
    connect(relogio, &QTimer::timeout, s, [s, relogio, saida, n = r.pedaco] {
        s->write(saida->proximo(n));
        if (!saida->acabou()) return;
        relogio->stop();
        s->disconnectFromHost();
    });
    relogio->start(r.intervaloMs);
}

}  // namespace apoio

#include "servidor_http.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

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

QByteArray bytesDa(const RespostaHttp &r, bool comCorpo) {
    QByteArray b = "HTTP/1.1 " + QByteArray::number(r.status) + " \r\n";
    for (const auto &[nome, valor] : r.cabecalhos) b += nome + ": " + valor + "\r\n";
    if (!r.semTamanho)
        b += "Content-Length: " + QByteArray::number(r.tamanhoAnunciado.value_or(r.corpo.size())) + "\r\n";
    // One answer per connection: the end of a body without a length is the close.
    b += "Connection: close\r\n\r\n";
    if (comCorpo) b += r.corpo;
    return b;
}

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

ServidorHttp::ServidorHttp() {
    connect(&servidor_, &QTcpServer::newConnection, this, &ServidorHttp::aceitar);
    servidor_.listen(QHostAddress::LocalHost, 0);
}

ServidorHttp::~ServidorHttp() = default;

QUrl ServidorHttp::url(const QString &caminho) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(porta()).arg(caminho));
}

void ServidorHttp::responder(const QByteArray &caminho, RespostaHttp resposta) {
    respostas_.insert(caminho, std::move(resposta));
}

void ServidorHttp::aceitar() {
    while (QTcpSocket *s = servidor_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { ler(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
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
    pedidos_.push_back(*p);
    enviar(s, *p);
}

void ServidorHttp::enviar(QTcpSocket *s, const PedidoHttp &p) {
    RespostaHttp naoEncontrado;
    naoEncontrado.status = 404;
    const RespostaHttp r = respostas_.value(caminhoDe(p.alvo), naoEncontrado);
    if (r.semResposta) return;
    const QByteArray bytes = bytesDa(r, p.metodo != "HEAD");
    if (r.pedaco <= 0) {
        s->write(bytes);
        s->disconnectFromHost();
        return;
    }
    auto *relogio = new QTimer(s);
    connect(relogio, &QTimer::timeout, s, [s, relogio, bytes, n = r.pedaco, enviado = qsizetype(0)]() mutable {
        s->write(bytes.mid(enviado, n));
        enviado += n;
        if (enviado < bytes.size()) return;
        relogio->stop();
        s->disconnectFromHost();
    });
    relogio->start(r.intervaloMs);
}

}  // namespace apoio

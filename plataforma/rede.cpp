/*
 * Sends one GET or POST and hands its outcome to a callback. pedir builds the request, puts a
 * timer on the reply and gathers the body in a state shared by the reply's signal handlers.
 * Time-outs and the body cap are enforced by aborting the reply, so they end in the same finished
 * handler as a normal answer, where the result is put together. A cancelled reply is told apart
 * there by a property.
 */
#include "plataforma/rede.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace plataforma::rede {

namespace {

QNetworkRequest pedidoDe(const QUrl &url, bool comJson) {
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    pedido.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (comJson) pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return pedido;
}

// Each step restarts the one timer; when it runs out the request is aborted.
void vigiar(QNetworkReply *r, Prazos prazos) {
    // Child of the reply, so it goes when the reply does.
    auto *prazo = new QTimer(r);
    prazo->setSingleShot(true);
    QObject::connect(prazo, &QTimer::timeout, r, &QNetworkReply::abort);
    QObject::connect(r, &QNetworkReply::requestSent, prazo, [prazo, prazos] { prazo->start(prazos.etapa); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, prazo, [prazo, prazos] { prazo->start(prazos.etapa); });
    prazo->start(prazos.conectar);
}

struct Leitura {
    Resposta resposta;
    bool excedeu = false;
};

// Takes what arrived, up to one byte past the cap; past it the rest is never read.
void ler(QNetworkReply *r, Leitura &l, qint64 limite) {
    if (l.excedeu || !r->isOpen()) return;
    // With a cap of 10 and 8 bytes held, at most 3 are read: the 11th proves the body too long.
    l.resposta.corpo += r->read(limite + 1 - l.resposta.corpo.size());
    if (l.resposta.corpo.size() <= limite) return;
    l.resposta.corpo.truncate(limite);
    // Set before abort, whose finished signal enters this function again.
    l.excedeu = true;
    r->abort();
}

}  // namespace

bool enderecoAceito(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString esquema = url.scheme().toLower();
    if (esquema == QLatin1String("https")) return true;
    QHostAddress endereco;
    return esquema == QLatin1String("http") && endereco.setAddress(url.host()) && endereco.isLoopback();
}

QString descrever(const QUrl &url) { return url.scheme() + QStringLiteral("://") + url.host(); }

QNetworkReply *pedir(QNetworkAccessManager &rede, const QUrl &url, const std::optional<QByteArray> &json, Prazos prazos,
                     std::function<void(const Resposta &)> fim, qint64 limite) {
    QNetworkReply *r = json ? rede.post(pedidoDe(url, true), *json) : rede.get(pedidoDe(url, false));
    r->setReadBufferSize(limite + 1);
    vigiar(r, prazos);
    auto leitura = std::make_shared<Leitura>();
    QObject::connect(r, &QNetworkReply::readyRead, r, [r, leitura, limite] { ler(r, *leitura, limite); });
    QObject::connect(r, &QNetworkReply::finished, r, [r, leitura, limite, fim = std::move(fim)] {
        r->deleteLater();
        if (r->property("cancelado").toBool()) return;
        // Takes what is still unread before the result is judged; after an excess it does nothing.
        ler(r, *leitura, limite);
        Resposta &resposta = leitura->resposta;
        resposta.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        resposta.inteira = r->error() == QNetworkReply::NoError && !leitura->excedeu;
        fim(resposta);
    });
    return r;
}

void cancelar(QNetworkReply *resposta) {
    // Must come before abort: the finished handler looks at it to skip fim.
    resposta->setProperty("cancelado", true);
    resposta->abort();
}

}  // namespace plataforma::rede

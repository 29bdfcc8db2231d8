#pragma once
// One HTTP request the careful way, for every address the app talks to on
// its own: https, or http to this machine; no redirect followed, no cookie
// kept; each step within its time limit; the body read to a cap and no
// further. Runs on the thread of the manager it is given.
#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace plataforma::rede {

struct Prazos {
    // Until the request has gone out (connection and TLS included).
    std::chrono::milliseconds conectar{4000};
    // Then each: until the response head, and until the whole body.
    std::chrono::milliseconds etapa{5000};
};

// The most of a reply body ever read.
constexpr qint64 kLimiteCorpo = 64 * 1024;

struct Resposta {
    int status = 0;  // 0: no response head
    QByteArray corpo;
    // The whole body arrived, within the time limits and the cap.
    bool inteira = false;
};

// https anywhere; http only to a loopback address (a local test server).
bool enderecoAceito(const QUrl &url);
// Scheme and host, for a message that must never carry a key or a path.
QString descrever(const QUrl &url);

// GET, or POST of a JSON body. fim runs once, on the manager's thread, unless
// the request is cancelled first.
QNetworkReply *pedir(QNetworkAccessManager &rede, const QUrl &url, const std::optional<QByteArray> &json, Prazos prazos,
                     std::function<void(const Resposta &)> fim, qint64 limite = kLimiteCorpo);
// Stops a request; its fim never runs.
void cancelar(QNetworkReply *resposta);

}  // namespace plataforma::rede

// Downloads through Qt Network. Redirects are followed here, one hop at a
// time, so each hop is checked; the deadline is for each wait, so a large
// answer that keeps coming is never cut; the body is counted as it arrives
// and the transfer stops at the cap. Qt reads ahead of us only as far as a
// small buffer: a fast network and a busy UI thread never pile a download
// up in memory.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

#include "nucleo/base/idioma.h"
#include "plataforma/plataforma.h"

namespace {

using nucleo::ErroHttp;

// What Qt may read ahead of us.
constexpr qint64 kBufferLeitura = 1 << 20;
// Progress is told at most once per this many bytes (or per 1/200 of the whole).
constexpr std::uint64_t kPassoProgresso = 1 << 20;
using nucleo::idioma::t;

// What a message may show of an address: no user, password or query.
std::string semSegredos(const QUrl &url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toStdString();
}

bool ehHttp(const QUrl &url) {
    const QString s = url.scheme().toLower();
    return url.isValid() && (s == "http" || s == "https") && !url.host().isEmpty();
}

// One GET and its redirects; it deletes itself when it ends.
class Transferencia final : public QObject {
public:
    Transferencia(QNetworkAccessManager &rede, nucleo::PedidoGet pedido)
        : QObject(&rede), rede_(rede), pedido_(std::move(pedido)) {}

    nucleo::Tarefa<nucleo::RespostaGet> iniciar() {
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(pedido_.url), QUrl::StrictMode);
        if (!ehHttp(url)) {
            falhar(ErroHttp(t("URL inválida")));
        } else if (pedido_.arquivo && !abrirArquivo()) {
            falhar(ErroHttp(pedido_.arquivo->filename().string() + ": " + arquivo_.errorString().toStdString()));
        } else {
            prazo_.setSingleShot(true);
            connect(&prazo_, &QTimer::timeout, this, [this] {
                falhar(ErroHttp(t("tempo esgotado ({0} s) em {1}", {pedido_.prazoMs / 1000, semSegredos(atual_)})));
            });
            pedir(url);
        }
        return promessa_.tarefa();
    }

private:
    bool abrirArquivo() {
        arquivo_.setFileName(QString::fromStdString(pedido_.arquivo->string()));
        return arquivo_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    void pedir(const QUrl &url) {
        atual_ = url;
        recebidos_ = 0;
        contados_ = 0;
        total_.reset();
        corpo_.clear();
        if (arquivo_.isOpen()) arquivo_.resize(0);
        QNetworkRequest r(url);
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        resposta_ = rede_.get(r);
        resposta_->setReadBufferSize(kBufferLeitura);
        connect(resposta_, &QNetworkReply::metaDataChanged, this, &Transferencia::conferirTamanho);
        connect(resposta_, &QNetworkReply::readyRead, this, &Transferencia::receber);
        connect(resposta_, &QNetworkReply::finished, this, &Transferencia::terminou);
        prazo_.start(pedido_.prazoMs);
    }

    int status() const { return resposta_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    // An answer arrived whole: a status error is still an answer, a cut or
    // lost connection is not.
    bool respondeu() const {
        const auto e = resposta_->error();
        if (e == QNetworkReply::NoError) return true;
        return status() != 0 && e >= QNetworkReply::ContentAccessDenied && e != QNetworkReply::ProtocolUnknownError &&
               e != QNetworkReply::ProtocolFailure;
    }
    bool redirecionando() const { return status() >= 300 && status() < 400 && resposta_->hasRawHeader("Location"); }

    void conferirTamanho() {
        prazo_.start(pedido_.prazoMs);
        const QVariant n = resposta_->header(QNetworkRequest::ContentLengthHeader);
        if (redirecionando() || !n.isValid()) return;
        total_ = n.toULongLong();
        if (*total_ > pedido_.limite) grandeDemais();
    }

    void receber() {
        if (!resposta_) return;
        const QByteArray b = resposta_->readAll();
        if (redirecionando()) return;  // the body of a redirect is not the answer
        if (!b.isEmpty()) prazo_.start(pedido_.prazoMs);
        recebidos_ += std::uint64_t(b.size());
        if (recebidos_ > pedido_.limite) return grandeDemais();
        if (!arquivo_.isOpen()) {
            corpo_.insert(corpo_.end(), b.begin(), b.end());
        } else if (arquivo_.write(b) != b.size()) {
            return falhar(ErroHttp(pedido_.arquivo->filename().string() + ": " + arquivo_.errorString().toStdString()));
        }
        contarProgresso();
    }

    void contarProgresso() {
        if (!pedido_.progresso) return;
        const std::uint64_t passo = std::max(kPassoProgresso, total_.value_or(0) / 200);
        if (recebidos_ - contados_ < passo) return;
        contados_ = recebidos_;
        pedido_.progresso(recebidos_, total_);
    }

    void grandeDemais() {
        falhar(
            ErroHttp(t("resposta grande demais em {0} (o limite é {1} bytes)", {semSegredos(atual_), pedido_.limite})));
    }

    void terminou() {
        if (!resposta_) return;
        receber();
        if (!resposta_) return;
        if (!respondeu())
            return falhar(ErroHttp(
                t("falha de rede em {0}: {1}", {semSegredos(atual_), resposta_->errorString().toStdString()})));
        if (redirecionando()) return seguir();
        if (arquivo_.isOpen() && !arquivo_.flush())
            return falhar(ErroHttp(pedido_.arquivo->filename().string() + ": " + arquivo_.errorString().toStdString()));
        nucleo::RespostaGet r{status(), std::move(corpo_), recebidos_};
        encerrar();
        prazo_.stop();
        arquivo_.close();
        promessa_.cumprir(std::move(r));
        deleteLater();
    }

    void seguir() {
        const QUrl para = atual_.resolved(QUrl::fromEncoded(resposta_->rawHeader("Location")));
        if (++saltos_ > pedido_.maxRedirecionamentos)
            return falhar(ErroHttp(t("redirecionamentos demais a partir de {0} (o limite é {1})",
                                     {semSegredos(atual_), pedido_.maxRedirecionamentos})));
        const bool desce = atual_.scheme().toLower() == "https" && para.scheme().toLower() == "http";
        if (!ehHttp(para) || desce)
            return falhar(ErroHttp(t("redirecionamento recusado para {0}", {semSegredos(para)})));
        encerrar();
        pedir(para);
    }

    // Lets go of the current answer without hearing from it again.
    void encerrar() {
        if (!resposta_) return;
        QNetworkReply *r = resposta_;
        resposta_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }

    void falhar(const ErroHttp &e) {
        encerrar();
        prazo_.stop();
        if (arquivo_.isOpen()) arquivo_.close();
        promessa_.falhar(std::make_exception_ptr(e));
        deleteLater();
    }

    QNetworkAccessManager &rede_;
    nucleo::PedidoGet pedido_;
    nucleo::Promessa<nucleo::RespostaGet> promessa_;
    QTimer prazo_;
    QFile arquivo_;
    QPointer<QNetworkReply> resposta_;
    QUrl atual_;
    std::vector<std::uint8_t> corpo_;
    std::uint64_t recebidos_ = 0;
    std::uint64_t contados_ = 0;  // at the last progress told
    std::optional<std::uint64_t> total_;
    int saltos_ = 0;
};

class ClienteQt final : public nucleo::ClienteHttp {
public:
    nucleo::Tarefa<nucleo::RespostaGet> obter(nucleo::PedidoGet pedido) override {
        return (new Transferencia(rede_, std::move(pedido)))->iniciar();
    }

private:
    QNetworkAccessManager rede_;
};

}  // namespace

std::unique_ptr<nucleo::ClienteHttp> plataforma::downloadsHttp() { return std::make_unique<ClienteQt>(); }

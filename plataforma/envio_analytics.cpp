/*
 * Collects events in memory and posts them in JSON batches from a worker thread. EnvioAnalytics is
 * the caller's side: it turns each call into a queued one on the Remetente, which alone touches
 * the queue, timers and network. An event waits in fila_, moves to emVoo_ while its batch is
 * posted, and either leaves with the answer or returns to the front of fila_ for another try.
 * ligar has to come first, since without a Remetente calls do nothing.
 */
#include "plataforma/envio_analytics.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <vector>

namespace plataforma {

// Lives on the sender's thread; everything it does happens there.
class Remetente final : public QObject {
public:
    Remetente(const QUrl &endereco, std::string chave, RitmoAnalytics ritmo)
        : lote_(enderecoDoLote(endereco)), chave_(std::move(chave)), ritmo_(ritmo) {}
    // A request still in flight must not answer into a half-destroyed sender.
    ~Remetente() override { esvaziar(); }

    void acrescentar(nucleo::Json evento) {
        preparar();
        fila_.push_back(std::move(evento));
        caber();
        if (fila_.size() >= ritmo_.gatilho) enviar();
    }

    // espera_ is still null if no event ever arrived. resposta_ is already null when the cancel
    // runs, and zeroing atraso_ makes the next failure start from the shortest wait.
    void esvaziar() {
        fila_.clear();
        emVoo_.clear();
        vooDescartado_ = 0;
        if (resposta_) rede::cancelar(std::exchange(resposta_, nullptr));
        if (espera_) espera_->stop();
        atraso_ = {};
    }

private:
    // Works with or without a trailing slash: "/x" and "/x/" both give "/x/batch/".
    static QUrl enderecoDoLote(QUrl endereco) {
        QString caminho = endereco.path();
        if (!caminho.endsWith(u'/')) caminho += u'/';
        endereco.setPath(caminho + QStringLiteral("batch/"));
        return endereco;
    }

    // Made on first use, so they belong to this thread.
    void preparar() {
        if (rede_) return;
        rede_ = new QNetworkAccessManager(this);
        auto *intervalo = new QTimer(this);
        connect(intervalo, &QTimer::timeout, this, [this] { enviar(); });
        intervalo->start(ritmo_.intervalo);
        espera_ = new QTimer(this);
        espera_->setSingleShot(true);
        connect(espera_, &QTimer::timeout, this, [this] { enviar(); });
    }

    // Beyond the cap the oldest go first: those of the batch in flight, should
    // it fail, then those waiting.
    void caber() {
        // With a capacity of 5, 3 in flight and 3 waiting, vooDescartado_ becomes 1 and nothing
        // leaves fila_. The request already sent is unchanged; the count matters only if the batch
        // comes back.
        while (fila_.size() + emVoo_.size() - vooDescartado_ > ritmo_.capacidade) {
            if (vooDescartado_ < emVoo_.size())
                ++vooDescartado_;
            else
                fila_.pop_front();
        }
    }

    void enviar() {
        // One request at a time, and none during a retry wait, even when the interval timer fires.
        // espera_ exists here because only preparar's timers, acrescentar and an answer lead to
        // this call.
        if (resposta_ || espera_->isActive() || fila_.empty()) return;
        const std::size_t n = std::min(ritmo_.lote, fila_.size());
        emVoo_.assign(std::make_move_iterator(fila_.begin()), std::make_move_iterator(fila_.begin() + n));
        fila_.erase(fila_.begin(), fila_.begin() + n);
        // The body copies emVoo_, which keeps the events for a retry.
        nucleo::Json corpo = {{"api_key", chave_}, {"batch", emVoo_}};
        // With replace, invalid UTF-8 in an event becomes a substitute character instead of making
        // dump throw.
        const std::string texto = corpo.dump(-1, ' ', false, nucleo::Json::error_handler_t::replace);
        resposta_ = rede::pedir(*rede_, lote_, QByteArray::fromStdString(texto), ritmo_.prazos,
                                [this](const rede::Resposta &r) { aoResponder(r.status); });
    }

    // No answer, a server error or too many requests: the batch waits for
    // another try, later each time. Any other refusal will not change.
    void aoResponder(int status) {
        // Cleared first, or the enviar below would return at once.
        resposta_ = nullptr;
        const bool tentarDeNovo = status == 0 || status == 429 || status >= 500;
        if (tentarDeNovo) {
            const auto inicio = emVoo_.begin() + static_cast<std::ptrdiff_t>(vooDescartado_);
            // Back at the front, so older events still go first. The dropped ones are skipped,
            // which keeps the total within capacity.
            fila_.insert(fila_.begin(), std::make_move_iterator(inicio), std::make_move_iterator(emVoo_.end()));
            emVoo_.clear();
            vooDescartado_ = 0;
            // Starting at 1 s with a maximum of 5 s, the waits run 1, 2, 4, 5, 5.
            atraso_ = atraso_.count() == 0 ? ritmo_.esperaInicial : std::min(atraso_ * 2, ritmo_.esperaMaxima);
            espera_->start(atraso_);
            return;
        }
        emVoo_.clear();
        vooDescartado_ = 0;
        atraso_ = {};
        if (fila_.size() >= ritmo_.gatilho) enviar();
    }

    const QUrl lote_;
    const std::string chave_;
    const RitmoAnalytics ritmo_;
    QNetworkAccessManager *rede_ = nullptr;
    QTimer *espera_ = nullptr;
    std::chrono::milliseconds atraso_{0};
    std::deque<nucleo::Json> fila_;
    std::vector<nucleo::Json> emVoo_;
    std::size_t vooDescartado_ = 0;  // of emVoo_'s first, dropped for newer ones
    QNetworkReply *resposta_ = nullptr;
};

EnvioAnalytics::EnvioAnalytics(RitmoAnalytics ritmo) : ritmo_(ritmo) {}

EnvioAnalytics::~EnvioAnalytics() { parar(); }

void EnvioAnalytics::ligar(const QUrl &endereco, const std::string &chave) {
    if (remetente_) return;
    remetente_ = new Remetente(endereco, chave, ritmo_);
    remetente_->moveToThread(&thread_);
    // Deferred deletes still run as the thread finishes, so the Remetente is destroyed on its own
    // thread, along with its timers and network manager.
    QObject::connect(&thread_, &QThread::finished, remetente_, &QObject::deleteLater);
    // Unsent events are not worth keeping the quit waiting.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &thread_, [this] { parar(); });
    thread_.setObjectName(QStringLiteral("medicao"));
    thread_.start();
}

void EnvioAnalytics::acrescentar(nucleo::Json evento) {
    if (!remetente_) return;
    QMetaObject::invokeMethod(
        remetente_, [r = remetente_, e = std::move(evento)]() mutable { r->acrescentar(std::move(e)); },
        Qt::QueuedConnection);
}

void EnvioAnalytics::esvaziar() {
    if (!remetente_) return;
    QMetaObject::invokeMethod(
        remetente_, [r = remetente_] { r->esvaziar(); }, Qt::QueuedConnection);
}

// Runs at aboutToQuit and again from the destructor; the null pointer makes the second call
// return. The wait ensures the thread has ended before thread_ is destroyed.
void EnvioAnalytics::parar() {
    if (!remetente_) return;
    remetente_ = nullptr;
    thread_.quit();
    thread_.wait();
}

}  // namespace plataforma

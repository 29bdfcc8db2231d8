// Usage analytics client: each event becomes one record of the endpoint's
// batch form and goes to the sender's queue. Nothing is kept while consent or
// collection is off, and switching either off drops what waits.
#include <QDateTime>
#include <QUuid>

#include "plataforma/envio_analytics.h"

namespace plataforma {

namespace {

class ClienteHttp final : public nucleo::ClienteAnalytics {
public:
    explicit ClienteHttp(std::shared_ptr<EnvioAnalytics> envio) : envio_(std::move(envio)) {}

    void definirConsentimento(bool concedido) override {
        consentimento_ = concedido;
        esvaziarSeDesligada();
    }
    void definirColeta(bool ligada) override {
        coleta_ = ligada;
        esvaziarSeDesligada();
    }
    void definirIdentificador(const std::string &id) override { id_ = id; }

    void evento(const std::string &nome, const nucleo::ParametrosAnalytics &parametros) override {
        nucleo::Json propriedades = nucleo::Json::object();
        for (const auto &[chave, valor] : parametros)
            std::visit([&](const auto &v) { propriedades[chave] = v; }, valor);
        registrar(nome, std::move(propriedades));
    }
    // The endpoint knows screens by name only.
    void tela(const std::string &nome, const std::string &) override { registrar("$screen", {{"$screen_name", nome}}); }
    void propriedade(const std::string &nome, const std::string &valor) override {
        registrar("$set", {{"$set", {{nome, valor}}}});
    }

private:
    bool ligada() const { return consentimento_ && coleta_; }
    void esvaziarSeDesligada() {
        if (!ligada()) envio_->esvaziar();
    }

    // A fresh uuid per record, so a batch sent twice counts once; the
    // endpoint is told not to place the sender.
    void registrar(const std::string &nome, nucleo::Json propriedades) {
        if (!ligada() || id_.empty()) return;
        try {
            propriedades["$geoip_disable"] = true;
            envio_->acrescentar(nucleo::Json{
                {"event", nome},
                {"distinct_id", id_},
                {"properties", std::move(propriedades)},
                {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
            });
        } catch (...) {  // a lost event is no reason to bother the caller
        }
    }

    std::shared_ptr<EnvioAnalytics> envio_;
    bool consentimento_ = false;
    bool coleta_ = false;
    std::string id_;
};

}  // namespace

std::unique_ptr<nucleo::ClienteAnalytics> clienteHttp(std::shared_ptr<EnvioAnalytics> envio) {
    return std::make_unique<ClienteHttp>(std::move(envio));
}

}  // namespace plataforma

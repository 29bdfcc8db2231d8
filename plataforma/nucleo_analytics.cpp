// Analytics back end: reads the endpoint, key and region lookup from the
// preferences when analytics starts, and starts the sender only for an
// endpoint it trusts. Nothing set (the default) means no analytics at all.
#include <QNetworkAccessManager>

#include <stdexcept>

#include "plataforma/envio_analytics.h"

namespace plataforma {

namespace {

class NucleoHttp final : public nucleo::NucleoAnalytics {
public:
    NucleoHttp(std::shared_ptr<EnvioAnalytics> envio, LerConfiguracao ler)
        : envio_(std::move(envio)), ler_(std::move(ler)) {}

    bool inicializar() override {
        const std::string endereco = ler_("medicao/endereco").value_or("");
        const std::string chave = ler_("medicao/chave").value_or("");
        regiao_ = ler_("medicao/regiao").value_or("");
        const QUrl url(QString::fromStdString(endereco), QUrl::StrictMode);
        if (endereco.empty() || chave.empty() || !url.isValid()) return false;
        if (!rede::enderecoAceito(url))
            throw std::runtime_error("endereço recusado: " + rede::descrever(url).toStdString());
        envio_->ligar(url, chave);
        return true;
    }

    nucleo::Tarefa<std::string> regiao() override {
        nucleo::Promessa<std::string> promessa;
        const QUrl url(QString::fromStdString(regiao_), QUrl::StrictMode);
        if (regiao_.empty() || !rede::enderecoAceito(url)) {
            promessa.falhar(std::make_exception_ptr(std::runtime_error("sem consulta de região")));
            return promessa.tarefa();
        }
        // A manager of its own, gone as soon as the answer is in.
        auto *rede = new QNetworkAccessManager;
        rede::pedir(*rede, url, std::nullopt, envio_->ritmo().prazos, [rede, promessa](const rede::Resposta &r) {
            rede->deleteLater();
            if (r.status == 200 && r.inteira)
                promessa.cumprir(r.corpo.toStdString());
            else
                promessa.falhar(std::make_exception_ptr(std::runtime_error("região sem resposta")));
        });
        return promessa.tarefa();
    }

private:
    std::shared_ptr<EnvioAnalytics> envio_;
    LerConfiguracao ler_;
    std::string regiao_;
};

}  // namespace

std::unique_ptr<nucleo::NucleoAnalytics> nucleoHttp(std::shared_ptr<EnvioAnalytics> envio, LerConfiguracao ler) {
    return std::make_unique<NucleoHttp>(std::move(envio), std::move(ler));
}

Analytics analytics(LerConfiguracao ler, RitmoAnalytics ritmo) {
    if (!ler) ler = [](const std::string &chave) { return nucleo::Servicos::i().preferencias().ler(chave); };
    auto envio = std::make_shared<EnvioAnalytics>(ritmo);
    return {clienteHttp(envio), nucleoHttp(envio, std::move(ler))};
}

}  // namespace plataforma

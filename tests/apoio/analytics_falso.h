#pragma once

// Analytics without a network: a client that records every call, and a back
// end whose start and region lookup the test decides.

#include "nucleo/servicos/analytics.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace apoio {

struct ClienteAnalyticsFalso : nucleo::ClienteAnalytics {
    struct Registro {
        std::string nome;  // the event's name, "tela:" + a screen, "prop:" + a property
        nucleo::ParametrosAnalytics parametros;
    };

    void definirConsentimento(bool c) override { consentimentos.push_back(c); }
    void definirColeta(bool l) override { coletas.push_back(l); }
    void definirIdentificador(const std::string &id) override { identificadores.push_back(id); }
    void evento(const std::string &nome, const nucleo::ParametrosAnalytics &p) override {
        registros.push_back({nome, p});
    }
    void tela(const std::string &nome, const std::string &classe) override {
        registros.push_back({"tela:" + nome, {{"classe", classe}}});
    }
    void propriedade(const std::string &nome, const std::string &valor) override {
        registros.push_back({"prop:" + nome, {{"valor", valor}}});
    }

    // The names of what was recorded, in order.
    std::vector<std::string> nomes() const {
        std::vector<std::string> r;
        for (const auto &e : registros) r.push_back(e.nome);
        return r;
    }

    std::vector<bool> consentimentos;
    std::vector<bool> coletas;
    std::vector<std::string> identificadores;
    std::vector<Registro> registros;
};

struct NucleoAnalyticsFalso : nucleo::NucleoAnalytics {
    bool inicializar() override {
        if (falha) throw std::runtime_error(*falha);
        return configurado;
    }
    nucleo::Tarefa<std::string> regiao() override {
        ++consultas;
        nucleo::Promessa<std::string> p;
        if (corpo)
            p.cumprir(*corpo);
        else
            p.falhar(std::make_exception_ptr(std::runtime_error("sem rede")));
        return p.tarefa();
    }

    bool configurado = true;
    std::optional<std::string> falha;
    // The lookup's body; none: it fails.
    std::optional<std::string> corpo = std::string("loc=BR\n");
    int consultas = 0;
};

}  // namespace apoio

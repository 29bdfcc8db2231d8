#pragma once

// A preferences store in memory that counts its writes and syncs, and keeps
// the keys of each hand-over.

#include "nucleo/servicos/preferencias.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace apoio {

struct PreferenciasMemoria : nucleo::ArmazemPreferencias {
    std::optional<std::string> ler(const std::string &chave) override {
        const auto it = dados.find(chave);
        if (it == dados.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> chaves() override {
        std::vector<std::string> r;
        for (const auto &[chave, texto] : dados) r.push_back(chave);
        return r;
    }
    void gravarJuntos(std::vector<nucleo::TextoPreferencia> textos) override {
        std::vector<std::string> lote;
        for (auto &[chave, texto] : textos) {
            dados[chave] =
                std::holds_alternative<std::string>(texto) ? std::get<std::string>(texto) : std::get<1>(texto)();
            ++gravacoes[chave];
            lote.push_back(chave);
        }
        lotes.push_back(std::move(lote));
    }
    void sincronizar() override { ++sincronizacoes; }

    std::map<std::string, std::string> dados;
    std::map<std::string, int> gravacoes;
    std::vector<std::vector<std::string>> lotes;  // the keys of each hand-over, in its order
    int sincronizacoes = 0;
};

}  // namespace apoio

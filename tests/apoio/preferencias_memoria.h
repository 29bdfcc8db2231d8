#pragma once

// A preferences store in memory that counts its writes and syncs.

#include "nucleo/servicos/preferencias.h"

#include <map>
#include <string>

namespace apoio {

struct PreferenciasMemoria : nucleo::ArmazemPreferencias {
    std::optional<std::string> ler(const std::string &chave) override {
        const auto it = dados.find(chave);
        if (it == dados.end()) return std::nullopt;
        return it->second;
    }
    void gravar(const std::string &chave, const std::string &texto) override {
        dados[chave] = texto;
        ++gravacoes[chave];
    }
    void sincronizar() override { ++sincronizacoes; }

    std::map<std::string, std::string> dados;
    std::map<std::string, int> gravacoes;
    int sincronizacoes = 0;
};

}  // namespace apoio

#pragma once

// Shared by the two halves of the SFZ reader: the text side fills merged
// opcode sets and the conversion context, the opcode side turns each set
// into a region.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regiao.h"

namespace formatos::sfz {

// Opcode name -> value, keeping the order in which names first appeared.
class Opcodes {
public:
    void definir(const std::string &nome, std::string valor) {
        const auto [it, novo] = indice_.try_emplace(nome, itens_.size());
        if (novo) {
            itens_.emplace_back(nome, std::move(valor));
        } else {
            itens_[it->second].second = std::move(valor);
        }
    }
    void sobrepor(const Opcodes &outro) {
        for (const auto &[nome, valor] : outro.itens_) definir(nome, valor);
    }
    const std::string *achar(std::string_view nome) const {
        const auto it = indice_.find(std::string(nome));
        return it == indice_.end() ? nullptr : &itens_[it->second].second;
    }
    const std::vector<std::pair<std::string, std::string>> &itens() const { return itens_; }
    std::size_t tamanho() const { return itens_.size(); }

private:
    std::vector<std::pair<std::string, std::string>> itens_;
    std::unordered_map<std::string, std::size_t> indice_;
};

inline constexpr int kControladores = 128;

// Texts counted in the order they first came.
class Contagem {
public:
    void contar(const std::string &texto) {
        const auto [it, novo] = indice_.try_emplace(texto, itens_.size());
        if (novo) itens_.emplace_back(texto, 0);
        ++itens_[it->second].second;
    }
    // Each text followed by " (n×)".
    void escrever(std::string_view prefixo, std::vector<std::string> &saida) const {
        for (const auto &[texto, n] : itens_)
            saida.push_back(std::string(prefixo) + texto + " (" + std::to_string(n) + "×)");
    }

private:
    std::vector<std::pair<std::string, std::size_t>> itens_;
    std::unordered_map<std::string, std::size_t> indice_;
};

struct Contexto {
    std::array<double, kControladores> padrao{};
    std::array<bool, kControladores> definido{};
    std::int64_t notaOffset = 0;
    std::string pasta;
    std::optional<int> swPadrao;
    // The first articulation met, when there is no sw_default.
    bool referenciaDefinida = false;
    std::optional<int> swReferencia;
    // Why regions were left out.
    Contagem descartadas;
};

// Key holding the default_path in force when a region closed.
inline constexpr const char *kChaveCaminho = "__path";

// name == prefixo followed by decimal digits only: those digits (saturated).
std::optional<std::int64_t> numeroApos(std::string_view nome, std::string_view prefixo);

// One merged region map into a region, or nothing when it is rejected (the
// reason counted in ctx.descartadas).
std::optional<Regiao> converter(const Opcodes &mapa, Contexto &ctx);

// Whether an opcode of the global, master, group or region headers is one
// the conversion reads.
bool opcodeConhecido(std::string_view nome);

}  // namespace formatos::sfz

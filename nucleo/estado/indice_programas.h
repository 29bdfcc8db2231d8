#pragma once

// Where each program stands: in the list of programs and in the list that
// stepping walks (the setlist's programs, or all of them when it is empty).
// Built once per change of either list, so the program label, stepping and
// an incoming program change cost the same whatever the library's size.

#include "nucleo/base/lista_versionada.h"
#include "nucleo/estado/presets.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nucleo {

class IndiceProgramas {
public:
    // Builds again when either list changed since the last call.
    void atualizar(const ListaVersionada<Preset> &presets, const ListaVersionada<std::string> &setlist);

    // Position of the first program with this id in the list of programs.
    std::optional<std::size_t> indice(std::string_view id) const;
    // The list stepping walks, as positions in the list of programs.
    std::size_t quantosAtivos() const { return setlist_ ? ativos_.size() : quantos_; }
    std::size_t ativo(std::size_t posicao) const { return setlist_ ? ativos_[posicao] : posicao; }
    // First position of the id in that list.
    std::optional<std::size_t> posicaoAtiva(std::string_view id) const;

private:
    static constexpr std::size_t npos = ~std::size_t(0);
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    using Mapa = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;
    static std::optional<std::size_t> achar(const Mapa &m, std::string_view id);

    std::uint64_t versaoPresets_ = ~std::uint64_t(0);
    std::uint64_t versaoSetlist_ = ~std::uint64_t(0);
    bool setlist_ = false;
    std::size_t quantos_ = 0;
    Mapa porId_;
    // The next program with the same id, when ids repeat (none: npos).
    std::vector<std::size_t> proximo_;
    std::vector<std::size_t> ativos_;
    Mapa porPosicaoAtiva_;
};

}  // namespace nucleo

/*
 * Turns the programs and the setlist into position lookups that describe the lists as they were at
 * the last atualizar. It first maps each id to its first program and chains the others that share
 * it, then expands the setlist along those chains.
 */
#include "nucleo/estado/indice_programas.h"

namespace nucleo {

void IndiceProgramas::atualizar(const ListaVersionada<Preset> &presets, const ListaVersionada<std::string> &setlist) {
    if (presets.versao() == versaoPresets_ && setlist.versao() == versaoSetlist_) return;
    versaoPresets_ = presets.versao();
    versaoSetlist_ = setlist.versao();
    quantos_ = presets.size();
    porId_.clear();
    porId_.reserve(presets.size());
    proximo_.assign(presets.size(), npos);
    std::unordered_map<std::string_view, std::size_t> ultimos;  // only ids that repeat
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto [primeiro, novo] = porId_.try_emplace(presets[i].id, i);
        if (novo) continue;
        // For ids a, b, a, a the third program finds no entry here, starts from position 0 and
        // sets proximo_[0] to 2; the fourth then sets proximo_[2] to 3.
        const auto [ultimo, _] = ultimos.try_emplace(presets[i].id, primeiro->second);
        proximo_[ultimo->second] = i;
        ultimo->second = i;
    }
    setlist_ = !setlist.empty();
    ativos_.clear();
    porPosicaoAtiva_.clear();
    if (!setlist_) return;
    // Each entry stands for every program with its id, in the programs' order.
    for (const std::string &id : setlist) {
        const auto primeiro = indice(id);
        if (!primeiro) continue;
        // An id listed twice keeps its first position.
        porPosicaoAtiva_.try_emplace(id, ativos_.size());
        for (std::size_t i = *primeiro; i != npos; i = proximo_[i]) ativos_.push_back(i);
    }
}

std::optional<std::size_t> IndiceProgramas::achar(const Mapa &m, std::string_view id) {
    const auto it = m.find(id);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> IndiceProgramas::indice(std::string_view id) const { return achar(porId_, id); }

std::optional<std::size_t> IndiceProgramas::posicaoAtiva(std::string_view id) const {
    return setlist_ ? achar(porPosicaoAtiva_, id) : indice(id);
}

}  // namespace nucleo

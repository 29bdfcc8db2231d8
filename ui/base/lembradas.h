#pragma once
// The last few answers of a question a layout asks again and again with the
// same arguments (a height for a width): worked out once, kept until forgotten.
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace ui {

template <class Pergunta, class Resposta, std::size_t N = 4>
class Lembradas {
public:
    template <class Calcular>
    Resposta obter(const Pergunta &pergunta, Calcular calcular) {
        for (const auto &item : itens_)
            if (item && item->first == pergunta) return item->second;
        Resposta resposta = calcular();
        itens_[proxima_] = {pergunta, resposta};
        proxima_ = (proxima_ + 1) % N;
        return resposta;
    }
    void esquecer() { itens_ = {}; }

private:
    std::array<std::optional<std::pair<Pergunta, Resposta>>, N> itens_{};
    std::size_t proxima_ = 0;
};

}  // namespace ui

#pragma once

// Small helpers used across the core and the library.

#include "formatos/caminho.h"
#include "formatos/nota.h"
#include "nucleo/base/tarefa.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo::util {

// v with this many decimals, in the C way whatever the locale: "12.50".
std::string fixo(double v, int casas);

// s in small letters, every script's and not only ASCII's ("ÓRGÃO" gives
// "órgão"), by Unicode's own mapping whatever the locale.
std::string minusculasUnicode(std::string_view s);

// "2.50 GB", "2 MB", "1 KB" (decimal units).
std::string fmtBytes(std::int64_t bytes);

// Store paths: shared with the format readers.
using formatos::extensao;
using formatos::juntar;
using formatos::nomeArquivo;
using formatos::normCaminho;
using formatos::pastaDe;
using formatos::semExtensao;

// A note number from "64" or a name such as "C#4" (60 = C4); none when the
// text is none or not a note.
std::optional<int> lerNota(std::optional<std::string_view> texto);
// "C4" for 60, "C-1" for 0, "G9" for 127 (sharps only).
std::string nomeNota(int nota);

// The leading number of the text, read in the C locale ("12.5dB" gives 12.5);
// padrao when the text is none or does not start with a number.
double numero(std::optional<std::string_view> texto, double padrao = 0.0);

// A new identifier: the time in ms and a random number, both in base 36.
std::string novoId();

// The message of a failure ("?" for anything that is not a std::exception).
std::string textoDoErro(std::exception_ptr erro);

// Runs trabalho(item, index) over the items with at most n running at once and
// returns the results in item order. A failing item stops its worker; the
// others go on and the first failure is raised when all have ended.
template <class Item, class F>
auto emLotes(std::vector<Item> itens, int n, F trabalho)
    -> Tarefa<std::vector<typename std::invoke_result_t<F &, const Item &, std::size_t>::Tipo>> {
    using R = typename std::invoke_result_t<F &, const Item &, std::size_t>::Tipo;
    std::vector<std::optional<R>> parciais(itens.size());
    std::size_t proximo = 0;
    std::exception_ptr primeiraFalha;

    // Captures by reference: this frame outlives every worker, awaited below.
    auto trabalhador = [&]() -> Tarefa<void> {
        while (proximo < itens.size()) {
            const std::size_t i = proximo++;
            try {
                parciais[i].emplace(co_await trabalho(itens[i], i));
            } catch (...) {
                if (!primeiraFalha) primeiraFalha = std::current_exception();
                co_return;
            }
        }
    };
    std::vector<Tarefa<void>> ativos;
    const std::size_t total = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 1)), itens.size());
    for (std::size_t k = 0; k < total; ++k) ativos.push_back(trabalhador());
    for (auto &t : ativos) co_await t;
    if (primeiraFalha) std::rethrow_exception(primeiraFalha);

    std::vector<R> resultados;
    resultados.reserve(parciais.size());
    for (auto &r : parciais) resultados.push_back(std::move(*r));
    co_return resultados;
}

}  // namespace nucleo::util

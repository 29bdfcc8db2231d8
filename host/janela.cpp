/*
 * Turns the requested size text into the first window size in two steps: lerTamanhoJanela parses
 * it into fractional sides, falling back to the default as a whole, and tamanhoInicial caps and
 * rounds them. haEcra separately decides from three settings whether a display was named, without
 * trying to open it.
 */
#include "janela.h"

#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// The whole piece must be one number, as strtod would read it in the C
// locale: an optional sign, no blanks, no stray characters.
std::optional<double> numero(std::string_view texto) {
    // from_chars takes a minus but no plus, so one plus is dropped here; a second sign after it is
    // refused, or "+-5" would read as -5.
    if (texto.starts_with('+')) {
        texto.remove_prefix(1);
        if (texto.starts_with('-') || texto.starts_with('+')) return std::nullopt;
    }
    double valor = 0;
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // Leftover characters fail the end check; an empty piece or an overflow such as 1e400 gives an
    // error code.
    if (erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

bool vazio(const char *valor) { return valor == nullptr || *valor == '\0'; }

}  // namespace

TamanhoJanela lerTamanhoJanela(const char *valor) {
    if (valor == nullptr) return tamanhoPadrao;
    std::vector<std::string_view> pedacos;
    std::string_view resto(valor);
    while (!resto.empty()) {
        auto x = resto.find('x');
        auto pedaco = resto.substr(0, x);
        if (!pedaco.empty()) pedacos.push_back(pedaco);
        resto = x == std::string_view::npos ? std::string_view() : resto.substr(x + 1);
    }
    if (pedacos.size() != 2) return tamanhoPadrao;
    auto largura = numero(pedacos[0]);
    auto altura = numero(pedacos[1]);
    // from_chars also reads inf and nan, hence the finite check.
    auto bom = [](std::optional<double> lado) { return lado && std::isfinite(*lado) && *lado > 0; };
    if (!bom(largura) || !bom(altura)) return tamanhoPadrao;
    return {*largura, *altura};
}

QSize tamanhoInicial(TamanhoJanela pedido, std::optional<QSize> disponivel) {
    if (disponivel) {
        pedido.largura = std::min(pedido.largura, double(disponivel->width()));
        pedido.altura = std::min(pedido.altura, double(disponivel->height()));
    }
    // Capped before rounding, so 1e12 still fits an int; 1024.5 rounds up to 1025.
    auto inteiro = [](double lado) { return int(std::lround(std::min(lado, double(QWIDGETSIZE_MAX)))); };
    return {inteiro(pedido.largura), inteiro(pedido.altura)};
}

bool haEcra(const char *plataformaQt, const char *display, const char *waylandDisplay) {
    return !vazio(plataformaQt) || !vazio(display) || !vazio(waylandDisplay);
}

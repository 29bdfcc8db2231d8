/*
 * Reads the number at the front of a text and turns doubles into integers without overflow.
 * numeroOpcional marks out the longest valid prefix by hand and passes only that to
 * std::from_chars; numero and inteiro add a default for text without a number. A magnitude that a
 * double cannot hold is settled by grandeDemais, and the integer conversions share saturar.
 */
#include "numero.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "texto.h"

namespace formatos {
namespace {

std::size_t pularDigitos(std::string_view s, std::size_t i) {
    while (i < s.size() && ehDigito(s[i])) ++i;
    return i;
}

// Whether a decimal text that from_chars found out of range is too large
// (else too small): the decimal order of its first significant digit decides.
bool grandeDemais(std::string_view num) {
    std::size_t i = 0;
    long long ordem = 0;
    bool significativo = false, fracao = false;
    for (; i < num.size() && (ehDigito(num[i]) || num[i] == '.'); ++i) {
        if (num[i] == '.') {
            fracao = true;
            continue;
        }
        // Integer digits count up from the first non-zero one, and zeros after the point count
        // down until one is met: 123.4 gives 3 and 0.004 gives -2. With an exponent, 0.004e400
        // gives 398, too large.
        significativo = significativo || num[i] != '0';
        if (!fracao && significativo)
            ++ordem;
        else if (fracao && !significativo)
            --ordem;
    }
    if (i < num.size()) {  // exponent, digits guaranteed by the caller
        ++i;
        const bool negativo = num[i] == '-';
        if (num[i] == '-' || num[i] == '+') ++i;
        long long e = 0;
        for (; i < num.size(); ++i) {
            // Growth stops once e reaches a billion, so an exponent of any length fits in a long
            // long.
            if (e < 1'000'000'000) e = e * 10 + (num[i] - '0');
        }
        ordem += negativo ? -e : e;
    }
    return ordem > 0;
}

}  // namespace

std::optional<double> numeroOpcional(std::string_view texto) {
    std::size_t i = 0;
    while (i < texto.size() && ehBranco(texto[i])) ++i;
    const std::size_t inicio = i;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) ++i;
    const std::size_t antesDigitos = i;
    i = pularDigitos(texto, i);
    const bool temInteiros = i > antesDigitos;
    if (temInteiros) {
        if (i < texto.size() && texto[i] == '.') i = pularDigitos(texto, i + 1);
    } else {
        // A bare point needs a digit after it: ".5" is a number, "." is not.
        if (i + 1 >= texto.size() || texto[i] != '.' || !ehDigito(texto[i + 1])) return std::nullopt;
        i = pularDigitos(texto, i + 1);
    }
    if (i < texto.size() && (texto[i] == 'e' || texto[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < texto.size() && (texto[j] == '-' || texto[j] == '+')) ++j;
        const std::size_t fim = pularDigitos(texto, j);
        // The exponent counts only if it has digits, so "3em" reads 3 and "2e+" reads 2.
        if (fim > j) i = fim;
    }
    // from_chars takes no leading '+'.
    std::string_view num = texto.substr(inicio, i - inicio);
    // At least one digit was found above, so num is not empty. The sign is put back at the end,
    // which also makes saturation symmetric.
    const bool negativo = num[0] == '-';
    std::string_view semSinal = (num[0] == '-' || num[0] == '+') ? num.substr(1) : num;
    double v = 0.0;
    const auto r = std::from_chars(semSinal.data(), semSinal.data() + semSinal.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        v = grandeDemais(semSinal) ? std::numeric_limits<double>::max() : 0.0;
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return negativo ? -v : v;
}

double numero(std::string_view texto, double padrao) { return numeroOpcional(texto).value_or(padrao); }

namespace {

template <typename Inteiro>
Inteiro saturar(double v) {
    using Limite = std::numeric_limits<Inteiro>;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // 2^(digits) is exact as a double; max() itself may round up past it.
    if (v >= std::ldexp(1.0, Limite::digits)) return Limite::max();
    if (v <= static_cast<double>(Limite::min())) return Limite::min();
    return static_cast<Inteiro>(v);
}

}  // namespace

int saturarInt(double v) { return saturar<int>(v); }

std::int64_t saturarInt64(double v) { return saturar<std::int64_t>(v); }

std::int64_t arred(double v) { return saturarInt64(std::round(v)); }

double finito(double v) {
    constexpr double kMax = std::numeric_limits<double>::max();
    return std::clamp(v, -kMax, kMax);
}

int inteiro(std::string_view texto, int padrao) {
    const auto v = numeroOpcional(texto);
    return v ? saturarInt(*v) : padrao;
}

}  // namespace formatos

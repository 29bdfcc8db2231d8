/*
 * Turns a written note into a MIDI number. lerNota trims the text and tries a plain integer first,
 * then takes letter, accidental and octave off the front in turn.
 */
#include "nota.h"

#include "numero.h"
#include "texto.h"

namespace formatos {
namespace {

// An optionally signed run of digits and nothing else.
bool ehInteiro(std::string_view s, bool aceitaMais) {
    if (!s.empty() && (s[0] == '-' || (aceitaMais && s[0] == '+'))) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s) {
        if (!ehDigito(c)) return false;
    }
    return true;
}

long long valorDaLetra(char c) {
    switch (c | 0x20) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    case 'b': return 11;
    default: return -1;
    }
}

}  // namespace

std::optional<int> lerNota(std::string_view texto) {
    std::string_view s = aparar(texto);
    if (ehInteiro(s, true)) return inteiro(s);
    if (s.empty()) return std::nullopt;
    const long long letra = valorDaLetra(s[0]);
    if (letra < 0) return std::nullopt;
    s.remove_prefix(1);
    long long acidente = 0;
    if (!s.empty()) {
        const char c = static_cast<char>(s[0] | 0x20);
        if (c == '#' || c == 's') acidente = 1;
        if (c == 'b') acidente = -1;
        if (acidente != 0) s.remove_prefix(1);
    }
    if (!ehInteiro(s, false)) return std::nullopt;
    const double oitava = numero(s);
    // c4 is 0 + 0 + 12 + 48 = 60 and db4 is 2 - 1 + 12 + 48 = 61. The sum is a double, so a huge
    // octave saturates instead of overflowing.
    return saturarInt(static_cast<double>(letra + acidente + 12) + 12.0 * oitava);
}

}  // namespace formatos

/*
 * Compares bytes with fixed ASCII ranges, so results do not depend on the locale, and the bytes of
 * accented UTF-8 letters match no class and pass through lower-casing unchanged.
 */
#pragma once

// Small ASCII text helpers shared by the readers.

#include <string>
#include <string_view>

namespace formatos {

inline bool ehBranco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool ehDigito(char c) { return c >= '0' && c <= '9'; }
inline bool ehLetra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The result is a view into the caller's buffer, which must outlive it; all-blank input gives an
// empty view.
inline std::string_view aparar(std::string_view s) {
    while (!s.empty() && ehBranco(s.front())) s.remove_prefix(1);
    while (!s.empty() && ehBranco(s.back())) s.remove_suffix(1);
    return s;
}

// Trimmed, and without the double quotes when it is quoted.
inline std::string semAspas(std::string_view texto) {
    const std::string_view t = aparar(texto);
    // The size check keeps a lone quote as it is, since front and back would be the same
    // character.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return std::string(t.substr(1, t.size() - 2));
    return std::string(t);
}

inline std::string minusculas(std::string_view s) {
    std::string m(s);
    for (char &c : m) c = minuscula(c);
    return m;
}

}  // namespace formatos

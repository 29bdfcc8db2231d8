/*
 * Two readings of one sample name end in the same struct, so a caller can compare them with == and
 * print both when they differ. porCasadores fills it from the matchers in formatos::automap,
 * porRegex from regular expressions compiled on its first call and kept for later ones.
 */
#pragma once

// The name patterns of the automatic mapping as regular expressions, the
// reference that the hand matchers are checked against in tests and fuzzing.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include "automap.h"
#include "nota.h"

namespace teste {

// An empty optional means nothing was read, which keeps a real 0 distinct. rr is 64 bits wide
// because porRegex sets no limit on its digits.
struct Casamentos {
    std::optional<int> nota, midi, camada, dinamica;
    std::optional<std::int64_t> rr;
    bool release = false;
    bool operator==(const Casamentos &) const = default;
};

inline std::ostream &operator<<(std::ostream &o, const Casamentos &c) {
    const auto m = [&o](const char *nome, const auto &v) {
        o << nome << '=';
        if (v) {
            o << *v << ' ';
        } else {
            o << "- ";
        }
    };
    m("nota", c.nota);
    m("midi", c.midi);
    m("camada", c.camada);
    m("dinamica", c.dinamica);
    m("rr", c.rr);
    return o << "release=" << c.release;
}

inline Casamentos porCasadores(const std::string &nome) {
    namespace a = formatos::automap;
    // The order must follow the fields' declaration: the first four share a type, so a swap among
    // them would still compile.
    return {a::notaDoNome(nome), a::numeroMidi(nome), a::numeroCamada(nome),
            a::dinamica(nome),   a::numeroRr(nome),   a::marcaRelease(nome)};
}

inline Casamentos porRegex(const std::string &nome) {
    static const std::regex nota(R"((?:^|[^A-Za-z])([A-Ga-g])(#|s|b)?(-?\d)(?!\d))");
    static const std::regex midi(R"((?:^|[^0-9])(\d{2,3})(?!\d))");
    static const std::regex camada(R"((?:^|[_\-\s.])(?:vl|vel|v)(\d{1,3})(?!\d))", std::regex::icase);
    static const std::regex din(R"((?:^|[_\-\s.]|\d)(ppp|pp|p|mp|mf|fff|ff|f)(?:$|[_\-\s.]))", std::regex::icase);
    static const std::regex rr(R"(rr(\d+))", std::regex::icase);
    static const std::regex rel(R"((?:^|[_\-\s.])(release|rel)(?:$|[_\-\s.\d]))", std::regex::icase);
    static const std::string marcas[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};

    Casamentos c;
    // Each match overwrites the one before, so the last note wins: "Piano_C4_D5" ends with the
    // reading of D5. The searches below stop at their first match.
    for (auto it = std::sregex_iterator(nome.begin(), nome.end(), nota); it != std::sregex_iterator(); ++it) {
        c.nota = formatos::lerNota((*it)[1].str() + (*it)[2].str() + (*it)[3].str());
    }
    std::smatch m;
    // Longer digit runs are skipped whole, so "a_1234_060" gives 60, and three digits at most
    // cannot overflow stoi.
    if (std::regex_search(nome, m, midi)) c.midi = std::stoi(m[1].str());
    if (std::regex_search(nome, m, camada)) c.camada = std::stoi(m[1].str());
    if (std::regex_search(nome, m, din)) {
        std::string marca = m[1].str();
        for (char &ch : marca) ch = static_cast<char>(ch | 0x20);
        for (int i = 0; i < 8; ++i) {
            // The level is the position in marcas plus one: "C4MF.wav" is lowered to "mf", index
            // 4, and gives 5.
            if (marcas[i] == marca) c.dinamica = i + 1;
        }
    }
    // strtoll saturates as the matcher does.
    if (std::regex_search(nome, m, rr)) c.rr = std::strtoll(m[1].str().c_str(), nullptr, 10);
    c.release = std::regex_search(nome, rel);
    return c;
}

}  // namespace teste

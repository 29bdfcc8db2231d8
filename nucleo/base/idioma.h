#pragma once

// Translation of the texts the user sees.
//
// Every text is written in Portuguese where it is used and passed through
// idioma::t, which looks it up in a table of English and Spanish texts (the
// data file traducoes.json, built into the library) and fills in "{0}",
// "{1}", ... Texts not in the table stay Portuguese in every language.

#include "nucleo/base/observavel.h"

#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo {

namespace idioma {

// One argument of t, turned into text: strings as they are, numbers in their
// usual locale-independent form, true/false, nullptr as "null".
class Arg {
public:
    Arg(std::string_view s) : texto_(s) {}
    Arg(const char *s) : texto_(s ? s : "null") {}
    Arg(const std::string &s) : texto_(s) {}
    Arg(std::nullptr_t) : texto_("null") {}
    Arg(bool b) : texto_(b ? "true" : "false") {}
    template <std::integral I>
    Arg(I v) : texto_(std::to_string(v)) {}
    Arg(double v);

    const std::string &texto() const { return texto_; }

private:
    std::string texto_;
};

// The text in the current language with its arguments filled in.
std::string t(std::string_view texto, std::initializer_list<Arg> args = {});

struct Entrada {
    std::string pt, en, es;
};

// The whole table in its stored order (empty if the data could not be read).
const std::vector<Entrada> &tabela();

}  // namespace idioma

class Idioma {
public:
    // "pt", "en" or "es"; starts as "pt".
    static Observavel<std::string> &atual();

    // Sets the language; none, "auto" or an unknown code follow the system.
    static void definir(std::optional<std::string_view> codigo);

    // The system locale's language: "pt", "es", anything else "en".
    static std::string doSistema();
};

}  // namespace nucleo

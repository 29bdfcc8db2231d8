#pragma once
// The free online libraries the library page offers, and what it makes of
// the text of its address field.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/importacao/importador.h"

namespace biblioteca_tela {

struct BibliotecaOnline {
    std::string nome;  // untranslated: the repository import names the instrument with it
    std::string detalhe;
    std::string licenca;
    std::optional<std::string> url;                        // one file
    std::optional<nucleo::importador::Repositorio> fonte;  // else a repository
};

// The eleven libraries in the order shown; owners and mirror from the importer's settings.
std::vector<BibliotecaOnline> bibliotecasOnline();

inline constexpr int maxEndereco = 2048;

// The address field's text: an http or https address with a host (trimmed)
// is downloaded; other text beginning "http" is refused with a notice; the rest is ignored.
struct Endereco {
    enum class Tipo { aceito, recusado, ignorado };
    Tipo tipo;
    std::string url;
};
Endereco lerEndereco(const QString &texto);

}  // namespace biblioteca_tela

/*
 * Ties controls to their parameter and reads the stored controller map. The map is parsed afresh
 * at each call of entradasMapa(), which filters and normalises the entries; entradaDe() and ccDe()
 * build on it, so all three agree on which entries count.
 */
#include "ui/controles/vinculo.h"

#include <cmath>

#include "nucleo/base/json.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/protocolo_midi.h"
#include "ui/base/servicos.h"

namespace controles {

// The lookup reads the member chave, since c has been moved from; chave must stay declared before
// param.
Vinculo::Vinculo(std::string c) : chave(std::move(c)), param(nucleo::params().at(chave)), estado(ui::estado()) {}

double Vinculo::valor() const { return estado.v(chave); }
double Vinculo::posicao() const { return estado.norm(chave); }
QString Vinculo::texto() const { return QString::fromStdString(param.texto(valor())); }

namespace {

// A whole number under chave: 7.5 or "7" is none.
std::optional<int> inteiro(const nucleo::Json &e, const char *chave) {
    const auto it = e.find(chave);
    if (it == e.end()) return std::nullopt;
    const std::optional<double> n = nucleo::numeroDe(*it);
    if (!n || *n != std::trunc(*n)) return std::nullopt;
    return nucleo::inteiroDe(*it);
}

}  // namespace

std::vector<EntradaMapa> entradasMapa() {
    std::vector<EntradaMapa> r;
    for (const nucleo::Json &e : ui::estado().midi().mapa()) {
        const auto alvo = e.is_object() ? e.find("alvo") : e.end();
        const std::optional<int> cc = e.is_object() ? inteiro(e, "cc") : std::nullopt;
        if (alvo == e.end() || !alvo->is_string() || !cc) continue;
        // A missing, fractional or out-of-range channel becomes 0, so the entry stays usable on
        // any channel.
        const int ch = inteiro(e, "ch").value_or(0);
        std::optional<int> chA = inteiro(e, "chA");
        // An invalid learned channel is dropped instead: 0 has no "any" meaning here, and the rest
        // of the entry is kept.
        if (chA && (*chA < 1 || *chA > nucleo::protocolo_midi::kCanais)) chA.reset();
        r.push_back({alvo->get<std::string>(), *cc, ch >= 0 && ch <= nucleo::protocolo_midi::kCanais ? ch : 0, chA});
    }
    return r;
}

std::optional<EntradaMapa> entradaDe(const std::string &alvo) {
    // The list is a temporary owned by this loop, so the match can be moved out of it.
    for (EntradaMapa &e : entradasMapa())
        if (e.alvo == alvo) return std::move(e);
    return std::nullopt;
}

std::optional<QString> ccDe(const std::string &alvo) {
    const auto entrada = entradaDe(alvo);
    return entrada ? std::optional<QString>(QString::number(entrada->cc)) : std::nullopt;
}

}  // namespace controles

/*
 * Converts Regiao and Resumo to and from their stored JSON. The region's fields are listed once,
 * in tables of key and member pointer, and writing, reading and copying all walk these tables,
 * with std::visit choosing the action for the member's type. toJson and copia apply the same
 * conditions to the optional families, while fromJson takes whatever keys it finds. A field left
 * out of the tables is neither stored nor copied, except velcurve, which has its own steps.
 */
#include "regiao.h"

#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

#include "erro.h"
#include "numero.h"

namespace formatos {
namespace {

using Membro = std::variant<std::int64_t Regiao::*, double Regiao::*, bool Regiao::*, std::string Regiao::*,
                            std::optional<std::string> Regiao::*, std::optional<std::int64_t> Regiao::*>;

struct Campo {
    const char *chave;
    Membro membro;
};

// The JSON key is the member's C++ name, so renaming a member changes the stored form and older
// data no longer fills it.
#define CAMPO(nome) \
    Campo { #nome, &Regiao::nome }

// Written always, in this order, with velcurve between the two lists.
const Campo kAntesDaCurva[] = {
    CAMPO(sample),   CAMPO(lokey), CAMPO(hikey),     CAMPO(lovel),     CAMPO(hivel),   CAMPO(keycenter),
    CAMPO(keytrack), CAMPO(tune),  CAMPO(transpose), CAMPO(volume),    CAMPO(amp),     CAMPO(pan),
    CAMPO(offset),   CAMPO(end),   CAMPO(loopMode),  CAMPO(loopStart), CAMPO(loopEnd), CAMPO(delay),
    CAMPO(attack),   CAMPO(hold),  CAMPO(decay),     CAMPO(sustain),   CAMPO(release), CAMPO(veltrack),
};

const Campo kDepoisDaCurva[] = {
    CAMPO(trigger),     CAMPO(rtDecay),    CAMPO(seqLength),  CAMPO(seqPosition), CAMPO(lorand),      CAMPO(hirand),
    CAMPO(group),       CAMPO(offBy),      CAMPO(cutoff),     CAMPO(resonance),   CAMPO(filVeltrack), CAMPO(filType),
    CAMPO(ampKeytrack), CAMPO(xfInLoKey),  CAMPO(xfInHiKey),  CAMPO(xfOutLoKey),  CAMPO(xfOutHiKey),  CAMPO(xfInLoVel),
    CAMPO(xfInHiVel),   CAMPO(xfOutLoVel), CAMPO(xfOutHiVel), CAMPO(xfKeyGain),   CAMPO(xfVelGain),   CAMPO(onCC),
    CAMPO(onCCLo),      CAMPO(onCCHi),     CAMPO(noise),      CAMPO(pedalLo),     CAMPO(pedalHi),     CAMPO(label),
};

// Families written only when they change how the region plays.
struct Familia {
    // Decides for the whole family, from the one field that switches it on.
    bool (*escrever)(const Regiao &);
    std::vector<Campo> campos;
};

// Controller fields are off at -1 and controller 0 is valid, hence the >= 0 tests; depths are off
// at zero. The other fields of an inactive family are lost on storing: condLo = 5 with condCc = -1
// reads back as 0.
const Familia kFamilias[] = {
    {[](const Regiao &r) { return r.detectar; }, {CAMPO(detectar)}},
    {[](const Regiao &r) { return r.reverso; }, {CAMPO(reverso)}},
    {[](const Regiao &r) { return r.loopTipo != 0; }, {CAMPO(loopTipo)}},
    {[](const Regiao &r) { return r.loopXf > 0; }, {CAMPO(loopXf)}},
    {[](const Regiao &r) { return r.condCc >= 0; }, {CAMPO(condCc), CAMPO(condLo), CAMPO(condHi), CAMPO(condIni)}},
    {[](const Regiao &r) { return r.ccVol >= 0; }, {CAMPO(ccVol), CAMPO(ccVolDb), CAMPO(ccVolIni)}},
    {[](const Regiao &r) { return r.ccAmp >= 0; }, {CAMPO(ccAmp), CAMPO(ccAmpPct), CAMPO(ccAmpIni)}},
    {[](const Regiao &r) { return r.pitchLfoDepth != 0; },
     {CAMPO(pitchLfoFreq), CAMPO(pitchLfoDepth), CAMPO(pitchLfoDelay)}},
    {[](const Regiao &r) { return r.ampLfoDepth != 0; }, {CAMPO(ampLfoFreq), CAMPO(ampLfoDepth), CAMPO(ampLfoDelay)}},
    {[](const Regiao &r) { return r.filLfoDepth != 0; }, {CAMPO(filLfoFreq), CAMPO(filLfoDepth), CAMPO(filLfoDelay)}},
    {[](const Regiao &r) { return r.pegDepth != 0; },
     {CAMPO(pegDepth), CAMPO(pegAttack), CAMPO(pegDecay), CAMPO(pegSustain), CAMPO(pegRelease)}},
    {[](const Regiao &r) { return r.fegDepth != 0; },
     {CAMPO(fegDepth), CAMPO(fegAttack), CAMPO(fegDecay), CAMPO(fegSustain), CAMPO(fegRelease)}},
    {[](const Regiao &r) { return r.filKeytrack != 0; }, {CAMPO(filKeytrack), CAMPO(filKeycenter)}},
    {[](const Regiao &r) { return r.ccFil >= 0; }, {CAMPO(ccFil), CAMPO(ccFilCents), CAMPO(ccFilIni)}},
    {[](const Regiao &r) { return r.xfCc >= 0; },
     {CAMPO(xfCc), CAMPO(xfCcInLo), CAMPO(xfCcInHi), CAMPO(xfCcOutLo), CAMPO(xfCcOutHi)}},
};

#undef CAMPO

// One overload per alternative of Membro. A new field type needs one here and one in Leitor, or
// std::visit does not compile.
struct Escritor {
    const Regiao &r;
    Json operator()(std::int64_t Regiao::*m) const { return r.*m; }
    Json operator()(double Regiao::*m) const { return r.*m; }
    Json operator()(bool Regiao::*m) const { return r.*m; }
    Json operator()(std::string Regiao::*m) const { return r.*m; }
    // An empty optional is written as null, so its key keeps its place; ler skips nulls and the
    // field comes back empty.
    Json operator()(std::optional<std::string> Regiao::*m) const { return (r.*m) ? Json(*(r.*m)) : Json(); }
    Json operator()(std::optional<std::int64_t> Regiao::*m) const { return (r.*m) ? Json(*(r.*m)) : Json(); }
};

void escrever(Json &j, const Regiao &r, std::span<const Campo> campos) {
    // Json keeps insertion order, so the order of the tables is the order of the stored keys.
    // Reading looks keys up by name and does not depend on it.
    for (const auto &c : campos) j[c.chave] = std::visit(Escritor{r}, c.membro);
}

[[noreturn]] void tipoErrado(const char *chave) { throw ErroFormato(std::string("tipo inválido em ") + chave); }

std::int64_t inteiroDe(const Json &v, const char *chave) {
    if (!v.is_number()) tipoErrado(chave);
    // Unsigned values come first because is_number_integer is true for them too, and a plain
    // conversion would turn those above the int64 maximum negative. They are held at the maximum
    // instead.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    // A fractional number is accepted and truncated: 3.7 reads 3 and 1e30 becomes the int64
    // maximum.
    return saturarInt64(v.get<double>());
}

double realDe(const Json &v, const char *chave) {
    if (!v.is_number()) tipoErrado(chave);
    return v.get<double>();
}

std::string textoDe(const Json &v, const char *chave) {
    if (!v.is_string()) tipoErrado(chave);
    return v.get<std::string>();
}

struct Leitor {
    Regiao &r;
    const Json &v;
    const char *chave;
    void operator()(std::int64_t Regiao::*m) const { r.*m = inteiroDe(v, chave); }
    void operator()(double Regiao::*m) const { r.*m = realDe(v, chave); }
    // More lenient than the other overloads: a value that is not a boolean, such as 1, reads as
    // false instead of throwing.
    void operator()(bool Regiao::*m) const { r.*m = v.is_boolean() && v.get<bool>(); }
    void operator()(std::string Regiao::*m) const { r.*m = textoDe(v, chave); }
    void operator()(std::optional<std::string> Regiao::*m) const { r.*m = textoDe(v, chave); }
    void operator()(std::optional<std::int64_t> Regiao::*m) const { r.*m = inteiroDe(v, chave); }
};

void ler(Regiao &r, const Json &j, std::span<const Campo> campos) {
    for (const auto &c : campos) {
        const auto it = j.find(c.chave);
        if (it == j.end() || it->is_null()) continue;
        std::visit(Leitor{r, *it, c.chave}, c.membro);
    }
}

void copiar(Regiao &para, const Regiao &de, std::span<const Campo> campos) {
    // The generic lambda is instantiated for each member type, so copying needs no visitor of its
    // own.
    for (const auto &c : campos) std::visit([&](auto m) { para.*m = de.*m; }, c.membro);
}

std::optional<std::vector<float>> curvaDe(const Json &v) {
    // A value that is not an array, null included, means no curve, but a point that is not a
    // number throws.
    if (!v.is_array()) return std::nullopt;
    std::vector<float> curva;
    curva.reserve(kPontosCurva);
    for (const auto &ponto : v) {
        const double y = realDe(ponto, "velcurve");
        // The loop runs on past 128 points so that the extra ones are still type-checked, though
        // not kept: 130 points give the first 128, and 127 give no curve.
        if (curva.size() < kPontosCurva) curva.push_back(static_cast<float>(y));
    }
    // The engine reads exactly one point per velocity.
    if (curva.size() < kPontosCurva) return std::nullopt;
    return curva;
}

}  // namespace

Json Regiao::toJson() const {
    Json j = Json::object();
    escrever(j, *this, kAntesDaCurva);
    // Without a curve the key is left out, unlike the empty optionals in the tables, which are
    // written as null.
    if (velcurve) {
        Json pontos = Json::array();
        for (float y : *velcurve) pontos.push_back(static_cast<double>(y));
        j["velcurve"] = std::move(pontos);
    }
    escrever(j, *this, kDepoisDaCurva);
    for (const auto &f : kFamilias) {
        if (f.escrever(*this)) escrever(j, *this, f.campos);
    }
    return j;
}

Regiao Regiao::fromJson(const Json &j) {
    Regiao r;
    if (!j.is_object()) return r;
    ler(r, j, kAntesDaCurva);
    if (const auto it = j.find("velcurve"); it != j.end()) r.velcurve = curvaDe(*it);
    ler(r, j, kDepoisDaCurva);
    // No condition is applied here: a family's key is taken even when the field that switches the
    // family on is absent.
    for (const auto &f : kFamilias) ler(r, j, f.campos);
    return r;
}

// What writing and reading back gives, field by field: a load copies every
// region, so the JSON in between would cost more than the rest of the load.
Regiao Regiao::copia() const {
    // Must change together with toJson and fromJson, since it repeats their rules without building
    // any JSON. What they would drop stays at its default in r.
    Regiao r;
    copiar(r, *this, kAntesDaCurva);
    // The same rule as in curvaDe: a short curve is dropped and a long one is cut to 128 points.
    if (velcurve && velcurve->size() >= kPontosCurva)
        r.velcurve = std::vector<float>(velcurve->begin(), velcurve->begin() + kPontosCurva);
    copiar(r, *this, kDepoisDaCurva);
    for (const auto &f : kFamilias) {
        if (f.escrever(*this)) copiar(r, *this, f.campos);
    }
    return r;
}

namespace {

// Indexed by the value of Resumo::Tipo, so the order must match the enum, and a new enumerator
// needs its name here before toJson can write it. The names are stored, so changing one makes
// older summaries unreadable.
constexpr std::array<std::string_view, 5> kTipos{"timbres", "zonas", "porNome", "sampleUnico", "kit"};

// A count of a stored summary: a whole number from zero up.
std::optional<std::int64_t> contagem(const Json &j, const char *chave) {
    const auto it = j.find(chave);
    // A number with a fractional form is refused, even 3.0, where a region's integer field would
    // truncate it.
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const std::int64_t n = it->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return n;
}

}  // namespace

Json Resumo::toJson() const {
    Json j = Json::object();
    j["tipo"] = kTipos[static_cast<std::size_t>(tipo)];
    j["quantos"] = quantos;
    // Only porNome carries layers, and fromJson requires the key for that type. For the others a
    // non-zero camadas is not stored and reads back as 0.
    if (tipo == Tipo::porNome) j["camadas"] = camadas;
    return j;
}

std::optional<Resumo> Resumo::fromJson(const Json &j) {
    if (!j.is_object()) return std::nullopt;
    const auto tipo = j.find("tipo");
    // The type is tested before get_ref below, which throws on a value that is not a string; here
    // a malformed summary gives none instead.
    if (tipo == j.end() || !tipo->is_string()) return std::nullopt;
    Resumo r;
    std::size_t i = 0;
    while (i < kTipos.size() && kTipos[i] != tipo->get_ref<const std::string &>()) ++i;
    // The search ran off the end, so the name is unknown. This must precede the cast, which would
    // otherwise produce a value outside the enum's names.
    if (i == kTipos.size()) return std::nullopt;
    r.tipo = static_cast<Tipo>(i);
    const auto quantos = contagem(j, "quantos");
    if (!quantos) return std::nullopt;
    r.quantos = *quantos;
    if (r.tipo == Tipo::porNome) {
        const auto camadas = contagem(j, "camadas");
        if (!camadas) return std::nullopt;
        r.camadas = *camadas;
    }
    return r;
}

}  // namespace formatos

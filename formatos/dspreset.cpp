/*
 * Reads a DecentSampler XML preset into a flat list of regions. After parsing, lerDspreset finds
 * the groups element, counts its usable samples against the cap, then walks groups and samples in
 * document order. Each sample is wrapped in an Atributos that resolves attributes through the
 * three levels, and regiaoDe turns it into a Regiao, with laco and sequencia filling the loop and
 * round-robin fields.
 */
#include "dspreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <pugixml.hpp>

#include "caminho.h"
#include "erro.h"
#include "nota.h"
#include "numero.h"
#include "texto.h"

namespace formatos::dspreset {
namespace {

// The first element of that name in document order; pugixml walks the tree
// without recursion, so deep nesting costs no stack.
pugi::xml_node primeiro(const pugi::xml_node &raiz, const char *nome) {
    return raiz.find_node(
        [nome](const pugi::xml_node &n) { return n.type() == pugi::node_element && std::strcmp(n.name(), nome) == 0; });
}

// A sample's attributes, each inherited from its group, then from <groups>.
class Atributos {
public:
    Atributos(pugi::xml_node sample, pugi::xml_node grupo, pugi::xml_node grupos) : niveis_{sample, grupo, grupos} {}

    const char *texto(const char *nome) const {
        // The innermost level wins. An attribute that is present but empty still counts as found
        // and hides the outer levels.
        for (const auto &n : niveis_) {
            if (const auto a = n.attribute(nome)) return a.value();
        }
        return nullptr;
    }
    double num(const char *nome, double padrao) const {
        const char *t = texto(nome);
        return t ? numero(t, padrao) : padrao;
    }
    std::int64_t inteiro(const char *nome, double padrao) const { return arred(num(nome, padrao)); }
    std::optional<int> nota(const char *nome) const {
        const char *t = texto(nome);
        return t ? lerNota(t) : std::nullopt;
    }
    std::string minusculo(const char *nome, const char *padrao) const {
        const char *t = texto(nome);
        return minusculas(t ? t : padrao);
    }
    // The sum of the three levels' own volumes in dB.
    double volume() const {
        // Volume adds up across levels where other attributes override: "-6dB" on the group and
        // "0.5" on the sample give about -12.02.
        double soma = 0;
        for (const auto &n : niveis_) {
            if (const auto a = n.attribute("volume")) soma += nivelDb(a.value());
        }
        return finito(soma);
    }

private:
    // "-6dB" is in dB, any other text a linear gain.
    static double nivelDb(std::string_view texto) {
        const std::string_view t = aparar(texto);
        if (t.size() >= 2 && minusculas(t.substr(t.size() - 2)) == "db") return numero(texto, 0);
        const double x = numero(texto, 1);
        // A logarithm has no finite value at zero, so zero and negative gains become -120 dB.
        return x > 0 ? 20 * std::log10(x) : -120;
    }

    pugi::xml_node niveis_[3];
};

// The default round-robin length of a group: its largest position.
std::int64_t maiorPosicao(pugi::xml_node grupo, pugi::xml_node grupos) {
    std::int64_t b = 1;
    for (const auto sample : grupo.children("sample")) {
        b = std::max(b, Atributos(sample, grupo, grupos).inteiro("seqPosition", 1));
    }
    return b;
}

// The samples that become regions, counted before any is made.
std::size_t contarZonas(pugi::xml_node grupos) {
    std::size_t n = 0;
    for (const auto grupo : grupos.children("group")) {
        for (const auto sample : grupo.children("sample")) {
            // pugixml gives "" for a missing attribute, so reading the first character is valid.
            // The increment runs only for samples with a path, the same test lerDspreset uses, so
            // the count matches the regions made.
            if (*sample.attribute("path").value() != '\0' && ++n > kMaxRegioes) {
                throw ErroFormato("dspreset grande demais");
            }
        }
    }
    return n;
}

// The format's own examples write "1" as often as "true".
bool ligado(const Atributos &a, const char *nome) {
    const std::string v(aparar(a.minusculo(nome, "false")));
    return v == "true" || v == "1";
}

void laco(const Atributos &a, Regiao &r) {
    if (!ligado(a, "loopEnabled")) {
        r.loopMode = "no_loop";
        return;
    }
    r.loopMode = "loop_continuous";
    r.loopStart = a.inteiro("loopStart", 0);
    // Stored with an exclusive end.
    const std::int64_t fim = a.inteiro("loopEnd", 0);
    // A loopEnd of 999 is stored as 1000. Missing, zero or negative values leave the field at its
    // default, and the largest int64 stays as it is because adding one would overflow.
    if (fim >= 1) r.loopEnd = fim == std::numeric_limits<std::int64_t>::max() ? fim : fim + 1;
}

void sequencia(const Atributos &a, std::int64_t comprimento, Regiao &r) {
    const std::string modo = a.minusculo("seqMode", "always");
    // Any other mode, "always" included, leaves the sequence fields at their defaults.
    if (modo != "round_robin" && modo != "true_random" && modo != "random") return;
    // When no level sets seqLength, the group's largest position stands in: samples at 1, 2 and 3
    // give a length of 3.
    r.seqLength = std::clamp<std::int64_t>(a.inteiro("seqLength", static_cast<double>(comprimento)), 1, 64);
    r.seqPosition = std::clamp<std::int64_t>(a.inteiro("seqPosition", 1), 1, 64);
}

Regiao regiaoDe(const Atributos &a, const std::string &sample, const char *rotulo, std::int64_t comprimento) {
    Regiao r;
    r.sample = sample;
    const std::optional<int> raiz = a.nota("rootNote");
    // A root note alone confines the sample to one key: rootNote 60 without loNote or hiNote gives
    // 60..60. With none of the three the range is 0..127, and the key centre falls back to the low
    // key.
    r.lokey = a.nota("loNote").value_or(raiz.value_or(0));
    r.hikey = a.nota("hiNote").value_or(raiz.value_or(127));
    r.keycenter = raiz ? *raiz : r.lokey;
    r.lovel = a.inteiro("loVel", 0);
    r.hivel = a.inteiro("hiVel", 127);
    r.tune = finito(a.num("tuning", 0) * 100);  // semitones
    r.volume = a.volume();
    r.pan = std::clamp(a.num("pan", 0), -100.0, 100.0);
    r.offset = a.inteiro("start", 0);
    r.end = a.inteiro("end", 0);
    r.attack = a.num("attack", 0);
    r.decay = a.num("decay", 0);
    // The preset gives a fraction and the region takes a percentage, so 0.5 becomes 50.
    r.sustain = std::clamp(a.num("sustain", 1) * 100, 0.0, 100.0);
    // A release of 0 becomes 0.01.
    r.release = std::max(a.num("release", 0.1), 0.01);
    r.veltrack = std::clamp(a.num("ampVelTrack", 1) * 100, 0.0, 100.0);
    r.keytrack = finito(a.num("pitchKeyTrack", 1) * 100);
    r.label = rotulo;
    laco(a, r);
    r.trigger = a.minusculo("trigger", "attack") == "release" ? "release" : "attack";
    r.noise = r.trigger == "release";
    sequencia(a, comprimento, r);
    return r;
}

}  // namespace

ResultadoParse lerDspreset(std::string_view texto, std::string_view caminho) {
    pugi::xml_document doc;
    const pugi::xml_parse_result lido =
        doc.load_buffer(texto.data(), texto.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!lido) throw ErroFormato(lido.description());
    const pugi::xml_node grupos = primeiro(doc, "groups");
    if (!grupos) throw ErroFormato("dspreset sem <groups>");

    // Normalising comes first because pastaDe looks only for "/": "kits\a.dspreset" gives "kits".
    const std::string pasta = pastaDe(normCaminho(caminho));
    ResultadoParse r;
    r.formato = "DecentSampler";
    r.regioes.reserve(contarZonas(grupos));
    for (const auto grupo : grupos.children("group")) {
        // Worked out once per group, since finding it scans every sample of the group.
        const std::int64_t comprimento = maiorPosicao(grupo, grupos);
        for (const auto sample : grupo.children("sample")) {
            const char *caminhoSample = sample.attribute("path").value();
            if (*caminhoSample == '\0') continue;
            r.regioes.push_back(regiaoDe(Atributos(sample, grupo, grupos), juntar(pasta, caminhoSample),
                                         grupo.attribute("name").value(), comprimento));
        }
    }
    // A missing element or title yields "" through pugixml's empty handles, so the name is left
    // empty and the read still succeeds.
    r.nome = primeiro(doc, "DecentSampler").attribute("title").value();
    r.resumo = {Resumo::Tipo::zonas, static_cast<std::int64_t>(r.regioes.size())};
    return r;
}

}  // namespace formatos::dspreset

/*
 * Turns controller map entries and target keys into the texts of the mixer card, and sorts the
 * entries for its list. Nothing is kept between calls: the map is read and words are translated
 * each time, so a text has to be asked for again after a change of language.
 */
#include "ui/mixer/mapa_midi.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"

namespace mixer {
namespace {

using nucleo::idioma::t;

// Labels stay untranslated in the table and go through t on use, since the language can change
// while the program runs.
constexpr std::array<std::pair<std::string_view, const char *>, 18> rotulos{{
    {"master.volume", "MASTER · VOLUME"},
    {"piano.level", "PIANO · VOLUME"},
    {"piano.on", "PIANO · LIGA/DESLIGA"},
    {"synth.level", "SYNTH · VOLUME"},
    {"synth.on", "SYNTH · LIGA/DESLIGA"},
    {"synth.la.vol", "SYNTH CAMADA A · VOLUME"},
    {"synth.la.on", "SYNTH CAMADA A · LIGA/DESLIGA"},
    {"synth.lb.vol", "SYNTH CAMADA B · VOLUME"},
    {"synth.lb.on", "SYNTH CAMADA B · LIGA/DESLIGA"},
    {"synth.osc", "SYNTH · OSC ANALÓGICO"},
    {"sample.level", "SAMPLE · VOLUME"},
    {"sample.on", "SAMPLE · LIGA/DESLIGA"},
    {"organ.level", "ORGAN · VOLUME"},
    {"organ.on", "ORGAN · LIGA/DESLIGA"},
    {"rev.mix", "REVERB · QUANTIDADE"},
    {"rev.on", "REVERB · LIGA/DESLIGA"},
    {"fx2.mix", "DELAY · QUANTIDADE"},
    {"fx2.on", "DELAY · LIGA/DESLIGA"},
}};

}  // namespace

QString textoMapa(const controles::EntradaMapa &e) {
    return QStringLiteral("CC %1 · ").arg(e.cc) +
           (e.ch == 0 ? QString::fromStdString(t("QUALQUER CANAL")) : QStringLiteral("CH %1").arg(e.ch));
}

QString faceMapa(const controles::EntradaMapa &e) {
    return QStringLiteral("CC %1").arg(e.cc) + (e.ch == 0 ? QString() : QStringLiteral(" CH%1").arg(e.ch));
}

// Commands are searched first, so their label would win over a parameter's with the same key.
QString nomeAlvo(const std::string &alvo) {
    for (const auto &[chave, rotulo] : nucleo::InterpreteMidi::acoes())
        if (chave == alvo) return QString::fromStdString(rotulo);
    for (const auto &[chave, rotulo] : rotulos)
        if (chave == alvo) return QString::fromStdString(t(rotulo));
    return QString::fromStdString(alvo).toUpper();
}

std::vector<controles::EntradaMapa> linhasOrdenadas() {
    std::vector<controles::EntradaMapa> r = controles::entradasMapa();
    // Any-channel entries have ch 0 and come first: (3, 7), (0, 74), (0, 11) become (0, 11), (0,
    // 74), (3, 7). Entries with equal pairs keep the map's order.
    std::stable_sort(r.begin(), r.end(), [](const controles::EntradaMapa &a, const controles::EntradaMapa &b) {
        return std::pair(a.ch, a.cc) < std::pair(b.ch, b.cc);
    });
    return r;
}

}  // namespace mixer

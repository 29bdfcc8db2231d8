/*
 * Matches the current organ and synth parameters against the tables of registrations and sounds,
 * and writes a table entry back into the state. Nothing is cached here: each question reads the
 * state afresh, and the first matching entry in table order wins. The two lines shown to the user
 * are built on that match, except where a sample takes the place of the entry's name.
 */
#include "ui/timbres_motor/timbres.h"

#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/estado/params.h"

namespace timbres_motor {
namespace {

using nucleo::idioma::t;

constexpr double tolerancia = 0.001;
constexpr std::array<const char *, 4> chavesPercussao{"organ.perc", "organ.percsoft", "organ.percfast", "organ.perc3"};

bool igual(double a, double b) { return std::abs(a - b) < tolerancia; }  // false when either is NaN

// -1 stands for NaN and infinity, for which lround has no meaningful result. No table field is
// negative, so such a value matches no entry.
long arredondado(double v) { return std::isfinite(v) ? std::lround(v) : -1; }

// The slot's name, or the loading text while it loads.
std::string nomeDoSlot(const nucleo::SlotInfo &s) { return s.carregando ? t("carregando {0}…", {s.nome}) : s.nome; }

}  // namespace

double valorDoSom(const SomSynth &som, std::size_t i) {
    const double v = som.valores.at(i);
    // The table's P is NaN, which equals nothing, so it has to become a real number before it is
    // compared or stored.
    return std::isnan(v) ? nucleo::params().at(chavesSom[i]).padrao : v;
}

std::string digitosDrawbars(const nucleo::Estado &estado) {
    std::string d;
    for (int i = 0; i < 9; ++i) {
        const long v = arredondado(estado.v(chavesBarras[std::size_t(i)]));
        // Each drawbar gives exactly one character: 7.6 becomes '8', while 12 becomes '?', which
        // keeps the string from equalling any registration.
        d += v >= 0 && v <= 9 ? char('0' + v) : '?';
    }
    return d;
}

std::string digitosAgrupados(std::string_view d) {
    if (d.size() != 9) return std::string(d);
    return std::string(d.substr(0, 2)) + ' ' + std::string(d.substr(2, 4)) + ' ' + std::string(d.substr(6, 3));
}

std::optional<int> registroAtual(const nucleo::Estado &estado) {
    const std::string barras = digitosDrawbars(estado);
    for (std::size_t i = 0; i < registros.size(); ++i) {
        const Registro &r = registros[i];
        // Soft and fast percussion take no part in the match, so changing only those keeps the
        // registration's name. The drive is compared within the tolerance, the other values after
        // rounding.
        if (barras == r.drawbars && arredondado(estado.v("organ.rotary")) == r.rotary &&
            igual(estado.v("organ.drive"), r.drive) && arredondado(estado.v("organ.perc")) == r.percussao[0] &&
            arredondado(estado.v("organ.perc3")) == r.percussao[3])
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> somSynthAtual(const nucleo::Estado &estado) {
    for (std::size_t s = 0; s < sonsSynth.size(); ++s) {
        bool todas = true;
        for (std::size_t i = 0; i < chavesSom.size() && todas; ++i)
            todas = igual(estado.v(chavesSom[i]), valorDoSom(sonsSynth[s], i));
        // INIT, the last entry, is all defaults, so it is the answer when the sixteen keys are at
        // their defaults and no earlier sound equals them.
        if (todas) return int(s);
    }
    return std::nullopt;
}

void aplicarRegistro(nucleo::Estado &estado, const Registro &registro) {
    // Relies on the string holding nine digits: '8' - '0' gives 8.
    for (int i = 0; i < 9; ++i) estado.set(chavesBarras[std::size_t(i)], registro.drawbars[i] - '0');
    for (std::size_t i = 0; i < chavesPercussao.size(); ++i) estado.set(chavesPercussao[i], registro.percussao[i]);
    estado.set("organ.rotary", registro.rotary);
    estado.set("organ.drive", registro.drive);
    estado.set("organ.smp", 0);
    estado.set("organ.on", 1);
    if (!estado.slot(nucleo::slotOrgao).valor().ref.empty()) estado.definirInstrumento(nucleo::slotOrgao, "");
}

void aplicarSomSynth(nucleo::Estado &estado, const SomSynth &som) {
    for (std::size_t i = 0; i < chavesSom.size(); ++i) estado.set(chavesSom[i], valorDoSom(som, i));
    estado.set("synth.osc", 1);
    estado.set("synth.la.on", 0);
    estado.set("synth.on", 1);
}

std::pair<std::string, std::string> timbreAtual(const nucleo::Estado &estado, std::string_view motor) {
    if (motor == "organ") {
        const nucleo::SlotInfo &amostra = estado.slot(nucleo::slotOrgao).valor();
        // Both the switch and a chosen instrument are needed; with the switch on and the slot
        // empty, the drawbars still give the name.
        if (estado.on("organ.smp") && !amostra.ref.empty())
            return {t("SAMPLE · as drawbars ficam sem efeito"), nomeDoSlot(amostra)};
        const std::optional<int> r = registroAtual(estado);
        return {"TONEWHEEL B3", r ? t(registros[*r].nome) : t("REGISTRO EDITADO")};
    }
    const nucleo::SlotInfo &a = estado.slot(nucleo::slotSynthA).valor();
    const nucleo::SlotInfo &b = estado.slot(nucleo::slotSynthB).valor();
    const bool osc = estado.on("synth.osc");
    const bool comA = estado.on("synth.la.on") && !a.ref.empty();
    const bool comB = estado.on("synth.lb.on") && !b.ref.empty();
    const std::optional<int> s = somSynthAtual(estado);
    const std::string som = s ? sonsSynth[*s].nome : t("SYNTH EDITADO");
    // The order decides the label: with the oscillators off, layers A and B together give "SAMPLE
    // + B" and A's name. B is named alone only when both the oscillators and A are out.
    if (!osc && comA) return {comB ? "SAMPLE + B" : "SAMPLE", nomeDoSlot(a)};
    if (osc && comA) return {"OSC + SAMPLE", som + " + " + nomeDoSlot(a)};
    if (osc) return {t("OSC ANALÓGICO"), som};
    if (comB) return {"SAMPLE B", b.nome};
    return {t("osciladores e camadas desligados"), t("SEM SOM")};
}

}  // namespace timbres_motor

/*
 * Builds the table of every adjustable parameter once, on first use, and converts values between
 * their real range, a 0..1 control position and display text. montar() fills a list of Param
 * entries, TabelaParams indexes them by key, and params() hands out that single read-only table.
 * Each entry carries its own formatter and, where the unit differs, a conversion, so code using
 * the table needs no special case per key. Positions in the list double as indices, so the order
 * of the add calls matters to whoever keeps an index.
 */
#include "nucleo/params.h"

#include "formatos/numero.h"
#include "nucleo/util.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nucleo {

namespace {

// ---- Display texts ----

int inteiro(double v) { return formatos::saturarInt(std::round(v)); }

using util::fixo;

std::string sinal(double v) { return v >= 0 ? "+" : ""; }
// Unlike sinal, leaves zero bare, so a centred transpose reads "TRANS 0" and not "TRANS +0".
std::string maisSePositivo(double v) { return v > 0 ? "+" : ""; }

std::string fInt(double v) { return std::to_string(inteiro(v)); }
std::string fUm(double v) { return fixo(v, 1); }
std::string fPct(double v) { return fInt(v) + "%"; }
std::string fDb(double v) { return sinal(v) + fixo(v, 1) + " dB"; }
std::string fCt(double v) { return sinal(v) + fInt(v) + " ct"; }
std::string fMs(double v) { return v >= 1000 ? fixo(v / 1000, 2) + " s" : fInt(v) + " ms"; }
std::string fHz(double v) {
    if (v < 100) return fixo(v, 1) + " Hz";
    std::string n = fInt(v);
    // Puts a comma before the last three digits: 18000 becomes "18,000 Hz". One comma is enough
    // below a million, and no minus sign can be counted as a digit because values under 100 have
    // already returned.
    if (n.size() >= 4) n.insert(n.size() - 3, ",");
    return n + " Hz";
}
// The lid cutoffs go up to 20000, so the top of their travel, from 19500 on, reads as off.
std::string fCorte(double v) { return v >= 19500 ? "OFF" : fHz(v); }
std::string fEqDb(double v) { return sinal(v) + fixo(v, 1) + "dB"; }
std::string fTrans(double v) { return "TRANS " + maisSePositivo(v) + fInt(v); }
std::string fSinalInt(double v) { return maisSePositivo(v) + fInt(v); }
std::string fOct(double v) { return "OCT " + maisSePositivo(v) + fInt(v); }
std::string fPan(double v) {
    // Positions closer to the centre than 0.02 read "C", which avoids texts such as "L1" beside
    // the centre. Further out, -0.5 gives "L50".
    if (v == 0 || std::fabs(v) < 0.02) return "C";
    return (v < 0 ? "L" : "R") + fInt(std::fabs(v) * 100);
}
std::string fCanal(double v) { return v < 0.5 ? "ALL" : "CH " + fInt(v); }
std::string fBend(double v) { return v < 0.5 ? "BEND OFF" : "BEND ±" + fInt(v); }
std::string fTempoDelay(double v) {
    static constexpr const char *nomes[] = {"1/2", "1/4d", "1/4", "1/8d", "1/4t", "1/8", "1/8t", "1/16"};
    // The value is an index into the names, clamped so that an out-of-range number cannot read
    // past the array. The default of fx2.time, 3, shows "1/8d".
    return nomes[std::clamp(inteiro(v), 0, 7)];
}
// One decimal below 10 and none above: 4 gives "4.0:1" and 12 gives "12:1".
std::string fRazao(double v) { return (v < 10 ? fixo(v, 1) : fInt(v)) + ":1"; }
std::string fHzInt(double v) { return fInt(v) + " Hz"; }
// The bottom half decibel of the -60..12 range reads as off, so the control need not sit exactly
// on its minimum.
std::string fRuido(double v) { return v <= -59.5 ? "OFF" : fDb(v); }
std::string fOffset(double v) { return v < 0.5 ? "0 ms" : fInt(v) + " ms"; }
std::string fReson(double v) { return v < 0.5 ? "OFF" : fPct(v); }
std::string fDriveOrgao(double v) { return "+" + fixo(v, 1) + "dB"; }
std::string fClique(double v) { return fInt(v * 100) + "%"; }
std::string fMaisCt(double v) { return "+" + fInt(v) + " ct"; }
std::string fHzUm(double v) { return fixo(v, 1) + " Hz"; }
std::string fHzDois(double v) { return fixo(v, 2) + " Hz"; }
std::string fCtInt(double v) { return fInt(v) + " ct"; }
std::string fMsInt(double v) { return fInt(v) + " ms"; }
std::string fMaisDb(double v) { return "+" + fInt(v) + " dB"; }
std::string fDbInt(double v) { return fInt(v) + " dB"; }
std::string fSegundos(double v) { return fixo(v, 1) + " s"; }

// ---- Conversions to the engine's units ----

double msParaS(double v) { return v / 1000; }
// Turns the synth layers' octave setting into semitones: -2..2 becomes -24..24.
double oitavasParaSemitons(double v) { return v * 12; }

// ---- The table ----

struct Montador {
    std::vector<Param> lista;

    // An entry is linear and unconverted unless told otherwise. A log entry needs min above 0,
    // because norm divides by it and deNorm multiplies by it. fmt and conv are plain function
    // pointers, so a lambda passed here cannot capture anything.
    void add(std::string chave, int motor, double min, double max, double padrao, double passo,
             std::string (*fmt)(double), bool log = false, double (*conv)(double) = nullptr) {
        lista.push_back({std::move(chave), motor, min, max, padrao, log, passo, fmt, conv});
    }
};

std::vector<Param> montar() {
    Montador m;
    m.add("master.volume", 0, -60, 6, -2.4, 0, fDb);
    m.add("master.tempo", 1, 40, 240, 124, 0, fUm);
    m.add("master.transpose", -1, -12, 12, 0, 1, fTrans);
    m.add("master.tune", -1, 415, 466, 440, 1, fHzInt);
    m.add("master.octave", -1, -3, 3, 0, 1, fSinalInt);
    m.add("split.1", -1, 12, 108, 48, 1, fInt);
    m.add("split.2", -1, 13, 115, 72, 1, fInt);
    m.add("wheel.cutoff", -1, 0, 1, 1, 1, fInt);
    m.add("wheel.reverb", -1, 0, 1, 1, 1, fInt);
    m.add("wheel.vibrato", -1, 0, 1, 0, 1, fInt);

    struct Camada {
        const char *nome;
        int base;
        double on, level, sus, bend;
    };
    // After the name come the base number and the defaults for on, level, sus and bend. The bases
    // lie 100 apart and the loop adds a fixed offset, so "synth.level" is 300 + 1 = 301.
    const Camada camadas[] = {{"piano", 100, 1, 8.2, 1, 0},
                              {"organ", 200, 0, 9, 0, 2},
                              {"synth", 300, 0, 7.5, 1, 2},
                              {"sample", 400, 0, 7, 1, 2}};
    for (const Camada &c : camadas) {
        const std::string l = c.nome;
        m.add(l + ".on", c.base, 0, 1, c.on, 1, fInt);
        m.add(l + ".level", c.base + 1, 0, 10, c.level, 0, fUm);
        m.add(l + ".pan", c.base + 2, -1, 1, 0, 0, fPan);
        m.add(l + ".fx", c.base + 4, 0, 1, 1, 1, fInt);
        m.add(l + ".sus", c.base + 5, 0, 1, c.sus, 1, fInt);
        m.add(l + ".oct", -1, -3, 3, 0, 1, fOct);
        m.add(l + ".zlo", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".zmid", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".zhi", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".ch", -1, 0, 16, 0, 1, fCanal);
        m.add(l + ".bend", -1, 0, 24, c.bend, 1, fBend);
    }

    // Only piano and sample share this block. Its offsets run from 10 to 19, giving
    // "piano.release" 110 and "sample.cutoff" 419; the piano's own entries below therefore start
    // above 119.
    for (const Camada &c : {camadas[0], camadas[3]}) {
        const std::string l = c.nome;
        const int b = c.base;
        if (l == "sample") m.add(l + ".tone", b + 3, -1, 1, 0, 1, fInt);
        // Kept and shown in milliseconds but converted to seconds by msParaS: the default 450
        // becomes 0.45.
        m.add(l + ".release", b + 10, 20, 6000, 450, 0, fMs, true, msParaS);
        m.add(l + ".detune", b + 11, -50, 50, 0, 0, fCt);
        m.add(l + ".dyn", b + 12, 1, 3, 2, 1, fInt);
        m.add(l + ".soft", b + 13, 0, 1, 0, 1, fInt);
        m.add(l + ".noise", b + 14, -60, 12, 0, 0, fRuido);
        m.add(l + ".veltrack", b + 15, 0, 100, 100, 0, fPct);
        // Linear, unlike release, because its range starts at 0 and a logarithmic scale cannot.
        m.add(l + ".offset", b + 16, 0, 250, 0, 0, fOffset, false, msParaS);
        m.add(l + ".vibrato", b + 17, 0, 100, 0, 0, fPct);
        m.add(l + ".filter", b + 18, 0, 2, 0, 1, fInt);
        m.add(l + ".cutoff", b + 19, 120, 18000, 6000, 0, fHz, true);
    }

    m.add("piano.reson", 121, 0, 100, 0, 0, fReson);
    m.add("piano.lid", 122, 0, 2, 2, 1, fInt);
    m.add("piano.lidcut0", 123, 200, 20000, 1100, 0, fCorte, true);
    m.add("piano.lidcut1", 124, 200, 20000, 2000, 0, fCorte, true);
    m.add("piano.lidcut2", 125, 200, 20000, 10000, 0, fCorte, true);
    const double barras[] = {8, 8, 8, 0, 0, 0, 0, 0, 4};
    // Produces "organ.db0" to "organ.db8" on the consecutive numbers 210 to 218, so organ.perc
    // continues at 219.
    for (int i = 0; i < 9; ++i) m.add("organ.db" + std::to_string(i), 210 + i, 0, 8, barras[i], 1, fInt);
    m.add("organ.perc", 219, 0, 1, 1, 1, fInt);
    m.add("organ.percsoft", 220, 0, 1, 0, 1, fInt);
    m.add("organ.percfast", 221, 0, 1, 1, 1, fInt);
    m.add("organ.perc3", 222, 0, 1, 0, 1, fInt);
    m.add("organ.rotary", 223, 0, 2, 2, 1, fInt);
    m.add("organ.drive", 224, 0, 10, 4, 0, fDriveOrgao);
    m.add("organ.click", 225, 0, 1, 0.5, 0, fClique);
    m.add("organ.smp", 226, 0, 1, 0, 1, fInt);

    m.add("synth.wave", 310, 0, 3, 0, 1, fInt);
    m.add("synth.detune", 311, 0, 50, 8, 0, fMaisCt);
    m.add("synth.lforate", 312, 0.1, 12, 4.2, 0, fHzUm, true);
    m.add("synth.lfodepth", 313, 0, 100, 6, 0, fCtInt);
    m.add("synth.shape", 314, 0, 100, 24, 0, fPct);
    m.add("synth.glide", 315, 0, 500, 32, 0, fMsInt);
    m.add("synth.ftype", 316, 0, 3, 0, 1, fInt);
    m.add("synth.cutoff", 317, 20, 18000, 1480, 0, fHz, true);
    m.add("synth.res", 318, 0, 10, 4.8, 0, fUm);
    m.add("synth.drive", 319, 0, 12, 3, 0, fMaisDb);
    m.add("synth.fenv", 320, 0, 100, 35, 0, fPct);
    // The envelope times have no conversion function, unlike the release of piano and sample, so
    // do not assume one unit for all times.
    m.add("synth.a", 321, 1, 2000, 12, 0, fMs, true);
    m.add("synth.d", 322, 5, 4000, 350, 0, fMs, true);
    m.add("synth.s", 323, 0, 100, 70, 0, fPct);
    m.add("synth.r", 324, 5, 5000, 520, 0, fMs, true);
    m.add("synth.velsens", 325, 0, 100, 100, 0, fPct);
    m.add("synth.osc", 330, 0, 1, 1, 1, fInt);
    m.add("synth.la.on", 331, 0, 1, 0, 1, fInt);
    m.add("synth.la.vol", 332, -40, 6, 0, 0, fDb);
    // The two octave entries are numbered 337 and 338, apart from their layers' other numbers; the
    // numbers cannot be worked out from the order of the lines.
    m.add("synth.la.oct", 337, -2, 2, 0, 1, fOct, false, oitavasParaSemitons);
    m.add("synth.lb.on", 333, 0, 1, 0, 1, fInt);
    m.add("synth.lb.vol", 334, -40, 6, 0, 0, fDb);
    m.add("synth.lb.oct", 338, -2, 2, 0, 1, fOct, false, oitavasParaSemitons);

    m.add("fx1.on", 500, 0, 1, 0, 1, fInt);
    m.add("fx1.type", 501, 0, 5, 2, 1, fInt);
    m.add("fx1.rate", 502, 0.1, 10, 1.25, 0, fHzDois, true);
    m.add("fx1.amount", 503, 0, 100, 65, 0, fPct);
    m.add("fx2.on", 510, 0, 1, 0, 1, fInt);
    // The range 0..7 matches the eight names in fTempoDelay; a new division needs both changed
    // together.
    m.add("fx2.time", 511, 0, 7, 3, 1, fTempoDelay);
    m.add("fx2.fb", 512, 0, 90, 42, 0, fPct);
    m.add("fx2.mix", 513, 0, 100, 28, 0, fPct);
    m.add("fx2.ping", 514, 0, 1, 1, 1, fInt);
    m.add("fx2.tape", 515, 0, 1, 1, 1, fInt);
    m.add("amp.on", 520, 0, 1, 0, 1, fInt);
    m.add("amp.drive", 521, 0, 24, 8.4, 0, fDb);
    m.add("amp.bass", 522, -12, 12, 1.5, 0, fEqDb);
    m.add("amp.mid", 523, -12, 12, -2, 0, fEqDb);
    m.add("amp.treble", 524, -12, 12, 3.2, 0, fEqDb);
    m.add("comp.on", 530, 0, 1, 0, 1, fInt);
    m.add("comp.thr", 531, -40, 0, -18, 0, fDbInt);
    m.add("comp.ratio", 532, 1, 20, 4, 0, fRazao, true);
    m.add("rev.on", 540, 0, 1, 1, 1, fInt);
    m.add("rev.type", 541, 0, 3, 2, 1, fInt);
    m.add("rev.decay", 542, 0.2, 8, 2.8, 0, fSegundos, true);
    m.add("rev.mix", 543, 0, 100, 22, 0, fPct);
    m.add("rev.chorale", 544, 0, 1, 0, 1, fInt);
    m.add("eq.on", 550, 0, 1, 0, 1, fInt);
    m.add("eq.low", 551, -12, 12, 0, 0, fEqDb);
    m.add("eq.lmid", 552, -12, 12, 0, 0, fEqDb);
    m.add("eq.lmidf", 553, 120, 1500, 400, 0, fHz, true);
    m.add("eq.hmid", 554, -12, 12, 0, 0, fEqDb);
    m.add("eq.hmidf", 555, 1000, 8000, 2500, 0, fHz, true);
    m.add("eq.high", 556, -12, 12, 0, 0, fEqDb);
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // list would be copied.
    return std::move(m.lista);
}

}  // namespace

// NaN passes through unchanged, so a caller that may hold one has to deal with it itself.
double Param::limitar(double v) const { return std::isnan(v) ? v : std::clamp(v, min, max); }

double Param::ajustarPasso(double v) const { return passo > 0 ? std::round(v / passo) * passo : v; }

// Inverse of deNorm, apart from step rounding. Out-of-range values end at 0 or 1 and NaN gives 0.
// On a log entry equal ratios take equal travel: synth.cutoff runs 20..18000, so 600 gives log(30)
// / log(900) = 0.5. It needs max greater than min, or the division is by zero.
double Param::norm(double v) const {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, min, max);
    return log ? std::log(v / min) / std::log(max / min) : (v - min) / (max - min);
}

double Param::deNorm(double x) const {
    x = std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0);
    const double v = log ? min * std::pow(max / min, x) : min + (max - min) * x;
    // The value is clamped again after the step, since rounding or the power's floating-point
    // error can land just outside the range. Position 0.3 on organ.rotary gives 0.6, which becomes
    // 1.
    return std::clamp(ajustarPasso(v), min, max);
}

TabelaParams::TabelaParams(std::vector<Param> lista) : lista_(std::move(lista)) {
    // emplace keeps the first entry when a key is repeated; a later one would stay in the list but
    // could not be found by key.
    for (std::size_t i = 0; i < lista_.size(); ++i) indice_.emplace(lista_[i].chave, i);
}

// Null for an unknown key. The pointer refers into lista_, so it lasts as long as the table.
const Param *TabelaParams::procurar(std::string_view chave) const {
    const auto it = indice_.find(chave);
    return it == indice_.end() ? nullptr : &lista_[it->second];
}

// For keys that must exist: a misspelt one throws instead of returning null.
const Param &TabelaParams::at(std::string_view chave) const {
    if (const Param *p = procurar(chave)) return *p;
    throw std::out_of_range("parâmetro desconhecido: " + std::string(chave));
}

std::size_t TabelaParams::indiceDe(std::string_view chave) const {
    // The subtraction works because at() returns a reference into lista_ itself; returning a copy
    // would break it.
    return static_cast<std::size_t>(&at(chave) - lista_.data());
}

const TabelaParams &params() {
    static const TabelaParams tabela(montar());
    return tabela;
}

}  // namespace nucleo

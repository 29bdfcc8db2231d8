/*
 * Defines the sound settings row by row, with the arithmetic that limits a value, rounds it to its
 * step and maps it to a control position and back. montar writes the rows, and params() builds one
 * constant table from them at its first call. The table keeps the rows in a vector, for their
 * order, and finds them by key through a map of indexes. Values stay in the unit of their row; the
 * row's fmt turns them into text and its conv into the engine's unit.
 */
#include "nucleo/estado/params.h"

#include "formatos/numero.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/partes.h"

#include <orvalis_engine.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nucleo {

namespace {

// ---- Display texts ----

int inteiro(double v) { return formatos::saturarInt(std::round(v)); }

using util::fixo;

// Zero counts as positive here, giving "+0.0 dB"; a negative number brings its own minus sign.
std::string sinal(double v) { return v >= 0 ? "+" : ""; }
// Zero stays bare, so an octave of 0 reads "OCT 0" and 1 reads "OCT +1".
std::string maisSePositivo(double v) { return v > 0 ? "+" : ""; }

std::string fInt(double v) { return std::to_string(inteiro(v)); }
std::string fUm(double v) { return fixo(v, 1); }
std::string fPct(double v) { return fInt(v) + "%"; }
std::string fDb(double v) { return sinal(v) + fixo(v, 1) + " dB"; }
std::string fCt(double v) { return sinal(v) + fInt(v) + " ct"; }
// 450 reads "450 ms" and 1500 reads "1.50 s".
std::string fMs(double v) { return v >= 1000 ? fixo(v / 1000, 2) + " s" : fInt(v) + " ms"; }
std::string fHz(double v) {
    if (v < 100) return fixo(v, 1) + " Hz";
    std::string n = fInt(v);
    // One separator is enough because the frequency rows end at 20000: 6000 becomes "6,000" and
    // 18000 becomes "18,000".
    if (n.size() >= 4) n.insert(n.size() - 3, 1, ',');
    return n + " Hz";
}
// The lid cut-off rows run to 20000, so the top end of their travel reads as off.
std::string fCorte(double v) { return v >= 19500 ? "OFF" : fHz(v); }
std::string fEqDb(double v) { return sinal(v) + fixo(v, 1) + "dB"; }
std::string fTrans(double v) { return "TRANS " + maisSePositivo(v) + fInt(v); }
std::string fSinalInt(double v) { return maisSePositivo(v) + fInt(v); }
std::string fOct(double v) { return "OCT " + maisSePositivo(v) + fInt(v); }
std::string fPan(double v) {
    // A small dead zone around the centre reads "C"; outside it the side and a percentage are
    // shown, so -0.25 gives "L25".
    if (v == 0 || std::fabs(v) < 0.02) return "C";
    return (v < 0 ? 'L' : 'R') + fInt(std::fabs(v) * 100);
}
std::string fCanal(double v) { return v < 0.5 ? "ALL" : "CH " + fInt(v); }
std::string fBend(double v) { return v < 0.5 ? "BEND OFF" : "BEND ±" + fInt(v); }
std::string fTempoDelay(double v) {
    static constexpr const char *nomes[] = {"1/2", "1/4d", "1/4", "1/8d", "1/4t", "1/8", "1/8t", "1/16"};
    // The value is an index into the eight names, and the clamp keeps the read inside the array:
    // fx2.time's default of 3 gives "1/8d".
    return nomes[std::clamp(inteiro(v), 0, 7)];
}
std::string fRazao(double v) { return (v < 10 ? fixo(v, 1) : fInt(v)) + ":1"; }
std::string fHzInt(double v) { return fInt(v) + " Hz"; }
// The range starts at -60, so its lowest half decibel reads "OFF".
std::string fRuido(double v) { return v <= -59.5 ? "OFF" : fDb(v); }
std::string fOffset(double v) { return v < 0.5 ? "0 ms" : fInt(v) + " ms"; }
std::string fReson(double v) { return v < 0.5 ? "OFF" : fPct(v); }
std::string fDriveOrgao(double v) { return '+' + fixo(v, 1) + "dB"; }
// The value runs 0..1 here, not 0..100 as in fPct: 0.5 gives "50%".
std::string fClique(double v) { return fInt(v * 100) + "%"; }
std::string fMaisCt(double v) { return '+' + fInt(v) + " ct"; }
std::string fHzUm(double v) { return fixo(v, 1) + " Hz"; }
std::string fHzDois(double v) { return fixo(v, 2) + " Hz"; }
std::string fCtInt(double v) { return fInt(v) + " ct"; }
std::string fMsInt(double v) { return fInt(v) + " ms"; }
std::string fMaisDb(double v) { return '+' + fInt(v) + " dB"; }
std::string fDbInt(double v) { return fInt(v) + " dB"; }
std::string fSegundos(double v) { return fixo(v, 1) + " s"; }

// ---- Conversions to the engine's units ----

double msParaS(double v) { return v / 1000; }
// The synth layers' octave is shown and stored in octaves, but goes to the engine as semitones: -2
// becomes -24.
double oitavasParaSemitons(double v) { return v * 12; }

// ---- The table ----

struct Montador {
    std::vector<Param> lista;

    // The braces below fill Param in the order of its fields, where log stands before passo,
    // unlike the arguments here. A row with log needs a min above zero, since norm and deNorm
    // divide by it.
    void add(std::string chave, int motor, double min, double max, double padrao, double passo,
             std::string (*fmt)(double), bool log = false, double (*conv)(double) = nullptr) {
        lista.push_back({std::move(chave), motor, min, max, padrao, log, passo, fmt, conv});
    }
};

// The order of the add calls is the table order, so a row put in the middle shifts the indiceDe
// result of those after it.
std::vector<Param> montar() {
    Montador m;
    m.add("master.volume", SE_PARAM_MASTER_VOLUME, -60, 6, -2.4, 0, fDb);
    m.add("master.tempo", SE_PARAM_MASTER_TEMPO, 40, 240, 124, 0, fUm);
    m.add("master.transpose", -1, -12, 12, 0, 1, fTrans);
    m.add("master.tune", -1, 415, 466, 440, 1, fHzInt);
    m.add("master.octave", -1, -3, 3, 0, 1, fSinalInt);
    m.add("split.1", -1, 12, 108, 48, 1, fInt);
    m.add("split.2", -1, 13, 115, 72, 1, fInt);
    m.add("wheel.cutoff", -1, 0, 1, 1, 1, fInt);
    m.add("wheel.reverb", -1, 0, 1, 1, 1, fInt);
    m.add("wheel.vibrato", -1, 0, 1, 0, 1, fInt);

    // Inside this function the struct hides the enum of the same name, but the enumerators stay
    // usable. The second loop picks entries by camadaPiano and camadaSample, so the array has to
    // follow the enum's numbering.
    struct Camada {
        const char *nome;
        int grupo;
        double on, level, sus, bend;
    };
    // In the engine's layer order (nucleo::Camada).
    const Camada camadas[] = {{"piano", SE_PARAM_PIANO, 1, 8.2, 1, 0},
                              {"organ", SE_PARAM_ORGAN, 0, 9, 0, 2},
                              {"synth", SE_PARAM_SYNTH, 0, 7.5, 1, 2},
                              {"sample", SE_PARAM_SAMPLE, 0, 7, 1, 2}};
    for (const Camada &c : camadas) {
        const std::string l = c.nome;
        // The engine id is the layer's group plus the strip's offset. The first five settings go
        // to the engine this way; the octave, zones, channel and bend carry -1 and are left to the
        // app.
        m.add(l + ".on", c.grupo + SE_STRIP_ON, 0, 1, c.on, 1, fInt);
        m.add(l + ".level", c.grupo + SE_STRIP_LEVEL, 0, 10, c.level, 0, fUm);
        m.add(l + ".pan", c.grupo + SE_STRIP_PAN, -1, 1, 0, 0, fPan);
        m.add(l + ".fx", c.grupo + SE_STRIP_FX, 0, 1, 1, 1, fInt);
        m.add(l + ".sus", c.grupo + SE_STRIP_SUS, 0, 1, c.sus, 1, fInt);
        m.add(l + ".oct", -1, -3, 3, 0, 1, fOct);
        m.add(l + ".zlo", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".zmid", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".zhi", -1, 0, 1, 1, 1, fInt);
        m.add(l + ".ch", -1, 0, 16, 0, 1, fCanal);
        m.add(l + ".bend", -1, 0, 24, c.bend, 1, fBend);
    }

    // The parts that play one instrument of their own have its settings.
    for (const Camada &c : {camadas[camadaPiano], camadas[camadaSample]}) {
        const std::string l = c.nome;
        const int g = c.grupo;
        // The piano has no tone row; migrarTampa takes that key out of the programs it reads.
        if (l == "sample") m.add(l + ".tone", g + SE_STRIP_TONE, -1, 1, 0, 1, fInt);
        // Stored in milliseconds and sent in seconds, so the default of 450 reaches the engine as
        // 0.45.
        m.add(l + ".release", g + SE_PART_RELEASE, 20, 6000, 450, 0, fMs, true, msParaS);
        m.add(l + ".detune", g + SE_PART_DETUNE, -50, 50, 0, 0, fCt);
        m.add(l + ".dyn", g + SE_PART_DYN, 1, 3, 2, 1, fInt);
        m.add(l + ".soft", g + SE_PART_SOFT, 0, 1, 0, 1, fInt);
        m.add(l + ".noise", g + SE_PART_NOISE, -60, 12, 0, 0, fRuido);
        m.add(l + ".veltrack", g + SE_PART_VELTRACK, 0, 100, 100, 0, fPct);
        m.add(l + ".offset", g + SE_PART_OFFSET, 0, 250, 0, 0, fOffset, false, msParaS);
        m.add(l + ".vibrato", g + SE_PART_VIBRATO, 0, 100, 0, 0, fPct);
        m.add(l + ".filter", g + SE_PART_FILTER, 0, 2, 0, 1, fInt);
        m.add(l + ".cutoff", g + SE_PART_CUTOFF, 120, 18000, 6000, 0, fHz, true);
    }

    m.add("piano.reson", SE_PARAM_PIANO_RESON, 0, 100, 0, 0, fReson);
    m.add("piano.lid", SE_PARAM_PIANO_LID, 0, 2, 2, 1, fInt);
    m.add("piano.lidcut0", SE_PARAM_PIANO_LIDCUT0, 200, 20000, 1100, 0, fCorte, true);
    m.add("piano.lidcut1", SE_PARAM_PIANO_LIDCUT1, 200, 20000, 2000, 0, fCorte, true);
    m.add("piano.lidcut2", SE_PARAM_PIANO_LIDCUT2, 200, 20000, 10000, 0, fCorte, true);
    const double barras[] = {8, 8, 8, 0, 0, 0, 0, 0, 4};
    // The key and the engine id both count up with i, so the nine drawbar ids have to be
    // consecutive from SE_PARAM_ORGAN_DB0.
    for (int i = 0; i < 9; ++i) m.add("organ.db" + std::to_string(i), SE_PARAM_ORGAN_DB0 + i, 0, 8, barras[i], 1, fInt);
    m.add("organ.perc", SE_PARAM_ORGAN_PERC, 0, 1, 1, 1, fInt);
    m.add("organ.percsoft", SE_PARAM_ORGAN_PERCSOFT, 0, 1, 0, 1, fInt);
    m.add("organ.percfast", SE_PARAM_ORGAN_PERCFAST, 0, 1, 1, 1, fInt);
    m.add("organ.perc3", SE_PARAM_ORGAN_PERC3, 0, 1, 0, 1, fInt);
    m.add("organ.rotary", SE_PARAM_ORGAN_ROTARY, 0, 2, 2, 1, fInt);
    m.add("organ.drive", SE_PARAM_ORGAN_DRIVE, 0, 10, 4, 0, fDriveOrgao);
    m.add("organ.click", SE_PARAM_ORGAN_CLICK, 0, 1, 0.5, 0, fClique);
    m.add("organ.smp", SE_PARAM_ORGAN_SMP, 0, 1, 0, 1, fInt);

    m.add("synth.wave", SE_PARAM_SYNTH_WAVE, 0, 3, 0, 1, fInt);
    m.add("synth.detune", SE_PARAM_SYNTH_DETUNE, 0, 50, 8, 0, fMaisCt);
    m.add("synth.lforate", SE_PARAM_SYNTH_LFORATE, 0.1, 12, 4.2, 0, fHzUm, true);
    m.add("synth.lfodepth", SE_PARAM_SYNTH_LFODEPTH, 0, 100, 6, 0, fCtInt);
    m.add("synth.shape", SE_PARAM_SYNTH_SHAPE, 0, 100, 24, 0, fPct);
    m.add("synth.glide", SE_PARAM_SYNTH_GLIDE, 0, 500, 32, 0, fMsInt);
    m.add("synth.ftype", SE_PARAM_SYNTH_FTYPE, 0, 3, 0, 1, fInt);
    m.add("synth.cutoff", SE_PARAM_SYNTH_CUTOFF, 20, 18000, 1480, 0, fHz, true);
    m.add("synth.res", SE_PARAM_SYNTH_RES, 0, 10, 4.8, 0, fUm);
    m.add("synth.drive", SE_PARAM_SYNTH_DRIVE, 0, 12, 3, 0, fMaisDb);
    m.add("synth.fenv", SE_PARAM_SYNTH_FENV, 0, 100, 35, 0, fPct);
    m.add("synth.a", SE_PARAM_SYNTH_A, 1, 2000, 12, 0, fMs, true);
    m.add("synth.d", SE_PARAM_SYNTH_D, 5, 4000, 350, 0, fMs, true);
    m.add("synth.s", SE_PARAM_SYNTH_S, 0, 100, 70, 0, fPct);
    m.add("synth.r", SE_PARAM_SYNTH_R, 5, 5000, 520, 0, fMs, true);
    m.add("synth.velsens", SE_PARAM_SYNTH_VELSENS, 0, 100, 100, 0, fPct);
    m.add("synth.osc", SE_PARAM_SYNTH_OSC, 0, 1, 1, 1, fInt);
    m.add("synth.la.on", SE_PARAM_SYNTH_LA_ON, 0, 1, 0, 1, fInt);
    m.add("synth.la.vol", SE_PARAM_SYNTH_LA_VOL, -40, 6, 0, 0, fDb);
    m.add("synth.la.oct", SE_PARAM_SYNTH_LA_OCT, -2, 2, 0, 1, fOct, false, oitavasParaSemitons);
    m.add("synth.lb.on", SE_PARAM_SYNTH_LB_ON, 0, 1, 0, 1, fInt);
    m.add("synth.lb.vol", SE_PARAM_SYNTH_LB_VOL, -40, 6, 0, 0, fDb);
    m.add("synth.lb.oct", SE_PARAM_SYNTH_LB_OCT, -2, 2, 0, 1, fOct, false, oitavasParaSemitons);

    m.add("fx1.on", SE_PARAM_FX1_ON, 0, 1, 0, 1, fInt);
    m.add("fx1.type", SE_PARAM_FX1_TYPE, 0, 5, 2, 1, fInt);
    m.add("fx1.rate", SE_PARAM_FX1_RATE, 0.1, 10, 1.25, 0, fHzDois, true);
    m.add("fx1.amount", SE_PARAM_FX1_AMOUNT, 0, 100, 65, 0, fPct);
    m.add("fx2.on", SE_PARAM_FX2_ON, 0, 1, 0, 1, fInt);
    m.add("fx2.time", SE_PARAM_FX2_TIME, 0, 7, 3, 1, fTempoDelay);
    m.add("fx2.fb", SE_PARAM_FX2_FB, 0, 90, 42, 0, fPct);
    m.add("fx2.mix", SE_PARAM_FX2_MIX, 0, 100, 28, 0, fPct);
    m.add("fx2.ping", SE_PARAM_FX2_PING, 0, 1, 1, 1, fInt);
    m.add("fx2.tape", SE_PARAM_FX2_TAPE, 0, 1, 1, 1, fInt);
    m.add("amp.on", SE_PARAM_AMP_ON, 0, 1, 0, 1, fInt);
    m.add("amp.drive", SE_PARAM_AMP_DRIVE, 0, 24, 8.4, 0, fDb);
    m.add("amp.bass", SE_PARAM_AMP_BASS, -12, 12, 1.5, 0, fEqDb);
    m.add("amp.mid", SE_PARAM_AMP_MID, -12, 12, -2, 0, fEqDb);
    m.add("amp.treble", SE_PARAM_AMP_TREBLE, -12, 12, 3.2, 0, fEqDb);
    m.add("comp.on", SE_PARAM_COMP_ON, 0, 1, 0, 1, fInt);
    m.add("comp.thr", SE_PARAM_COMP_THR, -40, 0, -18, 0, fDbInt);
    m.add("comp.ratio", SE_PARAM_COMP_RATIO, 1, 20, 4, 0, fRazao, true);
    m.add("rev.on", SE_PARAM_REV_ON, 0, 1, 1, 1, fInt);
    m.add("rev.type", SE_PARAM_REV_TYPE, 0, 3, 2, 1, fInt);
    m.add("rev.decay", SE_PARAM_REV_DECAY, 0.2, 8, 2.8, 0, fSegundos, true);
    m.add("rev.mix", SE_PARAM_REV_MIX, 0, 100, 22, 0, fPct);
    m.add("rev.chorale", SE_PARAM_REV_CHORALE, 0, 1, 0, 1, fInt);
    m.add("eq.on", SE_PARAM_EQ_ON, 0, 1, 0, 1, fInt);
    m.add("eq.low", SE_PARAM_EQ_LOW, -12, 12, 0, 0, fEqDb);
    m.add("eq.lmid", SE_PARAM_EQ_LMID, -12, 12, 0, 0, fEqDb);
    m.add("eq.lmidf", SE_PARAM_EQ_LMIDF, 120, 1500, 400, 0, fHz, true);
    m.add("eq.hmid", SE_PARAM_EQ_HMID, -12, 12, 0, 0, fEqDb);
    m.add("eq.hmidf", SE_PARAM_EQ_HMIDF, 1000, 8000, 2500, 0, fHz, true);
    m.add("eq.high", SE_PARAM_EQ_HIGH, -12, 12, 0, 0, fEqDb);
    // A member of a local is not moved by a plain return; without std::move the whole list would
    // be copied.
    return std::move(m.lista);
}

}  // namespace

// Limits without rounding to the step: 0.4 on an on/off row stays 0.4.
double Param::limitar(double v) const { return std::isnan(v) ? v : std::clamp(v, min, max); }

// Multiples count from zero, not from min. With a step of 1, 2.4 becomes 2 and -2.5 becomes -3; a
// step of 0 leaves the value as it is.
double Param::ajustarPasso(double v) const { return passo > 0 ? std::round(v / passo) * passo : v; }

// On a log row equal ratios take equal travel. For synth.cutoff, 20..18000, a value of 600 gives
// ln 30 / ln 900 = 0.5. A linear row such as pan, -1..1, puts 0 at 0.5. NaN goes to position 0 and
// values outside the range go to its ends.
double Param::norm(double v) const {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, min, max);
    return log ? std::log(v / min) / std::log(max / min) : (v - min) / (max - min);
}

// The inverse of norm: 0.5 on synth.cutoff gives 20 * sqrt(900) = 600. NaN is taken as position 0,
// which gives min.
double Param::deNorm(double x) const {
    x = std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0);
    const double v = log ? min * std::pow(max / min, x) : min + (max - min) * x;
    // Limited after rounding, because rounding to a step or the result of pow can land just
    // outside the range.
    return std::clamp(ajustarPasso(v), min, max);
}

TabelaParams::TabelaParams(std::vector<Param> lista) : lista_(std::move(lista)) {
    // The map's keys are views of the chave strings in lista_, so the rows must be in place before
    // this loop and must not move or change afterwards. emplace keeps the first row if a key
    // repeats.
    for (std::size_t i = 0; i < lista_.size(); ++i) indice_.emplace(lista_[i].chave, i);
}

// The pointer leads into the table itself and stays good as long as the table does; nullptr means
// an unknown key.
const Param *TabelaParams::procurar(std::string_view chave) const {
    const auto it = indice_.find(chave);
    return it == indice_.end() ? nullptr : &lista_[it->second];
}

const Param &TabelaParams::at(std::string_view chave) const {
    if (const Param *p = procurar(chave)) return *p;
    throw std::out_of_range("parâmetro desconhecido: " + std::string(chave));
}

std::size_t TabelaParams::indiceDe(std::string_view chave) const {
    // at returns a reference into lista_, so its distance from the first row is the index. An
    // unknown key throws there, before the subtraction.
    return static_cast<std::size_t>(&at(chave) - lista_.data());
}

const TabelaParams &params() {
    // A local static is built once, even when several threads make the first call together, and
    // callers share that one object by reference.
    static const TabelaParams tabela(montar());
    return tabela;
}

}  // namespace nucleo

/*
 * Adjusts the regions and samples of an instrument, then packs one region into the record the
 * engine takes. The repairs edit the caller's vectors in place and depend on regioes[i] and
 * amostras[i] describing the same region, so neither vector may be reordered or resized alone.
 * Baking a loop crossfade can swap a sample's handle; the octave, key and velocity repairs touch
 * just the regions. The packing step then reads region, sample handle and curve index at one
 * shared position, narrowing wide integers by saturation.
 */
#include "nucleo/biblioteca/carregador.h"

#include "nativo/motor_ffi.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace nucleo {

using formatos::Regiao;

namespace {

// True for "loop_continuous" and "loop_sustain" alike: rfind from position 0 tests just the
// prefix. An unset mode or "one_shot" gives false.
bool emLoop(const Regiao &r) { return r.loopMode && r.loopMode->rfind("loop", 0) == 0; }

// Names the crossfade a region wants, so that equal wishes can be compared. A loop from 100 to
// 5000 with loopXf 0.05 gives "100:5000:0.05"; a region without a loop or a positive crossfade
// gives "-".
std::string chaveXf(const Regiao &r) {
    if (!emLoop(r) || !(r.loopXf > 0)) return "-";
    std::ostringstream s;
    s << r.loopStart.value_or(0) << ':' << r.loopEnd.value_or(0) << ':' << r.loopXf;
    return s.str();
}

int32_t i32(std::int64_t v) { return int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// The first pass gathers the distinct keys of each handle, the second bakes. The count must be
// complete before the first bake, or a sample could be altered in place while a later region still
// needs it plain.
void cruzarLoops(std::vector<Regiao> &regioes, std::vector<SampleNativo> &amostras) {
    std::map<int, std::set<std::string>> chavesPorSample;
    std::vector<std::string> chaves;
    for (std::size_t i = 0; i < regioes.size(); ++i) {
        chaves.push_back(chaveXf(regioes[i]));
        chavesPorSample[amostras[i].handle].insert(chaves.back());
    }
    // Keyed by source handle and crossfade, so regions with the same wish share one result and the
    // same audio is not crossfaded twice.
    std::map<std::string, SampleNativo> cache;
    for (std::size_t i = 0; i < regioes.size(); ++i) {
        if (chaves[i] == "-") continue;
        const SampleNativo fonte = amostras[i];
        const std::string k = std::to_string(fonte.handle) + "|" + chaves[i];
        auto it = cache.find(k);
        if (it == cache.end()) {
            // The "-" key counts too: a handle played with "100:5000:0.05" and with "-" has two
            // keys, so the plain region keeps its audio.
            const bool copia = chavesPorSample[fonte.handle].size() > 1;
            const Regiao &r = regioes[i];
            // loopXf is in seconds: 0.05 at 44100 Hz becomes 2205 frames.
            const int xf = int(std::clamp(std::round(r.loopXf * fonte.taxa), 0.0, double(INT32_MAX)));
            const int h = nativo::se_sample_loopxf(fonte.handle, i32(r.loopStart.value_or(0)),
                                                   i32(r.loopEnd.value_or(0)), xf, copia ? 1 : 0);
            SampleNativo escolhido = fonte;
            // Without a new positive handle the region stays on its source sample, and the cache
            // remembers that answer as well.
            if (h > 0 && h != fonte.handle) escolhido.handle = h;
            it = cache.emplace(k, escolhido).first;
        }
        amostras[i] = it->second;
    }
}

// One measurement decides for the whole instrument. A pitch of 72.3 against centre 60 gives n = 1
// with 0.3 left over, so the regions move up 12 keys; 67 also rounds to n = 1 but misses 72 by 5,
// beyond the 1.2 allowed, and nothing moves.
void corrigirOitava(std::vector<Regiao> &regioes, const std::vector<SampleNativo> &amostras) {
    std::vector<std::size_t> candidatos;
    for (std::size_t i = 0; i < regioes.size(); ++i) {
        const Regiao &r = regioes[i];
        const SampleNativo &s = amostras[i];
        if (r.trigger == "attack" && r.keycenter >= 40 && r.keycenter <= 84 && s.taxa > 0 &&
            double(s.frames) / s.taxa > 0.3)
            candidatos.push_back(i);
    }
    if (candidatos.empty()) return;
    const std::size_t meio = candidatos[candidatos.size() / 2];
    const double p = nativo::se_sample_pitch(amostras[meio].handle);
    if (!(p > 0)) return;
    const double kc = double(regioes[meio].keycenter);
    const int n = int(std::round((p - kc) / 12.0));
    if (n == 0 || std::abs(n) > 2) return;
    if (std::abs(p - (kc + 12.0 * n)) > 1.2) return;
    const int d = 12 * n;
    for (Regiao &r : regioes) {
        r.keycenter += d;
        // Limits already at 0 or 127 stay put, so a zone that reaches an end of the keyboard still
        // does after the shift.
        if (r.lokey > 0) r.lokey = std::clamp<std::int64_t>(r.lokey + d, 0, 127);
        if (r.hikey <= 126) r.hikey = std::clamp<std::int64_t>(r.hikey + d, 0, 127);
    }
}

void estenderBordas(std::vector<Regiao> &regioes) {
    for (const char *gatilho : {"attack", "release"}) {
        std::vector<Regiao *> grupo;
        std::set<std::int64_t> centros;
        for (Regiao &r : regioes) {
            if (r.trigger == gatilho && r.onCC < 0 && r.lokey >= 0 && r.hikey >= r.lokey && r.keytrack > 50) {
                grupo.push_back(&r);
                centros.insert(r.keycenter);
            }
        }
        if (centros.size() <= 7) continue;
        std::int64_t lo = 127, hi = 0;
        for (const Regiao *r : grupo) {
            lo = std::min(lo, r->lokey);
            hi = std::max(hi, r->hikey);
        }
        // lo and hi were fixed before this loop, so stacked zones sharing the outermost key widen
        // together. Zones spanning 21 to 108 end up spanning 0 to 127.
        for (Regiao *r : grupo) {
            if (lo > 0 && r->lokey == lo) r->lokey = 0;
            if (hi < 127 && r->hikey == hi) r->hikey = 127;
        }
    }
}

// Compares each region with those of the same trigger whose keys overlap its own. Layers 20-80 and
// 81-120 on the same keys become 1-80 and 81-127.
void cobrirForcas(std::vector<Regiao> &regioes) {
    for (const char *gatilho : {"attack", "release"}) {
        std::vector<Regiao *> grupo;
        for (Regiao &r : regioes) {
            if (r.trigger == gatilho && r.onCC < 0 && r.hikey >= r.lokey && r.hivel >= r.lovel) grupo.push_back(&r);
        }
        auto sobrepoe = [](const Regiao *a, const Regiao *b) { return a->lokey <= b->hikey && b->lokey <= a->hikey; };
        for (Regiao *r : grupo) {
            bool abaixo = false, acima = false;
            for (const Regiao *o : grupo) {
                if (o == r || !sobrepoe(r, o)) continue;
                abaixo = abaixo || o->lovel < r->lovel;
                acima = acima || o->hivel > r->hivel;
            }
            if (r->lovel > 1 && !abaixo) {
                r->lovel = 1;
                // No softer layer of the group lies beneath on these keys, so a fade-in has
                // nothing to blend with and is collapsed.
                if (r->xfInLoVel < r->xfInHiVel) r->xfInLoVel = r->xfInHiVel = 0;
            }
            if (r->hivel < 127 && !acima) {
                r->hivel = 127;
                if (r->xfOutLoVel < r->xfOutHiVel) r->xfOutLoVel = r->xfOutHiVel = 0;
            }
        }
    }
}

SeRegion preencher(const InstrumentoCarregado &inst, std::size_t i) {
    const Regiao &r = inst.regioes[i];
    SeRegion s{};
    s.sample = inst.amostras[i].handle;
#define I(c) s.c = i32(r.c)
#define F(c) s.c = float(r.c)
    // clang-format off
    I(lokey); I(hikey); I(lovel); I(hivel); I(keycenter); I(offset); I(end); I(seqLength); I(seqPosition); I(group); I(offBy);
    I(onCC); I(onCCLo); I(onCCHi); I(pedalLo); I(pedalHi); I(xfInLoKey); I(xfInHiKey); I(xfOutLoKey); I(xfOutHiKey);
    I(xfInLoVel); I(xfInHiVel); I(xfOutLoVel); I(xfOutHiVel); I(loopTipo); I(condCc); I(condLo); I(condHi); I(condIni);
    I(ccVol); I(ccVolIni); I(ccAmp); I(ccAmpIni); I(filKeycenter); I(ccFil); I(ccFilIni); I(xfCc); I(xfCcInLo); I(xfCcInHi);
    I(xfCcOutLo); I(xfCcOutHi);
    F(keytrack); F(tune); F(transpose); F(volume); F(amp); F(pan); F(delay); F(attack); F(hold); F(decay); F(sustain);
    F(release); F(veltrack); F(rtDecay); F(lorand); F(hirand); F(cutoff); F(resonance); F(filVeltrack); F(ampKeytrack);
    F(ccVolDb); F(ccAmpPct); F(pitchLfoFreq); F(pitchLfoDepth); F(pitchLfoDelay); F(ampLfoFreq); F(ampLfoDepth);
    F(ampLfoDelay); F(filLfoFreq); F(filLfoDepth); F(filLfoDelay); F(pegDepth); F(pegAttack); F(pegDecay); F(pegSustain);
    F(pegRelease); F(fegDepth); F(fegAttack); F(fegDecay); F(fegSustain); F(fegRelease); F(filKeytrack); F(ccFilCents);
    // clang-format on
#undef I
#undef F
    const std::string modo = r.loopMode.value_or("");
    // An unset or unrecognised mode becomes 0.
    s.loopMode = modo == "one_shot" ? 1 : modo == "loop_continuous" ? 2 : modo == "loop_sustain" ? 3 : 0;
    s.loopStart = i32(r.loopStart.value_or(0));
    s.loopEnd = i32(r.loopEnd.value_or(0));
    s.velcurve = r.velcurve && i < inst.indiceCurva.size() ? inst.indiceCurva[i] : -1;
    s.trigger = r.trigger == "release" ? 1 : 0;
    s.filType = r.filType == "highpass" ? 1 : r.filType == "bandpass" ? 2 : 0;
    s.noise = r.noise ? 1 : 0;
    s.xfKeyGain = r.xfKeyGain ? 1 : 0;
    s.xfVelGain = r.xfVelGain ? 1 : 0;
    return s;
}

}  // namespace nucleo

// One merged SFZ opcode set into a region: admission (sample, keyswitch,
// controller conditions, silent amplitude), then every opcode of the
// vocabulary into its field. Controller opcodes either become the region's
// one live controller of their kind or are evaluated at the controller's
// default position.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "caminho.h"
#include "nota.h"
#include "numero.h"
#include "sfz_interno.h"
#include "texto.h"

namespace formatos::sfz {
namespace {

// Ceiling for a region's offset and end. It is 2^30, so the value also fits a signed 32-bit
// integer.
constexpr std::int64_t kMaxQuadros = 1073741824;

// A reserved controller never takes one of a region's live slots. Conditions, amplitude and volume
// then read it at its default position, while controller crossfades ignore it altogether.
bool reservado(std::int64_t cc) { return cc == 7 || cc == 10 || cc == 64 || cc == 66 || cc == 67; }

// base, an optional "_", an optional "on", "cc", then the controller number.
std::optional<std::int64_t> controladorDe(std::string_view nome, std::string_view base) {
    // With base "ampeg_attack", the name "ampeg_attack_oncc73" shrinks to "_oncc73", "oncc73",
    // then "cc73" and gives 73; "ampeg_attackcc73" gives 73 too. A base that merely begins a
    // longer name does no harm: "pitch" on "pitchlfo_depth_oncc1" leaves "lfo_depth_oncc1", which
    // has no "cc" where it is needed.
    if (!nome.starts_with(base)) return std::nullopt;
    nome.remove_prefix(base.size());
    if (nome.starts_with("_")) nome.remove_prefix(1);
    if (nome.starts_with("on")) nome.remove_prefix(2);
    // The number is not limited to 127 here, so callers must check it against kControladores or
    // 127 before using it as an index.
    return numeroApos(nome, "cc");
}

std::int64_t limitarInt(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); }

// A read-only view of one merged opcode set together with the controller defaults. It keeps
// references, so both must outlive it, and it sees changes made to the context while a region is
// being converted.
class Mapa {
public:
    Mapa(const Opcodes &m, const Contexto &ctx) : m_(m), ctx_(ctx) {}

    const std::string *valor(std::string_view nome) const { return m_.achar(nome); }
    // The first of the names present.
    const std::string *valor(std::string_view nome, std::string_view senao) const {
        // Presence decides, not text order: "loop_mode" beats "loopmode" even when the latter was
        // written later.
        const std::string *v = m_.achar(nome);
        return v ? v : m_.achar(senao);
    }
    double num(std::string_view nome, double d) const { return numeroDe(valor(nome), d); }
    // The default d covers an absent opcode and is also handed to numero as its fallback.
    static double numeroDe(const std::string *v, double d) { return v ? numero(*v, d) : d; }
    std::optional<int> nota(std::string_view nome) const {
        const std::string *v = valor(nome);
        return v ? lerNota(*v) : std::nullopt;
    }
    std::string texto(std::string_view nome) const {
        const std::string *v = valor(nome);
        return v ? minusculas(*v) : std::string();
    }
    // Positions are on a 0 to 1 scale, so a set_cc value of 100 is held as 100/127. The index is
    // unchecked: cc must already be known to lie in 0..127.
    double padrao(std::int64_t cc) const { return ctx_.padrao[static_cast<std::size_t>(cc)]; }
    // The same position as a 0..127 step. The clamp matters because set_hdcc stores its number as
    // written, which may fall outside 0..1.
    std::int64_t inicial(std::int64_t cc) const { return limitarInt(arred(padrao(cc) * 127), 0, 127); }

    // The static value plus its controller modulations at their defaults.
    double mod(std::string_view nome, double d, const std::string *fora = nullptr) const {
        // With tune=10, tune_oncc1=50 and controller 1 at 0.5, the result is 10 + 50 * 0.5 = 35.
        double v = num(nome, d);
        for (const auto &[op, val] : m_.itens()) {
            const auto cc = controladorDe(op, nome);
            // The range test must come before padrao, which indexes an array. fora names the
            // opcode that plays live; leaving it out here keeps its effect from being counted
            // twice.
            if (!cc || *cc >= kControladores || (fora && op == *fora)) continue;
            v += numero(val) * padrao(*cc);
        }
        return v;
    }

    const Opcodes &opcodes() const { return m_; }

private:
    const Opcodes &m_;
    const Contexto &ctx_;
};

// Picks one articulation for the whole instrument. A region without sw_last belongs to all of
// them; otherwise its note must equal sw_default or, failing that, the sw_last of the first region
// to get here. The outcome therefore depends on regions being converted in text order with the
// same context.
bool keyswitchPassa(const Mapa &m, Contexto &ctx) {
    const std::string *sw = m.valor("sw_last");
    if (!sw) return true;
    const std::optional<int> k = lerNota(*sw);
    // This tests whether a default exists, not its value, so note 0 is a valid default. A sw_last
    // that gives no note never equals it.
    if (ctx.swPadrao) return k == ctx.swPadrao;
    if (!ctx.referenciaDefinida) {
        // A separate flag is needed because swReferencia may itself be empty when the first
        // sw_last gives no note. The reference stays set even if a later test discards this
        // region.
        ctx.referenciaDefinida = true;
        ctx.swReferencia = k;
    }
    return k == ctx.swReferencia;
}

// Controller triggers, the pedal range and controller conditions; false
// when a condition fails at the controllers' defaults.
bool condicoes(const Mapa &m, Regiao &r) {
    // The triggers need a pass of their own: the next loop compares against r.onCC, and an on_locc
    // may stand after the locc it affects.
    for (const auto &[op, val] : m.opcodes().itens()) {
        if (const auto n = numeroApos(op, "on_locc")) {
            r.onCC = *n;
            r.onCCLo = arred(numero(val));
        } else if (const auto h = numeroApos(op, "on_hicc")) {
            r.onCC = *h;
            r.onCCHi = arred(numero(val));
        }
    }
    // The range a controller must be in. A side that no opcode gives stays fully open, so
    // locc20=64 alone means 64..127.
    struct Faixa {
        std::int64_t cc;
        double lo = 0, hi = 127;
    };
    std::vector<Faixa> faixas;
    for (const auto &[op, val] : m.opcodes().itens()) {
        const auto lo = numeroApos(op, "locc");
        // hi carries the controller number for either opcode; whether lo is set tells which end of
        // the range is being written.
        const auto hi = lo ? lo : numeroApos(op, "hicc");
        // A controller that triggers the region is not also a condition on it, otherwise its
        // resting position could discard the region.
        if (!hi || *hi > 127 || *hi == r.onCC) continue;
        const std::int64_t cc = *hi;
        if (cc == 64) {
            // A negative pedalLo means no pedal range yet. Opening it at 0 first makes a lone
            // hicc64=63 mean 0..63, while a locc64 overwrites the 0 on the next line.
            if (r.pedalLo < 0) r.pedalLo = 0;
            (lo ? r.pedalLo : r.pedalHi) = arred(numero(val));
            continue;
        }
        auto f = std::find_if(faixas.begin(), faixas.end(), [&](const Faixa &x) { return x.cc == cc; });
        // insert returns an iterator to the new element, so f stays valid even if the vector
        // reallocates. Appending keeps the ranges in order of first appearance, which decides who
        // gets the live slot below.
        if (f == faixas.end()) f = faixas.insert(faixas.end(), Faixa{cc});
        (lo ? f->lo : f->hi) = numero(val);
    }
    for (const Faixa &f : faixas) {
        // The first unreserved controller becomes the region's live condition. It is stored with
        // its starting position and never discards the region here, even when that position is out
        // of range.
        if (r.condCc < 0 && !reservado(f.cc)) {
            r.condCc = f.cc;
            r.condLo = limitarInt(arred(f.lo), 0, 127);
            r.condHi = limitarInt(arred(f.hi), 0, 127);
            r.condIni = m.inicial(f.cc);
            continue;
        }
        // The remaining ranges are settled now, with half a step of tolerance. Controller 10 at
        // 0.5 stands at 63.5, so locc10=64 passes and locc10=65 fails.
        const double posicao = m.padrao(f.cc) * 127;
        if (posicao < f.lo - 0.5 || posicao > f.hi + 0.5) return false;
    }
    return true;
}

// Amplitude with its controllers; false when silent at the defaults.
bool amplitude(const Mapa &m, const Contexto &ctx, Regiao &r) {
    // Percent to factor: amplitude=50 starts amp at 0.5.
    double amp = m.num("amplitude", 100) / 100;
    for (const auto &[op, val] : m.opcodes().itens()) {
        const auto cc = controladorDe(op, "amplitude");
        if (!cc || *cc >= kControladores) continue;
        // The first unreserved controller is kept live and stays out of amp, so it cannot make the
        // region count as silent.
        if (r.ccAmp < 0 && !reservado(*cc)) {
            r.ccAmp = *cc;
            r.ccAmpPct = numero(val);
            // A controller no <control> header set has position 0, which would start the region at
            // the bottom of its range; it starts at 127 instead.
            r.ccAmpIni = ctx.definido[static_cast<std::size_t>(*cc)] ? m.inicial(*cc) : 127;
        } else {
            // Each further controller multiplies. With amplitude=50, amplitude_oncc7=100 and
            // controller 7 at 100/127, amp becomes about 0.394. A factor whose controller rests at
            // 0 brings amp to 0, and the region is discarded.
            amp *= numero(val) * m.padrao(*cc) / 100;
        }
    }
    r.amp = amp;
    // Negative results fail this test as well as those near zero.
    return amp >= 0.0001;
}

// The first opcode of a family whose controller may play live.
struct Vivo {
    // Both pointers look into the opcode set and are valid only while it is unchanged. A null nome
    // means no live controller was found.
    const std::string *nome = nullptr;
    const std::string *valor = nullptr;
    std::int64_t cc = -1;
};

// casa maps an opcode name to an optional controller number, which lets the caller define the
// family. Reserved or out-of-range numbers are passed over and the search goes on in the set's
// order.
template <typename Casa>
Vivo primeiroVivo(const Mapa &m, Casa casa) {
    for (const auto &[op, val] : m.opcodes().itens()) {
        const auto cc = casa(op);
        if (cc && *cc <= 127 && !reservado(*cc)) return {&op, &val, *cc};
    }
    return {};
}

void volume(const Mapa &m, Regiao &r) {
    // volume and gain share a single live slot, taken by whichever controller opcode comes first
    // in the merged set.
    const Vivo v = primeiroVivo(m, [](std::string_view op) {
        auto cc = controladorDe(op, "volume");
        return cc ? cc : controladorDe(op, "gain");
    });
    if (v.nome) {
        r.ccVol = v.cc;
        r.ccVolDb = std::clamp(numero(*v.valor), -144.0, 48.0);
        r.ccVolIni = m.inicial(v.cc);
    }
    // The live opcode is left out of both sums. With volume_oncc20=6 first and gain_oncc21=3,
    // controller 20 plays live and gain_oncc21 adds 3 times the default position of controller 21.
    r.volume = m.mod("volume", 0, v.nome) + m.mod("gain", 0, v.nome);
}

void filtro(const Mapa &m, Regiao &r) {
    // Without the opcode the field keeps the value Regiao gives it, and the test further down
    // treats zero or less as no cutoff to modulate.
    if (const std::string *c = m.valor("cutoff")) r.cutoff = numero(*c);
    r.resonance = m.num("resonance", 0);
    const std::string tipo = m.valor("fil_type") ? m.texto("fil_type") : "lpf_2p";
    // Only the first three letters count, and anything other than hpf or bpf ends up as lowpass.
    r.filType = tipo.starts_with("hpf") ? "highpass" : tipo.starts_with("bpf") ? "bandpass" : "lowpass";
    r.filVeltrack = m.num("fil_veltrack", 0);
    r.filKeytrack = std::clamp(m.num("fil_keytrack", 0), -1200.0, 1200.0);
    r.filKeycenter = m.nota("fil_keycenter").value_or(60);
    if (r.cutoff > 0) {
        const Vivo v = primeiroVivo(m, [](std::string_view op) { return controladorDe(op, "cutoff"); });
        if (v.nome) {
            r.ccFil = v.cc;
            r.ccFilCents = std::clamp(numero(*v.valor), -12000.0, 12000.0);
            r.ccFilIni = m.inicial(v.cc);
        }
    }
}

void crossfades(const Mapa &m, Regiao &r) {
    // The defaults put both ends of each fade on the same edge, 0 for the fade in and 127 for the
    // fade out, so an absent fade has no width.
    r.xfInLoKey = m.nota("xfin_lokey").value_or(0);
    r.xfInHiKey = m.nota("xfin_hikey").value_or(0);
    r.xfOutLoKey = m.nota("xfout_lokey").value_or(127);
    r.xfOutHiKey = m.nota("xfout_hikey").value_or(127);
    const auto vel = [&](const char *nome, double d) { return limitarInt(arred(m.num(nome, d)), 0, 127); };
    r.xfInLoVel = vel("xfin_lovel", 0);
    r.xfInHiVel = vel("xfin_hivel", 0);
    r.xfOutLoVel = vel("xfout_lovel", 127);
    r.xfOutHiVel = vel("xfout_hivel", 127);
    r.xfKeyGain = m.texto("xf_keycurve") == "gain";
    r.xfVelGain = m.texto("xf_velcurve") == "gain";

    // Pairs an opcode prefix with the field it fills, so one loop serves all four limits.
    struct Limite {
        const char *prefixo;
        std::int64_t Regiao::*campo;
    };
    static const Limite kLimites[] = {{"xfin_locc", &Regiao::xfCcInLo},
                                      {"xfin_hicc", &Regiao::xfCcInHi},
                                      {"xfout_locc", &Regiao::xfCcOutLo},
                                      {"xfout_hicc", &Regiao::xfCcOutHi}};
    for (const auto &[op, val] : m.opcodes().itens()) {
        for (const Limite &l : kLimites) {
            const auto cc = numeroApos(op, l.prefixo);
            if (!cc || *cc > 127 || reservado(*cc)) continue;
            // The first controller met claims the region's only crossfade slot and resets all four
            // limits to neutral. xfin_locc1=0 with xfin_hicc1=64 thus gives a fade in over 0..64
            // and leaves the fade out at 127..127. Limits for other controllers are then ignored.
            if (r.xfCc < 0) {
                r.xfCc = *cc;
                r.xfCcInLo = r.xfCcInHi = 0;
                r.xfCcOutLo = r.xfCcOutHi = 127;
            }
            if (*cc == r.xfCc) r.*l.campo = limitarInt(arred(numero(val)), 0, 127);
        }
    }
}

void lfos(const Mapa &m, Regiao &r) {
    // Only the depths take controller modulation; frequencies and delays are read as static
    // values. These fields must be filled first because the numbered LFO below tests the depths.
    r.pitchLfoFreq = std::clamp(m.num("pitchlfo_freq", 0), 0.0, 40.0);
    r.ampLfoFreq = std::clamp(m.num("amplfo_freq", 0), 0.0, 40.0);
    r.filLfoFreq = std::clamp(m.num("fillfo_freq", 0), 0.0, 40.0);
    r.pitchLfoDepth = std::clamp(m.mod("pitchlfo_depth", 0), -1200.0, 1200.0);
    r.ampLfoDepth = std::clamp(m.mod("amplfo_depth", 0), -20.0, 20.0);
    r.filLfoDepth = std::clamp(m.mod("fillfo_depth", 0), -9600.0, 9600.0);
    r.pitchLfoDelay = std::clamp(m.num("pitchlfo_delay", 0), 0.0, 30.0);
    r.ampLfoDelay = std::clamp(m.num("amplfo_delay", 0), 0.0, 30.0);
    r.filLfoDelay = std::clamp(m.num("fillfo_delay", 0), 0.0, 30.0);

    // The numbered LFO only fills what the first-generation opcodes left empty.
    const auto lfo1 = [&](const char *sufixo, double d) {
        // The two-digit spelling wins when both lfo01_ and lfo1_ are present.
        return Mapa::numeroDe(m.valor(std::string("lfo01_") + sufixo, std::string("lfo1_") + sufixo), d);
    };
    const double f = std::clamp(lfo1("freq", 0), 0.0, 40.0);
    // Without a positive frequency the numbered LFO has nothing to contribute, whatever its
    // depths.
    if (f <= 0) return;
    const double atraso = std::clamp(lfo1("delay", 0), 0.0, 30.0);
    const double p = lfo1("pitch", 0), v = lfo1("volume", 0), c = lfo1("cutoff", 0);
    // Frequency, depth and delay are replaced together, so two LFO definitions never mix. With
    // lfo01_freq=5, lfo01_pitch=20 and no pitchlfo_depth, the pitch LFO runs at 5 with depth 20; a
    // nonzero pitchlfo_depth keeps its own three values.
    if (p != 0 && r.pitchLfoDepth == 0) {
        r.pitchLfoFreq = f;
        r.pitchLfoDepth = std::clamp(p, -1200.0, 1200.0);
        r.pitchLfoDelay = atraso;
    }
    if (v != 0 && r.ampLfoDepth == 0) {
        r.ampLfoFreq = f;
        r.ampLfoDepth = std::clamp(v, -20.0, 20.0);
        r.ampLfoDelay = atraso;
    }
    if (c != 0 && r.filLfoDepth == 0) {
        r.filLfoFreq = f;
        r.filLfoDepth = std::clamp(c, -9600.0, 9600.0);
        r.filLfoDelay = atraso;
    }
}

void envelopes(const Mapa &m, Regiao &r) {
    // Two opcodes add up to one delay, and the limit applies to their sum.
    r.delay = std::clamp(m.mod("ampeg_delay", 0) + m.num("delay", 0), 0.0, 100.0);
    r.attack = std::clamp(m.mod("ampeg_attack", 0), 0.0, 100.0);
    r.hold = std::clamp(m.mod("ampeg_hold", 0), 0.0, 100.0);
    r.decay = std::clamp(m.mod("ampeg_decay", 0), 0.0, 100.0);
    r.sustain = std::clamp(m.mod("ampeg_sustain", 100), 0.0, 100.0);
    // The floor is 0.01, not 0, so even ampeg_release=0 leaves a short release.
    r.release = std::clamp(m.mod("ampeg_release", 0.03), 0.01, 100.0);
    r.veltrack = std::clamp(m.mod("amp_veltrack", 100), -100.0, 100.0);

    r.pegDepth = std::clamp(m.mod("pitcheg_depth", 0), -12000.0, 12000.0);
    r.fegDepth = std::clamp(m.mod("fileg_depth", 0), -12000.0, 12000.0);
    const auto tempo = [&](const char *nome) { return std::clamp(m.num(nome, 0), 0.0, 100.0); };
    // Levels default to 100 while times default to 0, so an envelope with only a depth holds at
    // full level from the start.
    const auto nivel = [&](const char *nome) { return std::clamp(m.num(nome, 100), 0.0, 100.0); };
    r.pegAttack = tempo("pitcheg_attack");
    r.pegDecay = tempo("pitcheg_decay");
    r.pegSustain = nivel("pitcheg_sustain");
    r.pegRelease = tempo("pitcheg_release");
    r.fegAttack = tempo("fileg_attack");
    r.fegDecay = tempo("fileg_decay");
    r.fegSustain = nivel("fileg_sustain");
    r.fegRelease = tempo("fileg_release");
}

void curvaDeVelocidade(const Mapa &m, Regiao &r) {
    std::vector<std::pair<std::int64_t, double>> pontos;
    for (const auto &[op, val] : m.opcodes().itens()) {
        if (const auto v = numeroApos(op, "amp_velcurve_")) pontos.emplace_back(*v, numero(val));
    }
    // With no points the region's velcurve is left untouched instead of being filled with a
    // straight line.
    if (pontos.empty()) return;
    std::stable_sort(pontos.begin(), pontos.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Adding the ends (0, 0.0) and (127, 1.0) where they are missing guarantees at least two
    // points and a curve that covers 0 to 127. A lone amp_velcurve_64=0.5 becomes three points.
    if (pontos.front().first > 0) pontos.insert(pontos.begin(), {0, 0.0});
    if (pontos.back().first < 127) pontos.emplace_back(127, 1.0);
    std::vector<float> curva(kPontosCurva, 0.0f);
    for (std::size_t i = 0; i + 1 < pontos.size(); ++i) {
        const auto [a, ya] = pontos[i];
        const auto [b, yb] = pontos[i + 1];
        // Two names can give the same velocity, such as amp_velcurve_1 and amp_velcurve_01; a
        // divisor of 1 then avoids dividing by zero.
        const double passos = b - a > 0 ? static_cast<double>(b - a) : 1.0;
        // A point may lie above 127. It still sets the slope of its segment, but writing stops at
        // 127 to stay inside the curve.
        for (std::int64_t v = a; v <= std::min<std::int64_t>(b, 127); ++v) {
            // Between (0, 0.0) and (64, 0.5), velocity 32 gets 0 + 0.5 * 32 / 64 = 0.25.
            curva[static_cast<std::size_t>(v)] =
                static_cast<float>(ya + (yb - ya) * static_cast<double>(v - a) / passos);
        }
    }
    r.velcurve = std::move(curva);
}

void teclas(const Mapa &m, const Contexto &ctx, Regiao &r) {
    // key sets all three fields, so it must be read before the specific opcodes that override
    // them.
    if (const auto k = m.nota("key")) r.lokey = r.hikey = r.keycenter = *k;
    if (const auto k = m.nota("lokey")) r.lokey = *k;
    if (const auto k = m.nota("hikey")) r.hikey = *k;
    if (const auto k = m.nota("pitch_keycenter")) r.keycenter = *k;
    // A negative bound is not a note and is not shifted. With key=60, lokey=58 and a note offset
    // of 12, the range becomes 70..72 and the key centre 72; moving the centre with the range
    // keeps the pitch of each sample relative to its keys.
    if (r.lokey >= 0) r.lokey += ctx.notaOffset;
    if (r.hikey >= 0) r.hikey += ctx.notaOffset;
    r.keycenter += ctx.notaOffset;
    r.lovel = arred(m.num("lovel", 0));
    r.hivel = arred(m.num("hivel", 127));
}

void amostra(const Mapa &m, const Contexto &ctx, const std::string &sample, Regiao &r) {
    const std::string *caminho = m.valor(kChaveCaminho);
    // default_path is a plain text prefix, joined without a separator: "Piano_" and "c4.wav" give
    // "Piano_c4.wav". Only then is the main file's folder put in front and the whole path
    // normalised.
    r.sample = normCaminho(juntar(ctx.pasta, (caminho ? *caminho : std::string()) + sample));
    r.offset = limitarInt(arred(m.num("offset", 0)), 0, kMaxQuadros);
    // end names the last frame played, while r.end is one past it: end=999 is stored as 1000. The
    // -1 that switches a region off was already handled in converter.
    if (const std::string *e = m.valor("end")) r.end = limitarInt(arred(numero(*e, 0)) + 1, 0, kMaxQuadros);
    if (const std::string *v = m.valor("loop_mode", "loopmode")) r.loopMode = minusculas(*v);
    const std::string *tipo = m.valor("loop_type", "looptype");
    const std::string t = tipo ? minusculas(*tipo) : std::string();
    // 0 is the forward loop and also the result for an absent or unknown type.
    r.loopTipo = t == "backward" ? 1 : t == "alternate" ? 2 : 0;
    r.reverso = m.texto("direction") == "reverse";
    r.loopXf = std::clamp(m.num("loop_crossfade", 0), 0.0, 10.0);
    if (const std::string *v = m.valor("loop_start", "loopstart")) r.loopStart = arred(numero(*v, 0));
    // Made exclusive like end: loop_end=499 is stored as 500.
    if (const std::string *v = m.valor("loop_end", "loopend")) r.loopEnd = arred(numero(*v, 0)) + 1;
}

}  // namespace

std::optional<std::int64_t> numeroApos(std::string_view nome, std::string_view prefixo) {
    // A bare prefix with no digits is refused, so "locc" alone is not a controller opcode.
    if (!nome.starts_with(prefixo) || nome.size() == prefixo.size()) return std::nullopt;
    std::int64_t n = 0;
    for (const char c : nome.substr(prefixo.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping at every digit keeps n * 10 + 9 far inside 64 bits, however many digits the name
        // has.
        n = std::min<std::int64_t>(n * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
    }
    return n;
}

std::optional<Regiao> converter(const Opcodes &opcodes, Contexto &ctx) {
    const Mapa m(opcodes, ctx);
    const std::string *sampleBruto = m.valor("sample");
    const std::string sample = sampleBruto ? semAspas(*sampleBruto) : std::string();
    // Returning nullopt from the lambda lets each test count its reason and leave in one
    // statement.
    const auto descartar = [&](const char *motivo) {
        ctx.descartadas.contar(motivo);
        return std::nullopt;
    };
    // The sample tests come before the keyswitch test so that a region with nothing to play cannot
    // set the reference articulation.
    if (sample.empty()) return descartar("sem sample");
    if (sample[0] == '*') return descartar("forma de onda gerada (sample=*...)");
    if (!keyswitchPassa(m, ctx)) return descartar("outra articulação (sw_last)");
    if (m.num("end", 0) == -1) return descartar("desligada (end=-1)");
    Regiao r;
    // condicoes also stores the trigger controller, which the noise flag below depends on.
    if (!condicoes(m, r)) return descartar("fora da faixa de controlador na posição inicial");
    if (!amplitude(m, ctx, r)) return descartar("muda na posição inicial dos controladores");

    amostra(m, ctx, sample, r);
    teclas(m, ctx, r);
    r.keytrack = m.num("pitch_keytrack", 100);
    // tune and pitch are two names for the same adjustment here: both are summed, each with its
    // own controllers.
    r.tune = m.mod("tune", 0) + m.mod("pitch", 0);
    r.transpose = m.num("transpose", 0);
    volume(m, r);
    r.pan = std::clamp(m.num("pan", 0), -100.0, 100.0);
    envelopes(m, r);
    curvaDeVelocidade(m, r);
    r.ampKeytrack = std::clamp(m.num("amp_keytrack", 0), -96.0, 12.0);
    const std::string gatilho = m.texto("trigger");
    // Every other trigger value, and an absent one, is treated as "attack".
    r.trigger = gatilho == "release" || gatilho == "release_key" ? "release" : "attack";
    r.rtDecay = std::max(0.0, m.num("rt_decay", 0));
    r.seqLength = limitarInt(arred(m.num("seq_length", 1)), 1, 64);
    r.seqPosition = limitarInt(arred(m.num("seq_position", 1)), 1, 64);
    r.lorand = m.num("lorand", 0);
    r.hirand = m.num("hirand", 1);
    r.group = arred(m.num("group", 0));
    r.offBy = arred(m.num("off_by", 0));
    filtro(m, r);
    crossfades(m, r);
    lfos(m, r);
    const std::string *ruido = m.valor("noise");
    // Besides an explicit noise=1, regions that sound on release or are started by a controller
    // are marked as noise. r.trigger and r.onCC must therefore be set before this line.
    r.noise = (ruido && *ruido == "1") || r.trigger == "release" || r.onCC >= 0;
    const std::string *rotuloRegiao = m.valor("region_label");
    const std::string *rotuloGrupo = m.valor("group_label");
    // The region's own label wins, and the group's label is the fallback.
    r.label = rotuloRegiao ? *rotuloRegiao : rotuloGrupo ? *rotuloGrupo : std::string();
    r.rotuloGrupo = rotuloGrupo ? semAspas(*rotuloGrupo) : std::string();
    return r;
}

// tokenizar uses the answer only to warn; an opcode refused here is still stored and converted. An
// opcode added to the conversion must also be added here, or instruments using it will report it
// as unsupported.
bool opcodeConhecido(std::string_view nome) {
    // The views point at string literals, which live as long as the program, so the static set
    // never holds a dangling name.
    static const std::unordered_set<std::string_view> kNomes = {"sample",
                                                                "key",
                                                                "lokey",
                                                                "hikey",
                                                                "pitch_keycenter",
                                                                "lovel",
                                                                "hivel",
                                                                "pitch_keytrack",
                                                                "tune",
                                                                "pitch",
                                                                "transpose",
                                                                "volume",
                                                                "gain",
                                                                "amplitude",
                                                                "pan",
                                                                "offset",
                                                                "end",
                                                                "loop_mode",
                                                                "loopmode",
                                                                "loop_type",
                                                                "looptype",
                                                                "direction",
                                                                "loop_crossfade",
                                                                "loop_start",
                                                                "loopstart",
                                                                "loop_end",
                                                                "loopend",
                                                                "ampeg_delay",
                                                                "delay",
                                                                "ampeg_attack",
                                                                "ampeg_hold",
                                                                "ampeg_decay",
                                                                "ampeg_sustain",
                                                                "ampeg_release",
                                                                "amp_veltrack",
                                                                "amp_keytrack",
                                                                "trigger",
                                                                "rt_decay",
                                                                "seq_length",
                                                                "seq_position",
                                                                "lorand",
                                                                "hirand",
                                                                "group",
                                                                "off_by",
                                                                "cutoff",
                                                                "resonance",
                                                                "fil_type",
                                                                "fil_veltrack",
                                                                "fil_keytrack",
                                                                "fil_keycenter",
                                                                "xfin_lokey",
                                                                "xfin_hikey",
                                                                "xfout_lokey",
                                                                "xfout_hikey",
                                                                "xfin_lovel",
                                                                "xfin_hivel",
                                                                "xfout_lovel",
                                                                "xfout_hivel",
                                                                "xf_keycurve",
                                                                "xf_velcurve",
                                                                "pitchlfo_freq",
                                                                "amplfo_freq",
                                                                "fillfo_freq",
                                                                "pitchlfo_depth",
                                                                "amplfo_depth",
                                                                "fillfo_depth",
                                                                "pitchlfo_delay",
                                                                "amplfo_delay",
                                                                "fillfo_delay",
                                                                "lfo01_freq",
                                                                "lfo01_delay",
                                                                "lfo01_pitch",
                                                                "lfo01_volume",
                                                                "lfo01_cutoff",
                                                                "lfo1_freq",
                                                                "lfo1_delay",
                                                                "lfo1_pitch",
                                                                "lfo1_volume",
                                                                "lfo1_cutoff",
                                                                "pitcheg_depth",
                                                                "fileg_depth",
                                                                "pitcheg_attack",
                                                                "pitcheg_decay",
                                                                "pitcheg_release",
                                                                "pitcheg_sustain",
                                                                "fileg_attack",
                                                                "fileg_decay",
                                                                "fileg_release",
                                                                "fileg_sustain",
                                                                "noise",
                                                                "region_label",
                                                                "group_label",
                                                                "global_label",
                                                                "sw_last",
                                                                "sw_default",
                                                                "sw_lokey",
                                                                "sw_hikey"};
    if (kNomes.count(nome)) return true;
    // Read with their controllers at the default positions, or live.
    static const std::string_view kComControlador[] = {
        "tune",         "pitch",          "volume",       "gain",         "amplitude",     "cutoff",
        "ampeg_delay",  "ampeg_attack",   "ampeg_hold",   "ampeg_decay",  "ampeg_sustain", "ampeg_release",
        "amp_veltrack", "pitchlfo_depth", "amplfo_depth", "fillfo_depth", "pitcheg_depth", "fileg_depth"};
    for (const auto base : kComControlador) {
        // The limit matches the one in mod and amplitude, so tune_oncc200, which has no effect
        // there, is reported as unsupported.
        if (const auto cc = controladorDe(nome, base); cc && *cc < kControladores) return true;
    }
    static const std::string_view kNumerados[] = {"locc",      "hicc",       "on_locc",    "on_hicc",      "xfin_locc",
                                                  "xfin_hicc", "xfout_locc", "xfout_hicc", "amp_velcurve_"};
    for (const auto prefixo : kNumerados) {
        // The velocity curve is exempt from the controller limit because its number is a velocity,
        // and points above 127 still shape the last segment.
        if (const auto n = numeroApos(nome, prefixo); n && (prefixo == "amp_velcurve_" || *n < kControladores))
            return true;
    }
    return false;
}

}  // namespace formatos::sfz

// A preset of a SoundFont turned into regions: preset zones layered over
// instrument zones, then each sample zone reduced to what a region can say.

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <map>
#include <span>

#include "erro.h"
#include "soundfont.h"

namespace formatos {
namespace {

using Modulador = SoundFont::Modulador;
using Gerador = SoundFont::Gerador;

// What converting one preset may hold and do: the zones it reads, and the
// generators and modulators it reads, copies and compares. Zones point into
// the font's modulator table, so overlapping bags cost no copies until a
// region is made of them. The largest
// presets of the General MIDI fonts in Debian stay under 400 zones and
// 90,000 steps; bag ranges that overlap in a hostile font would otherwise
// ask for gigabytes and hours.
constexpr std::size_t kMaxZonas = 1u << 16;
// A step is one generator or modulator read, copied or compared, so this allows 4,194,304 of them
// for one preset.
constexpr std::size_t kMaxPassos = 1u << 22;

// One instance serves a whole conversion, so both limits apply to the preset as a sum and not to
// each zone list on its own. Work is charged before it is done, and going over either limit
// throws.
class Orcamento {
public:
    // A zone of n generators.
    void zona(std::size_t n) {
        if (++zonas_ > kMaxZonas) grandeDemais();
        passos(n);
    }
    void passos(std::size_t n) {
        // Comparing against what is left avoids adding first, so even a huge n cannot wrap the
        // sum. It relies on passos_ never passing kMaxPassos, which this check maintains.
        if (n > kMaxPassos - passos_) grandeDemais();
        passos_ += n;
    }

private:
    [[noreturn]] static void grandeDemais() { throw ErroFormato("preset do SoundFont grande demais"); }

    std::size_t zonas_ = 0;
    std::size_t passos_ = 0;
};

constexpr int kGerInstrumento = 41;
constexpr int kGerTeclas = 43;
constexpr int kGerVelocidades = 44;
constexpr int kGerSample = 53;
constexpr int kGeradores = 64;

constexpr std::uint16_t kVelocidadeConcava = 0x0502;
constexpr int kDestAtenuacao = 48;
constexpr int kDestCorte = 8;

// The generators of one bag, indexed by operator. The tem bits keep an explicit 0 apart from a
// generator that is absent, and only an absent one falls back to the global zone or the default.
struct Zona {
    std::array<std::int16_t, kGeradores> valor{};
    std::bitset<kGeradores> tem;
    // Valid only while the font's modulator table is neither changed nor destroyed.
    std::span<const Modulador> mods;  // in the font's table

    std::optional<int> ger(int n) const { return tem[n] ? std::optional<int>(valor[n]) : std::nullopt; }
};

struct Faixa {
    int lo = 0;
    int hi = 127;
};

// Low byte is the lower bound, high byte the upper one: 0x7F00 gives 0 to 127. The masks also undo
// the sign extension of a stored 16-bit value.
Faixa faixaDe(int valor) { return {valor & 0xFF, (valor >> 8) & 0xFF}; }

// Tells whether a preset amount for generator n is added to the instrument's value. For the others
// Camadas::G ignores the preset. n must be below kGeradores.
bool somadoNoPreset(int n) {
    static const std::bitset<kGeradores> kSomados = [] {
        std::bitset<kGeradores> b;
        for (int g : {5,  6,  7,  8,  9,  10, 11, 13, 17, 21, 22, 23, 24, 25, 26,
                      27, 28, 29, 30, 33, 34, 35, 36, 37, 38, 48, 51, 52, 56}) {
            b.set(g);
        }
        return b;
    }();
    return kSomados[n];
}

// MIDI volume, pan and the sustain, sostenuto and soft pedals. Modulators driven by them are not
// turned into a region's crossfade, volume or cutoff control.
bool controladorReservado(int cc) { return cc == 7 || cc == 10 || cc == 64 || cc == 66 || cc == 67; }

// Records ini up to fim of a table, none when fim is not past ini.
std::size_t contagem(int ini, std::size_t fim) {
    // A negative ini turns into a huge value here and so counts as no records.
    const auto i = static_cast<std::size_t>(ini);
    return fim > i ? fim - i : 0;
}

// Builds one zone for each bag from ini up to fim. A bag stores only where its records start, so
// the next bag's start is its end, and the last bag of the table serves only as an end.
std::vector<Zona> zonas(const std::vector<int> &bags, const std::vector<int> &bagsM, const std::vector<Gerador> &gens,
                        const std::vector<Modulador> &mods, int ini, int fim, Orcamento &orcamento) {
    std::vector<Zona> saida;
    for (std::size_t a = static_cast<std::size_t>(std::max(ini, 0));
         a < static_cast<std::size_t>(std::max(fim, 0)) && a + 1 < bags.size(); ++a) {
        const std::size_t gFim = std::min<std::size_t>(static_cast<std::size_t>(bags[a + 1]), gens.size());
        const std::size_t mFim = std::min<std::size_t>(static_cast<std::size_t>(bagsM[a + 1]), mods.size());
        // Charged before the copy loop, so a bag with an enormous range throws instead of being
        // read.
        orcamento.zona(contagem(bags[a], gFim));
        Zona z;
        for (std::size_t g = static_cast<std::size_t>(bags[a]); g < gFim; ++g) {
            // Operators past the array are skipped. When an operator repeats within a bag, the
            // last value wins.
            if (gens[g].operador >= kGeradores) continue;
            z.valor[gens[g].operador] = gens[g].valor;
            z.tem.set(gens[g].operador);
        }
        // The check must come first, since subspan needs a start inside the table and an end that
        // is not before it.
        if (contagem(bagsM[a], mFim) > 0) z.mods = std::span(mods).subspan(bagsM[a], mFim - bagsM[a]);
        saida.push_back(std::move(z));
    }
    return saida;
}

// Local modulators, then the global ones that no local one overrides.
std::vector<Modulador> valem(std::span<const Modulador> global, std::span<const Modulador> local,
                             Orcamento &orcamento) {
    // Every global modulator may be compared with every local one, hence the product, plus the
    // copies of both lists.
    orcamento.passos(global.size() * local.size() + global.size() + local.size());
    std::vector<Modulador> saida(local.begin(), local.end());
    for (const auto &g : global) {
        if (std::none_of(local.begin(), local.end(), [&](const Modulador &l) { return l.identico(g); })) {
            saida.push_back(g);
        }
    }
    return saida;
}

// Splits off the global zone: the first zone when it lacks the generator
// that every other zone of its level must have.
Zona tirarGlobal(std::vector<Zona> &zs, int gerObrigatorio) {
    // Stays empty when there is no global zone, so lookups in it fall through to the defaults.
    Zona global;
    if (!zs.empty() && !zs.front().tem[gerObrigatorio]) {
        global = std::move(zs.front());
        zs.erase(zs.begin());
    }
    return global;
}

// Turns 1200ths of an octave into a factor, used both for times in seconds and for frequency
// ratios: 1200 gives 2, -12000 gives about 0.001.
double tc(double x) { return std::exp2(x / 1200.0); }

double limitar(double v, double lo, double hi) { return std::clamp(v, lo, hi); }

// The four zones behind one region. It holds references only, so it must not outlive the zones.
struct Camadas {
    const Zona &presetGlobal;
    const Zona &preset;
    const Zona &instGlobal;
    const Zona &inst;

    // Instrument level only.
    int V(int n, int d) const { return inst.ger(n).value_or(instGlobal.ger(n).value_or(d)); }
    // Instrument level plus the preset's amount for the generators it adds to.
    int G(int n, int d) const {
        int v = V(n, d);
        if (somadoNoPreset(n)) v += preset.ger(n).value_or(presetGlobal.ger(n).value_or(0));
        return v;
    }
};

void envelopesELfos(Regiao &r, const Camadas &c) {
    // Times under -11499 become exactly 0, which includes the -12000 default; the rest are capped
    // at 100 seconds.
    const auto T = [](int x) { return x < -11499 ? 0.0 : limitar(tc(x), 0, 100); };
    const auto F = [](int x) { return limitar(8.176 * tc(x), 0.01, 40); };
    const auto atraso = [&](int x) { return limitar(T(x), 0, 30); };
    // Sustain is stored as a drop in tenths of a percent: 250 gives 75.
    const double S = limitar(100 - c.G(29, 0) / 10.0, 0, 100);
    // The filter and the pitch share the same envelope generators and differ only in depth. A zero
    // depth leaves the region's fields at their defaults.
    if (const int d = c.G(11, 0); d != 0) {
        r.fegDepth = limitar(d, -12000, 12000);
        r.fegAttack = T(c.G(26, -12000));
        r.fegDecay = T(c.G(28, -12000));
        r.fegSustain = S;
        r.fegRelease = T(c.G(30, -12000));
    }
    if (const int d = c.G(7, 0); d != 0) {
        r.pegDepth = limitar(d, -12000, 12000);
        r.pegAttack = T(c.G(26, -12000));
        r.pegDecay = T(c.G(28, -12000));
        r.pegSustain = S;
        r.pegRelease = T(c.G(30, -12000));
    }
    // A region has one set of pitch LFO fields, so generator 6 with its own LFO wins and generator
    // 5 is used only when 6 is zero.
    if (const int vib = c.G(6, 0); vib != 0) {
        r.pitchLfoFreq = F(c.G(24, 0));
        r.pitchLfoDepth = limitar(vib, -1200, 1200);
        r.pitchLfoDelay = atraso(c.G(23, -12000));
    } else if (const int mod = c.G(5, 0); mod != 0) {
        r.pitchLfoFreq = F(c.G(22, 0));
        r.pitchLfoDepth = limitar(mod, -1200, 1200);
        r.pitchLfoDelay = atraso(c.G(21, -12000));
    }
    if (const int d = c.G(13, 0); d != 0) {
        r.ampLfoFreq = F(c.G(22, 0));
        r.ampLfoDepth = limitar(d / 10.0, -20, 20);
        r.ampLfoDelay = atraso(c.G(21, -12000));
    }
    if (const int d = c.G(10, 0); d != 0) {
        r.filLfoFreq = F(c.G(22, 0));
        r.filLfoDepth = limitar(d, -9600, 9600);
        r.filLfoDelay = atraso(c.G(21, -12000));
    }
}

// Preset modulators layered onto the instrument's: identical ones add their
// amounts; a preset velocity-to-attenuation modulator of the default shape
// counts on top of the implied default amount.
std::vector<Modulador> modulacoes(const std::vector<Modulador> &pm, std::vector<Modulador> im, Orcamento &orcamento) {
    // im can grow by up to pm.size() entries during the loop, so each search is charged for both
    // lists.
    orcamento.passos(pm.size() * (im.size() + pm.size()) + im.size() + pm.size());
    for (const auto &m : pm) {
        const auto igual = std::find_if(im.begin(), im.end(), [&](const Modulador &i) { return i.identico(m); });
        if (igual != im.end()) {
            igual->amount += m.amount;
        } else if (m.src == kVelocidadeConcava && m.dest == kDestAtenuacao && m.amtSrc == 0 && m.transform == 0) {
            Modulador copia = m;
            // A preset amount of -480 becomes 480, because no instrument modulator replaced the
            // default of 960.
            copia.amount += 960;
            im.push_back(copia);
        } else {
            im.push_back(m);
        }
    }
    return im;
}

// Folds the modulators into the region's few controls. Av is the velocity attenuation amount, Co a
// constant cutoff shift in cents, Vf the cutoff shift at full velocity and Kf the shift per key.
// It needs volume, fegDepth and filLfoDepth already set.
void modulacaoEFiltro(Regiao &r, const Camadas &c, const std::vector<Modulador> &mods) {
    double Av = 960, Co = 0, Vf = 0, Kf = 0;
    for (const auto &m : mods) {
        // A second source or a transform has no counterpart in a region, so such modulators are
        // dropped.
        if (m.amtSrc != 0 || m.transform != 0) continue;
        const int indice = m.src & 0x7F;
        const bool cc = (m.src & 0x80) != 0;
        const bool neg = (m.src & 0x100) != 0;
        const bool bip = (m.src & 0x200) != 0;
        const double a = m.amount;
        if (m.dest == kDestAtenuacao) {
            if (!cc && indice == 2) {
                if (m.src == kVelocidadeConcava) Av = a;
            } else if (cc && a != 0 && !controladorReservado(indice)) {
                // Only the first bipolar controller becomes the crossfade. Attenuation that falls
                // as the controller rises, by a reversed source or a negative amount but not both,
                // fades in over 0 to 64; otherwise the region fades out over 64 to 127.
                if (bip && r.xfCc == -1) {
                    r.xfCc = indice;
                    if (neg == (a > 0)) {
                        r.xfCcInLo = 0;
                        r.xfCcInHi = 64;
                    } else {
                        r.xfCcOutLo = 64;
                        r.xfCcOutHi = 127;
                    }
                } else if (!bip && r.ccVol < 0) {
                    r.ccVol = indice;
                    r.ccVolIni = indice == 11 ? 127 : 0;
                    // A reversed source attenuates fully at controller 0. With a = 200 the base
                    // volume drops 20 dB and the controller gives 20 dB back; a forward source
                    // leaves the base alone and takes 20 dB away.
                    if (neg) {
                        r.volume -= a / 10;
                        r.ccVolDb = a / 10;
                    } else {
                        r.ccVolDb = -a / 10;
                    }
                    r.ccVolDb = limitar(r.ccVolDb, -144, 48);
                }
            }
        } else if (m.dest == kDestCorte && a != 0) {
            if (!cc && indice == 2) {
                // A reversed source equals a constant plus an opposite slope. With a = -2400, Co
                // takes -2400 and Vf 2400, so the shift is -2400 at velocity 0 and nothing at 127.
                Vf += neg ? -a : a;
                if (neg) Co += a;
            } else if (!cc && indice == 3) {
                Kf += (neg ? -a : a) / 127;
                if (neg) Co += a;
            } else if (cc && r.ccFil == -1 && !controladorReservado(indice)) {
                r.ccFil = indice;
                r.ccFilIni = indice == 11 ? 127 : 0;
                // A bipolar source swings from -1 to 1. With a = 1200 the shift starts at -1200
                // through Co and the controller adds 2400, ending at +1200.
                if (bip) {
                    r.ccFilCents = neg ? -2 * a : 2 * a;
                    Co += neg ? a : -a;
                } else {
                    r.ccFilCents = neg ? -a : a;
                    if (neg) Co += a;
                }
            }
        }
    }

    // A value from 1 to 127 fixes the velocity, so its effects become constants and the tracking
    // goes to zero. With Av at 960, a velocity of 64 lowers the volume by about 11.9 dB.
    const int v = c.V(47, -1);
    if (v < 1 || v > 127) {
        r.veltrack = limitar(Av / 960 * 100, 0, 100);
    } else {
        r.volume += Av / 960 * 40 * std::log10(v / 127.0);
        r.veltrack = 0;
        Co += Vf * v / 127;
        Vf = 0;
    }

    const double f = c.G(8, 13500);
    // The lowest cutoff the region can reach, counting only the downward part of each modulation;
    // the LFO swings both ways, hence its absolute value. From 13000 cents up, about 14.9 kHz, the
    // filter and its modulation are dropped.
    const double alcance = f + Co + std::min(0.0, r.fegDepth) - std::abs(r.filLfoDepth) + std::min(0.0, r.ccFilCents) +
                           std::min(0.0, 127 * Kf) + std::min(0.0, Vf);
    if (alcance >= 13000) {
        r.cutoff = 0;
        r.ccFil = -1;
        r.ccFilCents = 0;
        r.fegDepth = 0;
        r.filLfoDepth = 0;
    } else {
        r.cutoff = 8.176 * tc(limitar(f + Co, 0, 13500));
        r.filVeltrack = Vf;
        r.filKeytrack = Kf;
        // Kf counts from key 0, so the tracking must be centred there too.
        r.filKeycenter = 0;
    }
}

// Generators that turn directly into fields.
void campos(Regiao &r, const Camadas &c, const SampleSf &s) {
    const int raiz = c.V(58, -1);
    // The instrument's root key overrides the sample's, and a sample root above 127 falls back to
    // 60.
    r.keycenter = raiz >= 0 ? raiz : (s.notaRaiz > 127 ? 60 : s.notaRaiz);
    r.keytrack = c.G(56, 100);
    r.tune = s.correcao + 100.0 * c.G(51, 0) + c.G(52, 0);
    // Each unit of attenuation counts as 0.04 dB, so 100 gives -4 dB. Negative totals count as
    // none.
    r.volume = -0.04 * std::max(0, c.G(48, 0));
    r.pan = limitar(c.G(17, 0) / 5.0, -100, 100);

    const std::int64_t inicio = s.inicio, termino = s.termino;
    // Sample addresses have a fine part and a coarse part in steps of 32768: 1 coarse and 100 fine
    // make 32868. They are read with V because the preset cannot move them.
    r.offset = std::max<std::int64_t>(0, c.V(0, 0) + 32768LL * c.V(4, 0));
    r.end = termino + c.V(1, 0) + 32768LL * c.V(12, 0) - inicio;
    // Zero stands for no explicit end, used when the end would cut nothing or would not lie past
    // the offset.
    if (r.end >= termino - inicio || r.end <= r.offset) r.end = 0;

    const int modo = c.V(54, 0) & 3;
    r.loopMode = modo == 1 ? "loop_continuous" : modo == 3 ? "loop_sustain" : "no_loop";
    // Loop points of a compressed sample already count from its own start.
    const std::int64_t base = s.comprimido() ? 0 : inicio;
    r.loopStart = s.loopInicio + c.V(2, 0) + 32768LL * c.V(45, 0) - base;
    r.loopEnd = s.loopFim + c.V(3, 0) + 32768LL * c.V(50, 0) - base;

    const int atraso = c.G(33, -12000), espera = c.G(35, -12000);
    r.delay = atraso < -10999 ? 0 : tc(atraso);
    r.attack = tc(c.G(34, -12000));
    r.hold = espera < -10999 ? 0 : tc(espera);
    r.decay = 0.63 * tc(c.G(36, -12000));
    // Attenuation below zero would sustain above the peak.
    const int sustentacao = std::max(0, c.G(37, 0));
    // A drop of 60 gives about 50 percent; 960 or more is silence.
    r.sustain = sustentacao < 960 ? 100 * std::pow(10.0, -sustentacao / 200.0) : 0;
    r.release = limitar(0.63 * tc(c.G(38, -12000)), 0.01, 20);
    r.group = r.offBy = c.V(57, 0);
    r.resonance = std::max(0.0, c.G(9, 0) / 10.0);

    if (r.attack < 0.002) r.attack = 0;
    // A loop needs at least two frames. Both points were set above, so they can be dereferenced.
    if (modo != 0 && *r.loopStart + 1 >= *r.loopEnd) r.loopMode = "no_loop";
}

}  // namespace

std::vector<Regiao> SoundFont::regioes(const PresetSf &preset) const {
    std::vector<Regiao> saida;
    Orcamento orcamento;
    std::vector<Zona> pz = zonas(pbag_, pbagM_, pgen_, pmod_, preset.bagIni, preset.bagFim, orcamento);
    const Zona pGlobal = tirarGlobal(pz, kGerInstrumento);
    // Each instrument is read and charged once, however many preset zones use it. Map nodes do not
    // move, so references into them stay valid.
    std::map<int, std::pair<Zona, std::vector<Zona>>> instrumentos;

    for (const Zona &p : pz) {
        const int instIdx = p.ger(kGerInstrumento).value_or(-1);
        // The last entry of inst_ only marks where the previous instrument's bags end, so it is
        // not a usable index.
        if (instIdx < 0 || static_cast<std::size_t>(instIdx) + 1 >= inst_.size()) continue;
        auto [it, novo] = instrumentos.try_emplace(instIdx);
        if (novo) {
            it->second.second = zonas(ibag_, ibagM_, igen_, imod_, inst_[instIdx], inst_[instIdx + 1], orcamento);
            it->second.first = tirarGlobal(it->second.second, kGerSample);
        }
        const Zona &iGlobal = it->second.first;
        const Faixa pTeclas = faixaDe(p.ger(kGerTeclas).value_or(pGlobal.ger(kGerTeclas).value_or(0x7F00)));
        const Faixa pVel = faixaDe(p.ger(kGerVelocidades).value_or(pGlobal.ger(kGerVelocidades).value_or(0x7F00)));
        const std::vector<Modulador> pm = valem(pGlobal.mods, p.mods, orcamento);

        for (const Zona &i : it->second.second) {
            if (saida.size() >= kMaxRegioes) return saida;
            orcamento.passos(kGeradores);  // a pair of zones weighs as the generators it reads
            const int sIdx = i.ger(kGerSample).value_or(-1);
            if (sIdx < 0 || static_cast<std::size_t>(sIdx) >= samples_.size()) continue;
            const SampleSf &s = samples_[sIdx];
            if (s.inicio >= s.termino) continue;
            const Faixa iTeclas = faixaDe(i.ger(kGerTeclas).value_or(iGlobal.ger(kGerTeclas).value_or(0x7F00)));
            const Faixa iVel = faixaDe(i.ger(kGerVelocidades).value_or(iGlobal.ger(kGerVelocidades).value_or(0x7F00)));
            Regiao r;
            // Both levels must accept a note: preset keys 36 to 60 over instrument keys 48 to 72
            // leave 48 to 60. Ranges that do not meet give no region.
            r.lokey = std::max(pTeclas.lo, iTeclas.lo);
            r.hikey = std::min(pTeclas.hi, iTeclas.hi);
            r.lovel = std::max(pVel.lo, iVel.lo);
            r.hivel = std::min(pVel.hi, iVel.hi);
            if (r.hikey < r.lokey || r.hivel < r.lovel) continue;
            r.sample = "sf:" + std::to_string(sIdx);
            r.label = s.nome;

            const Camadas c{pGlobal, p, iGlobal, i};
            // The order matters: campos assigns the volume that modulacaoEFiltro then adjusts, and
            // envelopesELfos sets the depths it needs to judge the filter.
            campos(r, c, s);
            envelopesELfos(r, c);
            modulacaoEFiltro(r, c, modulacoes(pm, valem(iGlobal.mods, i.mods, orcamento), orcamento));
            saida.push_back(std::move(r));
        }
    }
    return saida;
}

}  // namespace formatos

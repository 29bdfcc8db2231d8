/*
 * Copies one preset out of a SoundFont by following its references and renumbering them. Preset
 * zones lead to instruments and instrument zones to samples; each gets a new index the first time
 * it is met, and what is never met is not copied. Sample data is then laid end to end with shifted
 * positions, the zone tables are rebuilt, and the chunks are nested into one RIFF file. The order
 * matters: instruments are all known before their zones are read, and samples before any audio is
 * written.
 */
#include "recorte_sf2.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "erro.h"

namespace ferramentas {
namespace {

using formatos::ErroFormato;
using formatos::SoundFont;
using Gerador = SoundFont::Gerador;
using Modulador = SoundFont::Modulador;

// The two generators whose value is an index into another table. They are rewritten in the copy;
// the other generators are carried over unchanged.
constexpr std::uint16_t kGerInstrumento = 41;
constexpr std::uint16_t kGerSample = 53;
// Zero frames after each sample, which players read past the end.
constexpr std::size_t kSilencioFinal = 46;

// One zone lifted out of the flat tables, owning its generators and modulators so they can be
// edited and written elsewhere.
struct Zona {
    std::vector<Gerador> gens;
    std::vector<Modulador> mods;

    // The amount is stored signed but an index is unsigned: index 40000 sits in the table as
    // -25536 and the cast brings it back. Empty when the zone lacks the generator.
    std::optional<std::uint16_t> alvo(std::uint16_t op) const {
        for (const auto &g : gens)
            if (g.operador == op) return static_cast<std::uint16_t>(g.valor);
        return std::nullopt;
    }
    void apontar(std::uint16_t op, int indice) {
        for (auto &g : gens)
            if (g.operador == op) g.valor = static_cast<std::int16_t>(indice);
    }
};

// Bags [ini, fim), bounded as the reader bounds them.
std::vector<Zona> zonas(const std::vector<int> &bags, const std::vector<int> &bagsM, const std::vector<Gerador> &gens,
                        const std::vector<Modulador> &mods, int ini, int fim) {
    std::vector<Zona> r;
    // A bag ends where the next one starts, so the last record only closes the one before it and
    // is not a zone. Negative bounds count as 0.
    for (std::size_t a = std::size_t(std::max(ini, 0)); a < std::size_t(std::max(fim, 0)) && a + 1 < bags.size(); ++a) {
        Zona z;
        for (std::size_t g = std::size_t(bags[a]); g < std::min(std::size_t(bags[a + 1]), gens.size()); ++g)
            z.gens.push_back(gens[g]);
        for (std::size_t m = std::size_t(bagsM[a]); m < std::min(std::size_t(bagsM[a + 1]), mods.size()); ++m)
            z.mods.push_back(mods[m]);
        r.push_back(std::move(z));
    }
    return r;
}

// Keeps the zones whose generator `op` names something `valido` accepts, each
// pointed at its new index, and a leading zone without it (the global zone).
template <class Valido, class Novo>
std::vector<Zona> remapear(std::vector<Zona> zs, std::uint16_t op, Valido valido, Novo novo) {
    std::vector<Zona> r;
    for (std::size_t k = 0; k < zs.size(); ++k) {
        const auto a = zs[k].alvo(op);
        if (!a) {
            // Only the zone that came first in the source can be global. A later zone without a
            // target is dropped, even if those before it were rejected.
            if (k == 0) r.push_back(std::move(zs[k]));
            continue;
        }
        // This test must come before novo, which hands out an index: a rejected target would
        // otherwise be copied into the new font.
        if (!valido(*a)) continue;
        zs[k].apontar(op, novo(*a));
        r.push_back(std::move(zs[k]));
    }
    return r;
}

// UTF-8 back to the Latin-1 bytes a font stores; other letters become "?".
std::string latin1(const std::string &s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
            // The lead byte supplies the top two bits and the next byte the low six: C3 A9 gives
            // C0 | 29 = E9. The increment consumes that second byte.
            r += char(((c & 0x03) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
        } else {
            // One "?" stands for the whole character, so its continuation bytes are skipped.
            r += '?';
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return r;
}

// A growing byte buffer with chained writers, low byte first as RIFF requires: u16(0x0102) appends
// 02 01.
class Saida {
public:
    std::vector<std::uint8_t> b;

    Saida &u8(unsigned v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    Saida &u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Saida &u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Converts before cutting, so the 20-byte limit counts letters and cannot split a UTF-8
    // sequence. Shorter names are padded with zeros.
    Saida &nome(const std::string &s) {
        std::string n = latin1(s).substr(0, 20);
        n.resize(20, '\0');
        b.insert(b.end(), n.begin(), n.end());
        return *this;
    }
    Saida &bloco(const char *id, const std::vector<std::uint8_t> &corpo) {
        b.insert(b.end(), id, id + 4);
        u32(std::uint32_t(corpo.size()));
        b.insert(b.end(), corpo.begin(), corpo.end());
        // RIFF chunks start on even offsets. The pad byte is not counted in the size: a 3-byte
        // body records 3 but takes up 4.
        if (corpo.size() % 2) u8(0);
        return *this;
    }
    // The list type is part of the body, so its four bytes count in the chunk's size.
    Saida &lista(const char *tipo, const std::vector<std::uint8_t> &corpo) {
        std::vector<std::uint8_t> c(tipo, tipo + 4);
        c.insert(c.end(), corpo.begin(), corpo.end());
        return bloco("LIST", c);
    }
};

// A zone table (bags, generators, modulators) with its terminal records.
struct TabelaZonas {
    Saida bag, gen, mod;
    std::size_t gens = 0, mods = 0, bags = 0;

    void zona(const Zona &z) {
        // Bags hold these positions in 16 bits. Checking before anything is appended also keeps
        // the terminal bag, which stores the totals, within range.
        if (gens + z.gens.size() > 0xFFFF || mods + z.mods.size() > 0xFFFF)
            throw ErroFormato("preset grande demais para um SoundFont");
        // A bag records where its zone starts, so it is written before the counters grow. Zones of
        // 2 and 3 generators give starts 0 and 2, and terminar adds 5.
        bag.u16(unsigned(gens)).u16(unsigned(mods));
        for (const auto &g : z.gens) gen.u16(g.operador).u16(std::uint16_t(g.valor));
        for (const auto &m : z.mods)
            mod.u16(m.src).u16(m.dest).u16(std::uint16_t(m.amount)).u16(m.amtSrc).u16(m.transform);
        gens += z.gens.size();
        mods += z.mods.size();
        ++bags;
    }
    void terminar() {
        bag.u16(unsigned(gens)).u16(unsigned(mods));
        gen.u32(0);
        mod.u32(0).u32(0).u16(0);
    }
};

// Moves a position along with its sample: loop point 150 in a sample that began at 100 and now
// begins at 146 becomes 196. The sum is signed 64-bit so that a loop point before the sample's
// start clamps to 0 instead of wrapping round.
std::uint32_t deslocado(std::uint32_t v, std::uint32_t de, std::size_t para) {
    const std::int64_t r = std::int64_t(v) - std::int64_t(de) + std::int64_t(para);
    return std::uint32_t(std::clamp<std::int64_t>(r, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

std::vector<std::uint8_t> recortarPreset(SoundFont &sf, const formatos::PresetSf &preset, const std::string &nome) {
    if (sf.comprimido()) throw ErroFormato("SoundFont comprimido: só SF2 de 16 bits é recortado");
    const auto t = sf.tabelas();
    const auto &samples = sf.samples();

    // Indices in the new font, in order of first use.
    std::vector<int> insts, usados;
    std::map<int, int> novoInst, novoSample;
    auto indice = [](std::map<int, int> &m, std::vector<int> &ordem, int antigo) {
        // emplace changes nothing for a known index, so repeats share one copy: old indices 7, 3,
        // 7 become 0, 1, 0, and ordem ends as 7, 3.
        auto [it, novo] = m.emplace(antigo, int(ordem.size()));
        if (novo) ordem.push_back(antigo);
        return it->second;
    };

    const auto pz = remapear(
        zonas(t.pbag, t.pbagM, t.pgen, t.pmod, preset.bagIni, preset.bagFim), kGerInstrumento,
        [&](int i) { return std::size_t(i) + 1 < t.inst.size(); }, [&](int i) { return indice(novoInst, insts, i); });
    std::vector<std::vector<Zona>> iz;
    // insts is complete by now, and iz gains one element per entry, so iz[k] holds the zones of
    // new instrument k.
    for (std::size_t k = 0; k < insts.size(); ++k) {
        const int i = insts[k];
        iz.push_back(remapear(
            zonas(t.ibag, t.ibagM, t.igen, t.imod, t.inst[std::size_t(i)], t.inst[std::size_t(i) + 1]), kGerSample,
            [&](int s) {
                return std::size_t(s) < samples.size() &&
                       samples[std::size_t(s)].inicio < samples[std::size_t(s)].termino;
            },
            [&](int s) { return indice(novoSample, usados, s); }));
    }
    if (usados.empty()) throw ErroFormato("o preset não toca nenhum sample");

    Saida smpl, shdr;
    for (int s : usados) {
        const auto &r = samples[std::size_t(s)];
        const auto pcm = sf.pcmDe(std::size_t(s));
        // The buffer counts bytes and the header counts 16-bit frames, hence the division by two.
        const std::size_t inicio = smpl.b.size() / 2;
        if (inicio + pcm.size() + kSilencioFinal > std::numeric_limits<std::uint32_t>::max())
            throw ErroFormato("samples grandes demais para um SoundFont");
        for (std::int16_t v : pcm) smpl.u16(std::uint16_t(v));
        for (std::size_t i = 0; i < kSilencioFinal; ++i) smpl.u16(0);
        // Links to partners are not kept: every sample stands alone.
        shdr.nome(r.nome).u32(std::uint32_t(inicio)).u32(std::uint32_t(inicio + pcm.size()));
        shdr.u32(deslocado(r.loopInicio, r.inicio, inicio)).u32(deslocado(r.loopFim, r.inicio, inicio)).u32(r.taxa);
        shdr.u8(r.notaRaiz).u8(std::uint8_t(r.correcao)).u16(0).u16(1);
    }
    shdr.nome("EOS").u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u8(0).u16(0).u16(0);

    Saida phdr, inst;
    TabelaZonas p, i;
    phdr.nome(nome).u16(unsigned(preset.programa)).u16(unsigned(preset.banco)).u16(0).u32(0).u32(0).u32(0);
    for (const auto &z : pz) p.zona(z);
    // The terminal record's bag index is where the preset's zones end, so it can be written only
    // after the zones have been counted.
    phdr.nome("EOP").u16(0).u16(0).u16(unsigned(p.bags)).u32(0).u32(0).u32(0);
    p.terminar();
    for (const auto &zs : iz) {
        // i.bags is read before this instrument's zones are added, which makes it their first bag.
        // The instruments all take the new preset's name.
        inst.nome(nome).u16(unsigned(i.bags));
        for (const auto &z : zs) i.zona(z);
    }
    inst.nome("EOI").u16(unsigned(i.bags));
    i.terminar();

    Saida info, sdta, pdta, corpo, riff;
    Saida versao;
    versao.u16(2).u16(1);
    const std::string n = latin1(nome);
    Saida titulo;
    titulo.b.assign(n.begin(), n.end());
    // Adds one zero to an odd length and two to an even one: both 4 and 5 letters end up as 6
    // bytes.
    titulo.b.resize(titulo.b.size() + 2 - titulo.b.size() % 2, 0);  // zero-ended, even length
    info.bloco("ifil", versao.b).bloco("isng", {'E', 'M', 'U', '8', '0', '0', '0', 0}).bloco("INAM", titulo.b);
    sdta.bloco("smpl", smpl.b);
    // The SoundFont format fixes the order of these nine tables, so keep it when changing this
    // part.
    pdta.bloco("phdr", phdr.b).bloco("pbag", p.bag.b).bloco("pmod", p.mod.b).bloco("pgen", p.gen.b);
    pdta.bloco("inst", inst.b).bloco("ibag", i.bag.b).bloco("imod", i.mod.b).bloco("igen", i.gen.b);
    pdta.bloco("shdr", shdr.b);
    corpo.b = {'s', 'f', 'b', 'k'};
    corpo.lista("INFO", info.b).lista("sdta", sdta.b).lista("pdta", pdta.b);
    riff.bloco("RIFF", corpo.b);
    return std::move(riff.b);
}

}  // namespace ferramentas

/*
 * Serialises a plain description of a SoundFont into the bytes of a RIFF file. FonteTeste holds
 * the description; bytes() walks it, writing each table with running bag, generator and modulator
 * indices, and wraps the tables in lists through Escritor. Consistency is not checked, so a test
 * can describe a broken file as easily as a valid one. The free functions at the end build
 * descriptions to adjust before calling bytes().
 */
#pragma once

// Builds small SoundFont files in memory, for the tests of whatever reads them.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "soundfont.h"

namespace teste {

struct ZonaSf {
    std::vector<std::pair<std::uint16_t, std::int16_t>> gens;
    std::vector<formatos::SoundFont::Modulador> mods;
};

struct PresetTeste {
    std::string nome;
    int banco = 0;
    int programa = 0;
    std::vector<ZonaSf> zonas;
};

struct SampleTeste {
    std::string nome = "s";
    std::uint32_t inicio = 0, termino = 100, loopInicio = 10, loopFim = 90, taxa = 44100;
    std::uint8_t nota = 60;
    std::int8_t correcao = 0;
    std::uint16_t tipo = 1;
};

// Packs a range with the low bound in the low byte: faixa(60, 72) is 60 + 72 × 256 = 18492.
inline std::int16_t faixa(int lo, int hi) { return static_cast<std::int16_t>(lo | (hi << 8)); }

struct FonteTeste {
    std::string nome = "Teste";
    std::vector<PresetTeste> presets;
    std::vector<std::vector<ZonaSf>> instrumentos;
    std::vector<SampleTeste> samples;
    std::vector<std::int16_t> pcm = std::vector<std::int16_t>(200, 0);
    std::set<std::string> sem;  // chunks to leave out
    // ibag records (generator index, modulator index), the terminal one
    // included, written in place of those the instrument zones give.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ibagCru;

    std::vector<std::uint8_t> bytes() const {
        Escritor pdta, info, sdta;
        if (!sem.contains("INAM")) info.bloco("INAM", texto(nome, nome.size() + 1));
        std::vector<std::uint8_t> smpl;
        for (auto v : pcm) {
            smpl.push_back(static_cast<std::uint8_t>(v & 0xFF));
            smpl.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
        sdta.bloco("smpl", smpl);

        Escritor phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
        int bag = 0, gen = 0, mod = 0;
        const auto zonas = [&](const std::vector<ZonaSf> &zs, Escritor &b, Escritor &g, Escritor &m) {
            for (const auto &z : zs) {
                // A bag stores only where its zone starts; the zone ends where the next bag
                // starts. With zones of 2 and 3 generators the bags say 0 and 2, and the terminal
                // one 5.
                b.u16(gen).u16(mod);
                for (auto [op, v] : z.gens) g.u16(op).u16(static_cast<std::uint16_t>(v));
                for (const auto &md : z.mods) {
                    m.u16(md.src)
                        .u16(md.dest)
                        .u16(static_cast<std::uint16_t>(md.amount))
                        .u16(md.amtSrc)
                        .u16(md.transform);
                }
                gen += static_cast<int>(z.gens.size());
                mod += static_cast<int>(z.mods.size());
                ++bag;
            }
        };
        for (const auto &p : presets) {
            // bag is written before zonas advances it, so it names the preset's first zone. The
            // record must stay 38 bytes: 20 + 3 × 2 + 3 × 4.
            phdr.bytes(texto(p.nome, 20)).u16(p.programa).u16(p.banco).u16(bag).u32(0).u32(0).u32(0);
            zonas(p.zonas, pbag, pgen, pmod);
        }
        // Terminal records carry the final counts, without which the last preset and zone would
        // have no end.
        phdr.bytes(texto("EOP", 20)).u16(0).u16(0).u16(bag).u32(0).u32(0).u32(0);
        pbag.u16(gen).u16(mod);
        pgen.u32(0);
        pmod.u32(0).u32(0).u16(0);
        // The instrument tables are indexed from zero on their own, apart from the preset ones.
        bag = gen = mod = 0;
        for (const auto &i : instrumentos) {
            inst.bytes(texto("inst", 20)).u16(bag);
            zonas(i, ibag, igen, imod);
        }
        inst.bytes(texto("EOI", 20)).u16(bag);
        ibag.u16(gen).u16(mod);
        // Only the bag table is replaced: inst keeps the indices counted from the zones, so
        // ibagCru needs one record per zone plus one to match.
        if (!ibagCru.empty()) {
            ibag.dados.clear();
            for (auto [g, m] : ibagCru) ibag.u16(g).u16(m);
        }
        igen.u32(0);
        imod.u32(0).u32(0).u16(0);
        for (const auto &s : samples) {
            shdr.bytes(texto(s.nome, 20)).u32(s.inicio).u32(s.termino).u32(s.loopInicio).u32(s.loopFim).u32(s.taxa);
            shdr.u8(s.nota).u8(static_cast<std::uint8_t>(s.correcao)).u16(0).u16(s.tipo);
        }
        shdr.bytes(texto("EOS", 20)).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u8(0).u16(0).u16(0);
        const std::pair<const char *, const Escritor *> tabelas[] = {{"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod},
                                                                     {"pgen", &pgen}, {"inst", &inst}, {"ibag", &ibag},
                                                                     {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}};
        for (auto [id, e] : tabelas) {
            if (!sem.contains(id)) pdta.bloco(id, e->dados);
        }
        Escritor corpo;
        corpo.bytes({'s', 'f', 'b', 'k'});
        corpo.lista("INFO", info.dados).lista("sdta", sem.contains("smpl") ? std::vector<std::uint8_t>{} : sdta.dados);
        corpo.lista("pdta", pdta.dados);
        Escritor riff;
        riff.bloco("RIFF", corpo.dados);
        return riff.dados;
    }

    // Appends little-endian values and returns itself, so calls chain in file order:
    // u32(0x12345678) writes 78 56 34 12.
    struct Escritor {
        std::vector<std::uint8_t> dados;
        Escritor &u8(unsigned v) {
            dados.push_back(static_cast<std::uint8_t>(v));
            return *this;
        }
        Escritor &u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
        Escritor &u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
        Escritor &bytes(const std::vector<std::uint8_t> &b) {
            dados.insert(dados.end(), b.begin(), b.end());
            return *this;
        }
        Escritor &bloco(const std::string &id, const std::vector<std::uint8_t> &b) {
            // The size leaves out the padding byte: a 5-byte body is announced as 5 and takes 8 +
            // 5 + 1 = 14 bytes.
            bytes({id.begin(), id.end()}).u32(static_cast<std::uint32_t>(b.size())).bytes(b);
            if (b.size() % 2) u8(0);
            return *this;
        }
        Escritor &lista(const std::string &tipo, const std::vector<std::uint8_t> &b) {
            std::vector<std::uint8_t> c(tipo.begin(), tipo.end());
            c.insert(c.end(), b.begin(), b.end());
            return bloco("LIST", c);
        }
    };

    // Pads with zeros or cuts to n bytes; a name of n or more bytes gets no closing NUL.
    static std::vector<std::uint8_t> texto(const std::string &s, std::size_t n) {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        b.resize(n, 0);
        return b;
    }
};

// One preset over one instrument over sample 0: the shape most conversion
// rules are tested on.
inline FonteTeste fonteSimples(ZonaSf instrumento, ZonaSf preset = {}) {
    FonteTeste f;
    // The format wants the sample generator (53) last in an instrument zone and the instrument one
    // (41) last in a preset zone, so both go after the caller's.
    instrumento.gens.emplace_back(53, 0);
    preset.gens.emplace_back(41, 0);
    f.instrumentos = {{instrumento}};
    f.presets = {{"Piano", 0, 0, {preset}}};
    f.samples = {SampleTeste{}};
    return f;
}

// One preset over one instrument whose bags start over, one in two, at the
// first generator and modulator: each of those zones holds every
// modulator, bags / 2 × moduladores in all.
inline FonteTeste fonteDeBagsSobrepostas(int bags, int moduladores) {
    ZonaSf primeira;
    for (int m = 0; m < moduladores; ++m) {
        primeira.mods.push_back({static_cast<std::uint16_t>(0x80 | (m % 120)), 48, 0, 0, 10});
    }
    FonteTeste f = fonteSimples(primeira);
    // The added zones are empty; they make inst count as many zones as the bags + 1 records below
    // describe.
    f.instrumentos[0].resize(static_cast<std::size_t>(bags));
    // With bags = 4 and moduladores = 3 the records are (0,0) (1,3) (0,0) (1,3) (0,0): zones 0 and
    // 2 each span modulators 0 to 2, 6 in all, while zones 1 and 3 run backwards.
    for (int a = 0; a <= bags; ++a) {
        const bool fim = a % 2 != 0;  // ends the zone before it
        f.ibagCru.emplace_back(fim ? 1 : 0, static_cast<std::uint16_t>(fim ? moduladores : 0));
    }
    return f;
}

}  // namespace teste

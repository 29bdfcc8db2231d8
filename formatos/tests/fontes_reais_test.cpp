// Real fonts from Debian packages, measured against FluidSynth: the same
// presets with the same names, and for a grid of keys and velocities on a
// few presets the same number of sounding zones, on the same samples.

#include "falta_pacote.h"
#include "soundfont.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace {

using formatos::Regiao;
using formatos::SoundFont;

// Turns the Latin-1 bytes of a FluidSynth preset name into UTF-8 and trims spaces at both ends, so
// that it can be compared with the names SoundFont gives.
std::string latin1(const char *s) {
    std::string saida;
    for (const unsigned char c : std::string_view(s)) {
        if (c < 0x80) {
            saida += static_cast<char>(c);
        } else {
            // A byte from 0x80 up takes two bytes in UTF-8, the top two bits in the first and the
            // low six in the second: 0xE9 becomes 0xC3 0xA9.
            saida += static_cast<char>(0xC0 | (c >> 6));
            saida += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    while (!saida.empty() && (saida.back() == ' ')) saida.pop_back();
    while (!saida.empty() && (saida.front() == ' ')) saida.erase(saida.begin());
    return saida;
}

// FluidSynth with its reads logged: with dynamic sample loading, selecting a
// preset reads each of its samples from the file, starting with a seek to
// the sample's first byte.
class Fluid {
public:
    // The order matters: settings go in before the synth is created from them, and the loader with
    // the logging callbacks must be added before the font is loaded, or the reads would bypass the
    // log. The synth takes ownership of the loader.
    explicit Fluid(const std::string &caminho) {
        for (int nivel = 0; nivel < LAST_LOG_LEVEL; ++nivel) fluid_set_log_function(nivel, nullptr, nullptr);
        settings_ = new_fluid_settings();
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        // High enough that FluidSynth does not drop voices of a heavily layered note, which would
        // falsify the comparison.
        fluid_settings_setint(settings_, "synth.polyphony", 1024);
        synth_ = new_fluid_synth(settings_);
        fluid_sfloader_t *loader = new_fluid_defsfloader(settings_);
        fluid_sfloader_set_callbacks(loader, abrir, ler, posicionar, onde, fechar);
        fluid_synth_add_sfloader(synth_, loader);
        sfont_ = fluid_synth_sfload(synth_, caminho.c_str(), 0);
    }
    // The synth goes first because it still uses the settings; it also frees the loader.
    ~Fluid() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }

    std::vector<std::tuple<int, int, std::string>> presets() const {
        std::vector<std::tuple<int, int, std::string>> v;
        fluid_sfont_t *sf = fluid_synth_get_sfont_by_id(synth_, sfont_);
        // The iteration position is kept inside the font, so it must be rewound before each pass.
        fluid_sfont_iteration_start(sf);
        while (fluid_preset_t *p = fluid_sfont_iteration_next(sf)) {
            v.emplace_back(fluid_preset_get_banknum(p), fluid_preset_get_num(p), latin1(fluid_preset_get_name(p)));
        }
        return v;
    }

    // File offsets read while the preset is selected.
    std::set<long long> selecionar(int banco, int programa) {
        // Drops the offsets logged while loading the font and by earlier selections, leaving those
        // of this preset alone.
        posicoes().clear();
        fluid_synth_program_select(synth_, 0, sfont_, banco, programa);
        return posicoes();
    }

    // Pan of each voice a note starts.
    std::multiset<int> tocar(int nota, int velocidade) {
        fluid_synth_noteon(synth_, 0, nota, velocidade);
        // Zeroed so that places without a voice stay null and are skipped below.
        fluid_voice_t *vozes[512] = {};
        fluid_synth_get_voicelist(synth_, vozes, 512, -1);
        std::multiset<int> pans;
        for (fluid_voice_t *v : vozes) {
            // Pan is in tenths of a percent, limited to -500 to 500. A multiset keeps two voices
            // with the same pan apart, so its size is also the number of voices.
            if (v) pans.insert(static_cast<int>(std::clamp(fluid_voice_gen_get(v, GEN_PAN), -500.f, 500.f)));
        }
        // Voices switched off leave the list at the next rendered block.
        fluid_synth_all_sounds_off(synth_, -1);
        // FluidSynth renders in blocks of 64 frames, so this one stereo block is enough to clear
        // the voices before the next note.
        float bloco[2][64];
        fluid_synth_write_float(synth_, 64, bloco[0], 0, 1, bloco[1], 0, 1);
        return pans;
    }

private:
    // The callbacks get only the file handle and no pointer to a Fluid, hence this static log. All
    // instances share it, so two of them must not be measured at once.
    static std::set<long long> &posicoes() {
        static std::set<long long> p;
        return p;
    }
    static void *abrir(const char *f) { return std::fopen(f, "rb"); }
    static int ler(void *buf, fluid_long_long_t n, void *h) {
        // With an item size of 1, fread returns bytes, and a short read counts as failure.
        return std::fread(buf, 1, static_cast<std::size_t>(n), static_cast<std::FILE *>(h)) ==
                       static_cast<std::size_t>(n)
                   ? FLUID_OK
                   : FLUID_FAILED;
    }
    static int posicionar(void *h, fluid_long_long_t pos, int origem) {
        // Only a SEEK_SET position is an absolute file offset; other origins give relative
        // distances that would not match a sample start.
        if (origem == SEEK_SET) posicoes().insert(pos);
        return std::fseek(static_cast<std::FILE *>(h), static_cast<long>(pos), origem) == 0 ? FLUID_OK : FLUID_FAILED;
    }
    static fluid_long_long_t onde(void *h) { return std::ftell(static_cast<std::FILE *>(h)); }
    static int fechar(void *h) { return std::fclose(static_cast<std::FILE *>(h)) == 0 ? FLUID_OK : FLUID_FAILED; }

    fluid_settings_t *settings_ = nullptr;
    fluid_synth_t *synth_ = nullptr;
    int sfont_ = -1;
};

class FonteReal : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GetParam())) FALTA_PACOTE() << GetParam() << " not installed";
    }
};

// Converts every preset and checks that each region refers to an existing sample and has ordered
// ranges, then compares the preset list with FluidSynth's.
TEST_P(FonteReal, TodoPresetAbreEConverte) {
    SoundFont sf = SoundFont::arquivo(GetParam());
    Fluid fluid(GetParam());
    std::vector<std::tuple<int, int, std::string>> nossos;
    std::size_t total = 0;
    for (const auto &p : sf.presets()) {
        nossos.emplace_back(p.banco, p.programa, p.nome);
        const auto rs = sf.regioes(p);
        total += rs.size();
        for (const Regiao &r : rs) {
            // A region names its sample by a three-character prefix followed by the index into
            // samples().
            const std::size_t idx = std::stoul(r.sample.substr(3));
            ASSERT_LT(idx, sf.samples().size());
            EXPECT_LE(r.lokey, r.hikey);
            EXPECT_LE(r.lovel, r.hivel);
            if (r.loopMode != "no_loop") {
                EXPECT_GE(*r.loopStart, 0) << p.nome;
                // The optionals are read only when a loop is on. The loop must span at least two
                // frames: 10 to 12 passes, 10 to 11 does not.
                EXPECT_LT(*r.loopStart + 1, *r.loopEnd) << p.nome;
            }
        }
    }
    EXPECT_GT(total, sf.presets().size());
    auto deles = fluid.presets();
    // The two lists may come in different orders, so both are sorted by bank, program and name.
    std::sort(nossos.begin(), nossos.end());
    std::sort(deles.begin(), deles.end());
    EXPECT_EQ(nossos, deles);
}

TEST_P(FonteReal, VozesComoAsDoFluidSynth) {
    SoundFont sf = SoundFont::arquivo(GetParam());
    Fluid fluid(GetParam());
    // FluidSynth decodes a compressed piano for seconds: left to the SF2 fonts.
    std::vector<std::pair<int, int>> escolhidos = {{0, 19}, {0, 40}, {0, 56}, {0, 73}, {128, 0}};
    if (!sf.comprimido()) escolhidos.emplace_back(0, 0);
    int comparados = 0;
    for (const auto &[banco, programa] : escolhidos) {
        const auto preset = sf.achar(banco, programa);
        // A font need not contain every chosen preset; the count after the loop makes sure that at
        // least four were compared.
        if (!preset) continue;
        ++comparados;
        SCOPED_TRACE(preset->nome);
        const auto regioes = sf.regioes(*preset);

        // Samples: those FluidSynth reads for the preset are the ones our regions name.
        std::set<long long> inicios, nossos;
        for (const auto &s : sf.samples()) {
            // The start of a compressed sample is a byte offset, whereas an uncompressed one
            // counts 16-bit frames and is doubled: a start of 100 lies 200 bytes into the sample
            // data.
            inicios.insert(static_cast<long long>(sf.smplInicio() + (s.comprimido() ? s.inicio : 2ull * s.inicio)));
        }
        for (const Regiao &r : regioes) {
            const auto &s = sf.samples()[std::stoul(r.sample.substr(3))];
            nossos.insert(static_cast<long long>(sf.smplInicio() + (s.comprimido() ? s.inicio : 2ull * s.inicio)));
        }
        std::set<long long> deles;
        for (long long pos : fluid.selecionar(banco, programa)) {
            // Keeps only seeks that hit the start of some sample and discards those made for other
            // reasons.
            if (inicios.contains(pos)) deles.insert(pos);
        }
        // Two empty sets would be equal, so the comparison below proves something only if regions
        // were found.
        EXPECT_FALSE(nossos.empty());
        EXPECT_EQ(nossos, deles);

        // Key and velocity ranges: the same zones sound at each point of a grid.
        for (int nota : {21, 36, 47, 48, 60, 61, 72, 84, 96, 108}) {
            for (int vel : {1, 40, 64, 80, 100, 127}) {
                std::multiset<int> pans;
                for (const Regiao &r : regioes) {
                    if (r.lokey <= nota && nota <= r.hikey && r.lovel <= vel && vel <= r.hivel) {
                        // Region pan runs from -100 to 100 and FluidSynth's from -500 to 500,
                        // hence the factor 5: 30 becomes 150.
                        pans.insert(static_cast<int>(std::lround(r.pan * 5)));
                    }
                }
                EXPECT_EQ(pans, fluid.tocar(nota, vel)) << "nota " << nota << " vel " << vel;
            }
        }
    }
    EXPECT_GE(comparados, 4);
}

// Each path runs both tests on its own; the sf3 font covers the branch for compressed samples.
INSTANTIATE_TEST_SUITE_P(Debian, FonteReal,
                         testing::Values("/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                         "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"));

}  // namespace

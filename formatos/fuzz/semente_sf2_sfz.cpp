// Writes the first seeds of the SoundFont and SFZ corpora. For the first: a
// small font, a font of many zones and modulators at both levels, and a font
// whose bags overlap. For the SFZ reader: an instrument using every header
// and the text features, and a text of thousands of nested #define names.

#include <filesystem>
#include <fstream>
#include <string_view>

#include "sf2_fixture.h"
#include "sfz_fixture.h"

namespace {

using teste::FonteTeste;
using teste::ZonaSf;

void gravar(const std::filesystem::path &caminho, std::string_view bytes) {
    std::ofstream(caminho, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void gravar(const std::filesystem::path &caminho, const std::vector<std::uint8_t> &bytes) {
    gravar(caminho, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

FonteTeste simples() {
    ZonaSf inst{{{43, teste::faixa(0, 64)}, {8, 8000}, {54, 1}, {48, 100}}, {{0x0502, 48, 0, 0, 480}}};
    FonteTeste f = teste::fonteSimples(inst, {{{17, 100}}, {{0x8B, 48, 0, 0, 200}}});
    f.samples.push_back({.nome = "b", .tipo = 0x11});
    f.instrumentos[0].push_back({{{53, 1}}, {}});
    return f;
}

// Velocity, key and controllers (unipolar and bipolar, either direction)
// onto attenuation and cutoff.
std::vector<formatos::SoundFont::Modulador> moduladores(int semente) {
    const std::uint16_t fontes[] = {0x0502, 0x0003, 0x0081, 0x018B, 0x0281, 0x0301};
    std::vector<formatos::SoundFont::Modulador> mods;
    for (int m = 0; m < 8; ++m) {
        const auto dest = static_cast<std::uint16_t>(m % 2 ? 8 : 48);
        mods.push_back({fontes[(semente + m) % 6], dest, 0, 0, (semente * 37 + m * 101) % 2000 - 1000});
    }
    return mods;
}

// Twenty instruments of a global zone and fifty sample zones each, under a
// preset of a global zone and one zone per instrument.
FonteTeste muitasZonas() {
    FonteTeste f;
    f.samples = {teste::SampleTeste{}, {.nome = "b", .inicio = 100, .termino = 200, .loopInicio = 110, .loopFim = 190}};
    teste::PresetTeste preset{"Muitas", 0, 0, {{{{17, 50}}, moduladores(0)}}};
    for (int i = 0; i < 20; ++i) {
        std::vector<ZonaSf> zonas{{{{54, 1}}, moduladores(i)}};
        for (int z = 0; z < 50; ++z) {
            const int lo = z * 117 / 50;
            zonas.push_back(
                {{{43, teste::faixa(lo, lo + 10)}, {53, static_cast<std::int16_t>(z % 2)}}, moduladores(i + z)});
        }
        f.instrumentos.push_back(std::move(zonas));
        preset.zonas.push_back(
            {{{44, teste::faixa(i * 5, i * 5 + 30)}, {41, static_cast<std::int16_t>(i)}}, moduladores(3 * i)});
    }
    f.presets = {preset};
    return f;
}

constexpr std::string_view kCabecalhos = R"(// seed
<control> default_path=samples/ set_cc1=64 note_offset=1
#define $KEY c4
#include "b.sfz"
<global> global_label="x" ampeg_release=0.5 volume_oncc11=-6
<master> sw_default=c1 <group> lovel=1 hivel=64 locc1=10 hicc64=63 group_label=g
<region> sample=a b.wav key=$KEY amp_velcurve_64=0.5 tune_oncc1=10 xfin_locc2=0 xfin_hicc2=64
<region> sample="c.wav" lokey=d#2 hikey=60 sw_last=c1 on_locc20=64 lfo01_freq=3 lfo01_pitch=20
)";

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const std::filesystem::path soundfont = argv[1], sfz = argv[2];
    gravar(soundfont / "simples.sf2", simples().bytes());
    gravar(soundfont / "muitas_zonas.sf2", muitasZonas().bytes());
    gravar(soundfont / "bags_sobrepostas.sf2", teste::fonteDeBagsSobrepostas(8000, 8000).bytes());
    gravar(sfz / "cabecalhos.sfz", kCabecalhos);
    gravar(sfz / "defines.sfz", teste::sfzDeDefines(5000));
    return 0;
}

#pragma once
// Named starting points of the two engines that have no instrument files:
// the organ registrations and the synth sounds, how the current parameters
// are recognised as one of them, and how one is applied. No widgets here.
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nucleo {
class Estado;
}

namespace timbres_motor {

struct Registro {
    const char *nome;
    const char *descricao;
    const char *drawbars;          // nine digits 0..8, organ.db0 .. organ.db8
    std::array<int, 4> percussao;  // organ.perc, organ.percsoft, organ.percfast, organ.perc3
    int rotary;
    double drive;
};

// A key a sound does not list: the parameter table's default.
inline constexpr double padrao = std::numeric_limits<double>::quiet_NaN();

inline constexpr std::array<std::string_view, 9> chavesBarras{
    "organ.db0", "organ.db1", "organ.db2", "organ.db3", "organ.db4", "organ.db5", "organ.db6", "organ.db7", "organ.db8",
};

inline constexpr std::array<std::string_view, 16> chavesSom{
    "synth.wave",  "synth.detune", "synth.lforate", "synth.lfodepth", "synth.shape", "synth.glide",
    "synth.ftype", "synth.cutoff", "synth.res",     "synth.drive",    "synth.fenv",  "synth.a",
    "synth.d",     "synth.s",      "synth.r",       "synth.velsens",
};

struct SomSynth {
    const char *nome;  // shown as it stands
    const char *descricao;
    std::array<double, 16> valores;  // in chavesSom order
};

inline constexpr double P = padrao;

inline constexpr std::array<Registro, 13> registros{{
    {"TAVORIN", "jazz com percussão", "888000000", {1, 0, 1, 1}, 1, 4.0},
    {"GOSPEL", "rotary rápido", "888000008", {0, 0, 1, 0}, 2, 5.0},
    {"FULL GOSPEL", "tudo aberto", "888888888", {0, 0, 1, 0}, 2, 6.0},
    {"JAZZ BALLAD", "suave, percussão leve", "838000000", {1, 1, 1, 0}, 1, 2.0},
    {"ROCK DRIVE", "saturado", "888800000", {0, 0, 1, 0}, 2, 9.0},
    {"BLUES", "percussão no 3º", "888600000", {1, 0, 1, 1}, 1, 6.0},
    {"WHITER SHADE", "balada clássica", "688600000", {0, 0, 1, 0}, 1, 3.0},
    {"MERZAKO", "soul", "888630000", {1, 0, 1, 1}, 1, 5.0},
    {"MELLOW FLUTES", "flautas suaves", "008030000", {0, 0, 1, 0}, 1, 1.0},
    {"CHURCH", "igreja, sem rotary", "876543210", {0, 0, 1, 0}, 0, 0.0},
    {"SQUABBLE", "agudo, rotary rápido", "800000888", {0, 0, 1, 0}, 2, 5.0},
    {"REGGAE", "bubble", "008800000", {1, 1, 1, 0}, 1, 2.0},
    {"PADRÃO", "o som de partida do órgão", "888000004", {1, 0, 1, 0}, 2, 4.0},
}};

// Columns: wave, detune, lforate, lfodepth, shape, glide, ftype, cutoff, res, drive, fenv, a, d, s, r, velsens.
inline constexpr std::array<SomSynth, 15> sonsSynth{{
    {"WARM PAD", "SAW · LP24 · ataque lento", {0, 14, P, 4, 30, 0, P, 1200, 2, P, 20, 900, 1500, 85, 1800, 40}},
    {"STRING PAD", "SAW larga · cordas de synth", {0, 22, P, 6, 10, 0, P, 2400, 1, P, 10, 600, 1200, 90, 1500, 40}},
    {"GLASS PAD", "WAVETABLE · brilhante", {3, 10, P, 3, 70, 0, P, 5000, 2, P, 15, 500, 2000, 80, 2200, 40}},
    {"DARK PAD", "SQR · fechado", {1, 12, P, P, 40, 0, P, 600, 3, P, 35, 1200, 2500, 75, 2500, 40}},
    {"SHIMMER PAD", "FM · aéreo", {2, 8, P, 5, 35, 0, P, 6000, 1, P, 10, 300, 1800, 70, 2500, 40}},
    {"SWEEP PAD", "SAW · filtro abrindo devagar", {0, 18, P, P, P, 0, P, 400, 5, P, 80, 1500, 4000, 60, 2000, 40}},
    {"POLY SYNTH", "SAW · anos 80", {0, 16, P, P, P, 0, P, 2000, 3, P, 45, 10, 800, 50, 600, P}},
    {"BRASS", "SAW · metais de synth", {0, 12, P, P, P, 0, P, 1500, 1.5, P, 60, 40, 600, 70, 300, 80}},
    {"SAW LEAD", "SAW · solo com glide", {0, 10, P, P, P, 40, P, 3000, 3, P, 40, 5, 400, 80, 200, P}},
    {"SQUARE LEAD", "SQR · solo", {1, 4, P, P, 20, 60, P, 2500, 2, P, 35, 5, 300, 75, 180, P}},
    {"SYNTH BASS", "SQR · grave e curto", {1, 3, P, P, 30, 0, P, 700, 4, 4, 55, 2, 350, 40, 120, P}},
    {"PLUCK", "SAW · ataque seco", {0, 8, P, P, P, 0, P, 900, 4, P, 70, 1, 250, 0, 250, P}},
    {"FM E.PIANO", "FM · piano elétrico", {2, 4, P, P, 45, 0, P, 8000, 0, P, 0, 2, 1800, 0, 400, 90}},
    {"FM BELLS", "FM · sinos", {2, 6, P, P, 80, 0, P, 12000, 0, P, 0, 1, 2500, 0, 1500, P}},
    {"INIT", "o som padrão do synth", {P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P}},
}};

// The value a sound gives key i: its own, or the parameter's default.
double valorDoSom(const SomSynth &som, std::size_t i);

// The nine drawbars rounded, as digits ("888000004").
std::string digitosDrawbars(const nucleo::Estado &estado);
// Nine digits grouped 2, 4 and 3 ("88 8000 004").
std::string digitosAgrupados(std::string_view digitos);

// The first registration or sound the parameters equal, or none.
std::optional<int> registroAtual(const nucleo::Estado &estado);
std::optional<int> somSynthAtual(const nucleo::Estado &estado);

void aplicarRegistro(nucleo::Estado &estado, const Registro &registro);
void aplicarSomSynth(nucleo::Estado &estado, const SomSynth &som);

// What an engine ("organ", anything else is the synth) plays: the kind line and the name line.
std::pair<std::string, std::string> timbreAtual(const nucleo::Estado &estado, std::string_view motor);

}  // namespace timbres_motor

#pragma once

// The one record every instrument format turns into: a stretch of keys and
// velocities playing one sample, and its stored JSON form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace formatos {

using Json = nlohmann::ordered_json;

// No reader produces more regions than this from one source.
inline constexpr std::size_t kMaxRegioes = 65536;

// Points of a velocity curve, one per velocity 0..127.
inline constexpr std::size_t kPontosCurva = 128;

struct Regiao {
    std::string sample;
    std::int64_t lokey = 0;
    std::int64_t hikey = 127;
    std::int64_t lovel = 0;
    std::int64_t hivel = 127;
    std::int64_t keycenter = 60;
    double keytrack = 100;
    double tune = 0;
    double transpose = 0;
    double volume = 0;
    double amp = 1;
    double pan = 0;
    std::int64_t offset = 0;
    std::int64_t end = 0;
    std::optional<std::string> loopMode;
    std::optional<std::int64_t> loopStart;
    std::optional<std::int64_t> loopEnd;
    double delay = 0;
    double attack = 0;
    double hold = 0;
    double decay = 0;
    double sustain = 100;
    double release = 0.05;
    double veltrack = 100;
    std::optional<std::vector<float>> velcurve;
    std::string trigger = "attack";
    double rtDecay = 0;
    std::int64_t seqLength = 1;
    std::int64_t seqPosition = 1;
    double lorand = 0;
    double hirand = 1;
    std::int64_t group = 0;
    std::int64_t offBy = 0;
    double cutoff = 0;
    double resonance = 0;
    double filVeltrack = 0;
    std::string filType = "lowpass";
    double ampKeytrack = 0;
    std::int64_t xfInLoKey = 0;
    std::int64_t xfInHiKey = 0;
    std::int64_t xfOutLoKey = 0;
    std::int64_t xfOutHiKey = 0;
    std::int64_t xfInLoVel = 0;
    std::int64_t xfInHiVel = 0;
    std::int64_t xfOutLoVel = 0;
    std::int64_t xfOutHiVel = 0;
    bool xfKeyGain = false;
    bool xfVelGain = false;
    bool reverso = false;
    std::int64_t loopTipo = 0;
    double loopXf = 0;
    std::int64_t condCc = -1;
    std::int64_t condLo = 0;
    std::int64_t condHi = 127;
    std::int64_t condIni = 0;
    std::int64_t ccVol = -1;
    std::int64_t ccVolIni = 0;
    std::int64_t ccAmp = -1;
    std::int64_t ccAmpIni = 0;
    double ccVolDb = 0;
    double ccAmpPct = 100;
    double pitchLfoFreq = 0;
    double pitchLfoDepth = 0;
    double pitchLfoDelay = 0;
    double ampLfoFreq = 0;
    double ampLfoDepth = 0;
    double ampLfoDelay = 0;
    double filLfoFreq = 0;
    double filLfoDepth = 0;
    double filLfoDelay = 0;
    double pegDepth = 0;
    double pegAttack = 0;
    double pegDecay = 0;
    double pegSustain = 100;
    double pegRelease = 0;
    double fegDepth = 0;
    double fegAttack = 0;
    double fegDecay = 0;
    double fegSustain = 100;
    double fegRelease = 0;
    double filKeytrack = 0;
    std::int64_t filKeycenter = 60;
    std::int64_t ccFil = -1;
    std::int64_t ccFilIni = 0;
    double ccFilCents = 0;
    std::int64_t xfCc = -1;
    std::int64_t xfCcInLo = 0;
    std::int64_t xfCcInHi = 0;
    std::int64_t xfCcOutLo = 0;
    std::int64_t xfCcOutHi = 0;
    std::int64_t onCC = -1;
    std::int64_t onCCLo = 0;
    std::int64_t onCCHi = 127;
    bool noise = false;
    std::int64_t pedalLo = -1;
    std::int64_t pedalHi = 127;
    std::string label;
    std::string rotuloGrupo;  // never stored
    bool detectar = false;

    // Fixed key order; optional families only when they do something.
    Json toJson() const;
    // Absent or null keys keep their defaults. A number or text field holding
    // a value of another JSON type throws ErroFormato. A velocity curve of
    // fewer than 128 points is refused (no curve); a longer one keeps 128.
    static Regiao fromJson(const Json &j);
    // Independent copy through the stored form (rotuloGrupo is not kept).
    Regiao copia() const;

    bool operator==(const Regiao &) const = default;
};

// What an instrument holds, as counts. It is stored with an imported
// instrument and worded when it is shown, so the line reads in the player's
// language of the day, not in the one of the import.
struct Resumo {
    enum class Tipo {
        timbres,      // a SoundFont's presets
        zonas,        // the regions of an SFZ or DecentSampler file
        porNome,      // loose files mapped by their names: notes and layers
        sampleUnico,  // one file over the whole keyboard
        kit,          // files without notes, one key each from C2
    };
    Tipo tipo = Tipo::zonas;
    std::int64_t quantos = 0;  // presets, zones, notes or keys
    std::int64_t camadas = 0;  // the velocity layers of porNome

    Json toJson() const;
    // None for anything but a stored summary (an older import stored its sentence).
    static std::optional<Resumo> fromJson(const Json &j);
    bool operator==(const Resumo &) const = default;
};

struct ResultadoParse {
    std::vector<Regiao> regioes;
    std::string formato;
    std::string nome;
    Resumo resumo;
    // What the reader found but could not honour, one text each.
    std::vector<std::string> avisos;
};

}  // namespace formatos

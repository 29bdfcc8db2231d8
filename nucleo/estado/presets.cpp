/*
 * Writes a program to JSON and reads it back, builds the MIDI messages it sends, makes the sixteen
 * factory programs and names positions for display. Reading refuses a program without a text id, a
 * text nome or a params object by throwing. The remaining fields are lenient: a reference of the
 * wrong type is replaced by its default and reported through completo. That flag is only ever
 * lowered to false, so the caller has to set it to true first, or pass null when it does not
 * matter.
 */
#include "nucleo/estado/presets.h"

#include "nucleo/base/idioma.h"
#include "nucleo/midi/protocolo_midi.h"

#include <algorithm>
#include <stdexcept>

namespace nucleo {

namespace {

// A missing key and a value of another type end in the same error, which names the key.
std::string textoObrigatorio(const Json &j, const char *chave) {
    const auto it = j.find(chave);
    if (it == j.end() || !it->is_string()) throw std::invalid_argument(idioma::t("{0}: não é texto", {chave}));
    return it->get<std::string>();
}

}  // namespace

// Optional parts are left out when empty, and fromJson reads their absence as empty again. fabrica
// is not written, so the text alone does not tell a factory program from another.
Json Preset::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nome"] = nome;
    // Created even when there are no settings, because fromJson refuses a program without a params
    // object.
    j["params"] = Json::object();
    for (const auto &[k, v] : params) j["params"][k] = v;
    // Written even when empty: without the key, fromJson would put the default instrument in the
    // slot instead of leaving it empty. The same holds for sample.
    j["piano"] = piano;
    j["sample"] = sample;
    j["camadaA"] = camadaA;
    j["camadaB"] = camadaB;
    if (!orgao.empty()) j["orgao"] = orgao;
    if (!notas.empty()) j["notas"] = notas;
    if (!midiOut.empty()) {
        Json lista = Json::array();
        for (const auto &m : midiOut) {
            Json o = Json::object();
            for (const auto &[k, v] : m) o[k] = v;
            lista.push_back(std::move(o));
        }
        j["midiOut"] = std::move(lista);
    }
    return j;
}

// completo may be null. It turns false when something was replaced or dropped, which tells the
// caller that writing this program back would lose part of the original text.
Preset Preset::fromJson(const Json &j, bool *completo) {
    if (!j.is_object()) throw std::invalid_argument(idioma::t("{0}: não é um objeto", {"programa"}));
    Preset p;
    p.id = textoObrigatorio(j, "id");
    p.nome = textoObrigatorio(j, "nome");
    const auto params = j.find("params");
    if (params == j.end() || !params->is_object())
        throw std::invalid_argument(idioma::t("{0}: não é um objeto", {"params"}));
    for (const auto &[k, v] : params->items()) p.params[k] = numeroOuErro(v, "params");
    // Runs on the finished map, since whether the lid is set depends on both the old tone key and
    // the lid key, in whatever order they were read.
    presets::migrarTampa(p.params);
    p.piano = presets::textoOpcional(j, "piano", "f:sal4", completo);
    p.sample = presets::textoOpcional(j, "sample", "f:strings", completo);
    p.camadaA = presets::textoOpcional(j, "camadaA", "", completo);
    p.camadaB = presets::textoOpcional(j, "camadaB", "", completo);
    p.orgao = presets::textoOpcional(j, "orgao", "", completo);
    p.notas = presets::textoOpcional(j, "notas", "", completo);
    // A missing midiOut is an ordinary program without messages, so completo is left alone.
    if (const auto m = j.find("midiOut"); m != j.end()) p.midiOut = presets::midiOutDeJson(*m, completo);
    return p;
}

// Each entry gives up to three messages in a fixed order: bank MSB, bank LSB, program. A MIDI
// receiver applies a bank choice at the next program change, so the program has to come last. With
// ch 2, msb 0 and pc 5 the result is a control change and then a program change, both on channel
// index 1.
std::vector<std::vector<std::uint8_t>> Preset::bytesMidiOut() const {
    std::vector<std::vector<std::uint8_t>> bytes;
    using namespace protocolo_midi;
    // Data is limited rather than refused: a pc of 200 goes out as kValorMaximo, so it cannot
    // spill into the bits that mark a status byte.
    const auto byte = [](int v, int max) { return static_cast<std::uint8_t>(std::clamp(v, 0, max)); };
    for (const auto &m : midiOut) {
        // -1 stands for a field that is not there; a stored negative value is treated the same way
        // and sends nothing, while 0 is a real value and is sent.
        const auto campo = [&](const char *k) {
            const auto it = m.find(k);
            return it == m.end() ? -1 : it->second;
        };
        const auto chIt = m.find("ch");
        // Channels are stored from 1 and sent from 0. A missing ch gives the first channel, and so
        // does a stored 0, because its -1 is limited to 0.
        const std::uint8_t c = byte(chIt == m.end() ? 0 : chIt->second - 1, kCanais - 1);
        if (const int msb = campo("msb"); msb >= 0)
            bytes.push_back({std::uint8_t(kControle + c), kCcBancoMsb, byte(msb, kValorMaximo)});
        if (const int lsb = campo("lsb"); lsb >= 0)
            bytes.push_back({std::uint8_t(kControle + c), kCcBancoLsb, byte(lsb, kValorMaximo)});
        if (const int pc = campo("pc"); pc >= 0) bytes.push_back({std::uint8_t(kPrograma + c), byte(pc, kValorMaximo)});
    }
    return bytes;
}

namespace presets {

// Brings a program's lid settings to the present keys, in place, and returns the same map. A
// piano.tone of -1 becomes piano.lid 1; a tone of 0 or 1 just disappears and sets no lid.
MapaParams &migrarTampa(MapaParams &params) {
    if (const auto tom = params.find("piano.tone"); tom != params.end()) {
        // Copied before the erase, which ends the life of the entry tom points to.
        const double valor = tom->second;
        params.erase("piano.tone");
        // A lid the program already has wins over the one derived from the old tone.
        if (valor < -0.5 && !params.contains("piano.lid")) params["piano.lid"] = 1;
    }
    // Cut-offs are dropped whatever their value, so a program that was read does not bring its
    // own; erasing an absent key does nothing.
    for (const char *k : {"piano.lidcut", "piano.lidcut0", "piano.lidcut1", "piano.lidcut2"}) params.erase(k);
    return params;
}

// Absent and wrong are kept apart: a missing key gives the default silently, while a value that is
// not text gives the same default and lowers completo.
std::string textoOpcional(const Json &j, const char *chave, const char *padrao, bool *completo) {
    const auto it = j.find(chave);
    if (it == j.end()) return padrao;
    if (it->is_string()) return it->get<std::string>();
    if (completo) *completo = false;
    return padrao;
}

// Drops what cannot be a message and keeps the others: a list of object, number, object gives two
// messages and lowers completo. Something other than a list gives no messages at all.
std::vector<MensagemMidi> midiOutDeJson(const Json &lista, bool *completo) {
    std::vector<MensagemMidi> mensagens;
    const auto incompleto = [&] {
        if (completo) *completo = false;
    };
    if (!lista.is_array()) {
        incompleto();
        return mensagens;
    }
    for (const auto &item : lista) {
        if (!item.is_object()) {
            incompleto();
            continue;
        }
        MensagemMidi m;
        for (const auto &[k, v] : item.items()) m[k] = inteiroOuErro(v, "midiOut");
        mensagens.push_back(std::move(m));
    }
    return mensagens;
}

// A program here stores just the settings it names, plus the three switches of base where that is
// used. Instruments are references set on the entry after it is added; a program that sets none
// keeps those a new Preset starts with.
std::vector<Preset> presetsDeFabrica() {
    // Names the other three layers as off, then writes extra over them, so a key in both takes the
    // value from extra.
    const auto base = [](MapaParams extra) {
        MapaParams p{{"organ.on", 0}, {"synth.on", 0}, {"sample.on", 0}};
        for (auto &[k, v] : extra) p[k] = v;
        return p;
    };
    const auto programa = [](const char *id, const char *nome, MapaParams params) {
        Preset p;
        p.id = id;
        p.nome = nome;
        p.params = std::move(params);
        p.fabrica = true;
        return p;
    };

    std::vector<Preset> lista;
    lista.push_back(programa("f01", "GRAND IMPERIAL", base({{"piano.reson", 45}})));
    // Built without base, so the organ and synth switches are not stored in it, unlike in the
    // program before.
    lista.push_back(programa(
        "f02", "GRAND + STRINGS",
        {{"sample.on", 1}, {"sample.level", 5.5}, {"sample.release", 900}, {"rev.mix", 28}, {"piano.reson", 35}}));
    lista.push_back(programa("f03", "REED EP TREM",
                             base({{"piano.release", 180},
                                   {"piano.noise", -60},
                                   {"fx1.on", 1},
                                   {"fx1.type", 0},
                                   {"fx1.rate", 4.6},
                                   {"fx1.amount", 55},
                                   {"amp.on", 1},
                                   {"amp.drive", 6},
                                   {"amp.bass", 2},
                                   {"amp.mid", 1.5},
                                   {"amp.treble", 1},
                                   {"rev.type", 1},
                                   {"rev.decay", 1},
                                   {"rev.mix", 14}})));
    // back() is the program just added, so this has to stay between its push_back and the next
    // one.
    lista.back().piano = "f:wurli";
    lista.push_back(programa("f04", "ELECTRIC GRAND",
                             base({{"piano.release", 350},
                                   {"fx1.on", 1},
                                   {"fx1.type", 2},
                                   {"fx1.rate", 0.35},
                                   {"fx1.amount", 45},
                                   {"rev.mix", 24}})));
    lista.back().piano = "f:cp80";
    lista.push_back(programa("f05", "VINTAGE EP + ANALOG PAD",
                             {{"piano.release", 200},
                              {"synth.on", 1},
                              {"synth.level", 5},
                              {"synth.wave", 0},
                              {"synth.detune", 16},
                              {"synth.shape", 0},
                              {"synth.cutoff", 900},
                              {"synth.res", 1.5},
                              {"synth.fenv", 20},
                              {"synth.a", 600},
                              {"synth.d", 1500},
                              {"synth.s", 80},
                              {"synth.r", 1500},
                              {"synth.velsens", 30},
                              {"synth.glide", 0},
                              {"rev.mix", 30},
                              {"rev.chorale", 1}}));
    lista.back().piano = "f:pianet";
    // organ.db8 is named as 0 because the table's default for it is 4. Drawbars 3 to 7 are not
    // named; their default is 0 already.
    lista.push_back(programa("f06", "B3 JAZZ",
                             {{"piano.on", 0},
                              {"organ.on", 1},
                              {"organ.db0", 8},
                              {"organ.db1", 8},
                              {"organ.db2", 8},
                              {"organ.db8", 0},
                              {"organ.perc", 1},
                              {"organ.perc3", 1},
                              {"organ.rotary", 1},
                              {"organ.drive", 2.5},
                              {"rev.type", 1},
                              {"rev.decay", 1},
                              {"rev.mix", 15}}));
    MapaParams rock{{"piano.on", 0}, {"organ.on", 1}};
    // Builds the same keys as the table's drawbar loop, and sets them all to their maximum of 8.
    for (int i = 0; i < 9; ++i) rock["organ.db" + std::to_string(i)] = 8;
    // Spelling out the first pair gives the list its element type, so the others can be plain
    // braces. Its 0.0 makes that type a double; with a plain 0 the fractional literals after it
    // would not compile.
    for (auto [k, v] : {std::pair{"organ.perc", 0.0},
                        {"organ.rotary", 2.0},
                        {"organ.drive", 8.0},
                        {"amp.on", 1.0},
                        {"amp.drive", 9.0},
                        {"rev.mix", 16.0}})
        rock[k] = v;
    lista.push_back(programa("f07", "B3 FULL ROCK", std::move(rock)));
    // The two layers do not share a zone: the sample keeps zlo alone, and the piano gives up zlo
    // while its zmid and zhi, not named here, are 1 by default in the table.
    lista.push_back(programa("f08", "SPLIT BASS / PIANO",
                             {{"sample.on", 1},
                              {"sample.level", 8},
                              {"sample.zlo", 1},
                              {"sample.zmid", 0},
                              {"sample.zhi", 0},
                              {"sample.release", 220},
                              {"sample.fx", 0},
                              {"piano.zlo", 0},
                              {"split.1", 48},
                              {"rev.mix", 18}}));
    lista.back().sample = "f:gm#0:32";
    lista.push_back(programa("f09", "SYNTH LEAD",
                             {{"piano.on", 0},
                              {"synth.on", 1},
                              {"synth.level", 7},
                              {"synth.wave", 0},
                              {"synth.detune", 12},
                              {"synth.shape", 30},
                              {"synth.glide", 80},
                              {"synth.cutoff", 2400},
                              {"synth.res", 5},
                              {"synth.fenv", 45},
                              {"synth.a", 4},
                              {"synth.d", 400},
                              {"synth.s", 75},
                              {"synth.r", 300},
                              {"fx2.on", 1},
                              {"fx2.time", 3},
                              {"fx2.mix", 24},
                              {"rev.mix", 20}}));
    lista.push_back(programa("f10", "PIANO + WARM PAD",
                             {{"synth.on", 1},
                              {"synth.level", 4.5},
                              {"synth.wave", 3},
                              {"synth.shape", 8},
                              {"synth.detune", 18},
                              {"synth.cutoff", 1100},
                              {"synth.res", 1},
                              {"synth.fenv", 15},
                              {"synth.a", 800},
                              {"synth.d", 2000},
                              {"synth.s", 85},
                              {"synth.r", 2000},
                              {"synth.velsens", 20},
                              {"synth.glide", 0},
                              {"rev.mix", 30},
                              {"rev.chorale", 1}}));
    // synth.drive is named as 0 because the table's default is 3. fx2.time is not named; its
    // default is 3.
    lista.push_back(programa("f11", "FM BELLS",
                             {{"piano.on", 0},
                              {"synth.on", 1},
                              {"synth.level", 7},
                              {"synth.wave", 2},
                              {"synth.shape", 45},
                              {"synth.detune", 4},
                              {"synth.glide", 0},
                              {"synth.cutoff", 9000},
                              {"synth.res", 1},
                              {"synth.fenv", 10},
                              {"synth.a", 2},
                              {"synth.d", 900},
                              {"synth.s", 0},
                              {"synth.r", 1200},
                              {"synth.drive", 0},
                              {"fx2.on", 1},
                              {"fx2.mix", 22},
                              {"rev.mix", 35}}));
    // The release is in milliseconds like the table's row, so 1200 means 1.2 s in the engine. No
    // sample reference is set here, so the program keeps the one a new Preset has.
    lista.push_back(programa("f12", "STRINGS CATHEDRAL",
                             {{"piano.on", 0},
                              {"sample.on", 1},
                              {"sample.level", 8},
                              {"sample.release", 1200},
                              {"rev.type", 3},
                              {"rev.decay", 6},
                              {"rev.mix", 40},
                              {"rev.chorale", 1}}));
    lista.push_back(programa("f13", "TINE EP + STRINGS",
                             {{"sample.on", 1},
                              {"sample.level", 5},
                              {"sample.release", 800},
                              {"piano.release", 300},
                              {"fx1.on", 1},
                              {"fx1.type", 1},
                              {"fx1.rate", 1.1},
                              {"fx1.amount", 60},
                              {"rev.mix", 24}}));
    lista.back().piano = "f:gm#0:4";
    lista.back().sample = "f:gm#0:48";
    // The same zone division as in f08. split.1 is not named, but its default in the table is the
    // 48 that f08 writes out.
    lista.push_back(programa("f14", "VIBES / BASS SPLIT",
                             {{"sample.on", 1},
                              {"sample.level", 8},
                              {"sample.zlo", 1},
                              {"sample.zmid", 0},
                              {"sample.zhi", 0},
                              {"sample.release", 220},
                              {"piano.zlo", 0},
                              {"piano.release", 1500},
                              {"fx1.on", 1},
                              {"fx1.type", 0},
                              {"fx1.rate", 5.2},
                              {"fx1.amount", 35},
                              {"rev.mix", 26}}));
    lista.back().piano = "f:gm#0:11";
    lista.back().sample = "f:gm#0:32";
    // synth.osc is 0 and both layer switches are 1, so the two references set just below belong
    // with these settings: change one side and the other has to follow.
    lista.push_back(programa("f15", "GRAND + STRINGS & CHOIR",
                             {{"synth.on", 1},
                              {"synth.level", 6.5},
                              {"synth.osc", 0},
                              {"synth.la.on", 1},
                              {"synth.lb.on", 1},
                              {"synth.lb.vol", -4},
                              {"synth.r", 900},
                              {"rev.mix", 30},
                              {"rev.type", 2}}));
    lista.back().camadaA = "f:gm#0:48";
    lista.back().camadaB = "f:gm#0:52";
    // Turns on layer A alone, so camadaA is the one reference set. synth.osc is not named, unlike
    // in f15, and is 1 by default.
    lista.push_back(programa("f16", "BRASS + SAW LEAD",
                             {{"piano.on", 0},
                              {"synth.on", 1},
                              {"synth.level", 7},
                              {"synth.wave", 0},
                              {"synth.detune", 10},
                              {"synth.cutoff", 2600},
                              {"synth.res", 2},
                              {"synth.fenv", 30},
                              {"synth.a", 8},
                              {"synth.r", 250},
                              {"synth.la.on", 1},
                              {"synth.la.vol", -2},
                              {"rev.mix", 20}}));
    lista.back().camadaA = "f:gm#0:61";
    return lista;
}

// Positions count from 0 and go in banks of eight: 0 is "PRESET A:01" and 11 is "PRESET B:04". The
// bank stops at Z so the letter stays in the alphabet, and from there the number keeps growing:
// 210 has bank 25, 210 - 200 + 1 = 11, and reads "Z:11". Positions therefore still get different
// labels.
std::string rotuloPosicao(bool setlist, std::size_t p) {
    const std::size_t banco = std::min<std::size_t>(p / 8, 25);
    const std::size_t numero = p - banco * 8 + 1;
    std::string n = std::to_string(numero);
    if (n.size() < 2) n.insert(0, "0");
    return std::string(setlist ? "SET " : "PRESET ") + static_cast<char>('A' + banco) + ":" + n;
}

}  // namespace presets

}  // namespace nucleo

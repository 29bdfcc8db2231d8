#pragma once

// The program record (a stored sound), its JSON form and the factory programs.

#include "nucleo/base/json.h"
#include "nucleo/base/mapa_ordenado.h"
#include "nucleo/estado/partes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nucleo {

// Parameter key -> value, in insertion order.
using MapaParams = MapaOrdenado<double>;
// One MIDI OUT message: "ch" (1..16), "msb", "lsb", "pc" (-1 or absent = not sent).
using MensagemMidi = MapaOrdenado<int>;

struct Preset {
    std::string id;
    std::string nome;
    MapaParams params;
    std::string piano = "f:sal4";
    std::string sample = "f:strings";
    std::string camadaA;
    std::string camadaB;
    std::string orgao;
    bool fabrica = false;
    std::string notas;
    std::vector<MensagemMidi> midiOut;

    bool operator==(const Preset &) const = default;

    // Keys in a fixed order; "orgao", "notas" and "midiOut" only when not empty.
    Json toJson() const;
    // A user program; throws when "id" or "nome" is not text, "params" is not
    // an object or a value that must be a number is not. Any other field of
    // the wrong type takes its default, and *completo (when given) turns false.
    static Preset fromJson(const Json &j, bool *completo = nullptr);

    // The five slot references: piano, sample, layer A, layer B, organ.
    RefsDosSlots refs() const { return {piano, sample, camadaA, camadaB, orgao}; }

    // Bank select and program change bytes of every MIDI OUT message, clamped.
    std::vector<std::vector<std::uint8_t>> bytesMidiOut() const;
};

namespace presets {

// Drops the lid cut-offs (kept with the piano instrument instead) and turns
// the old "piano.tone" into "piano.lid". Returns the same map.
MapaParams &migrarTampa(MapaParams &params);

// The sixteen factory programs f01..f16, built anew.
std::vector<Preset> presetsDeFabrica();

// MIDI OUT messages from stored JSON (each element an object of numbers):
// a value that is not a number throws; a list that is not one, or an element
// that is not an object, is left out and *completo (when given) turns false.
std::vector<MensagemMidi> midiOutDeJson(const Json &lista, bool *completo = nullptr);

// The text under chave, or padrao when it is absent or not a text (then
// *completo, when given, turns false).
std::string textoOpcional(const Json &j, const char *chave, const char *padrao, bool *completo = nullptr);

// "SET A:01" / "PRESET B:02": banks of eight from position p. Positions past
// bank Z stay in bank Z and keep counting ("Z:09", "Z:10", ...).
std::string rotuloPosicao(bool setlist, std::size_t p);

}  // namespace presets

}  // namespace nucleo

#pragma once

// The app's names for what the engine plays: the five instrument slots and
// the note layers. Each is numbered as the engine numbers its parts and
// layers, so a slot or a layer goes to the engine as it stands.

#include <orvalis_engine.h>

#include <array>
#include <string>

namespace nucleo {

// An instrument slot; it plays in the engine part of the same number.
enum Slot : int {
    slotPiano = SE_PART_PIANO,
    slotSample = SE_PART_SAMPLE,
    slotSynthA = SE_PART_SYNTH_A,  // the synth's sample layers
    slotSynthB = SE_PART_SYNTH_B,
    slotOrgao = SE_PART_ORGAN,  // the organ's samples
};
inline constexpr int kSlots = 5;
// An instrument reference per slot, by Slot.
using RefsDosSlots = std::array<std::string, kSlots>;
// What the screens and the diagnostics call each slot, by Slot.
inline constexpr std::array<const char *, kSlots> rotulosDosSlots{"PIANO", "SAMPLE", "SYNTH · CAMADA A",
                                                                  "SYNTH · CAMADA B", "ORGAN"};

// A note layer: piano, organ, synth and sample each have a channel strip and
// a voice count; the pad plays on its own layer.
enum Camada : int {
    camadaPiano = SE_LAYER_PIANO,
    camadaOrgao = SE_LAYER_ORGAN,
    camadaSynth = SE_LAYER_SYNTH,
    camadaSample = SE_LAYER_SAMPLE,
    camadaPad = SE_LAYER_PAD,
};
inline constexpr int kCamadasComCanal = SE_STRIPS;

}  // namespace nucleo

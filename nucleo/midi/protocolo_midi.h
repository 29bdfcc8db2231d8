#pragma once

// The MIDI protocol's own numbers, named once for whatever reads or writes
// MIDI bytes: the kinds of channel message, the controllers the app reads or
// sends, and the ranges of a data byte, a channel and the pitch wheel.

#include <cstdint>

namespace nucleo::protocolo_midi {

// Channel messages: the kind in the status byte's high half, the channel 0..15 in the low.
inline constexpr std::uint8_t kNotaDesligada = 0x80;
inline constexpr std::uint8_t kNotaLigada = 0x90;
inline constexpr std::uint8_t kControle = 0xB0;
inline constexpr std::uint8_t kPrograma = 0xC0;
inline constexpr std::uint8_t kRodaDeAfinacao = 0xE0;
inline constexpr std::uint8_t kTipo = 0xF0;    // the mask of the kind
inline constexpr std::uint8_t kCanal = 0x0F;   // the mask of the channel
inline constexpr std::uint8_t kStatus = 0x80;  // the bit that marks a status byte
// System real-time messages: one byte from here up, between any others.
inline constexpr std::uint8_t kTempoReal = 0xF8;
inline constexpr std::uint8_t kRelogio = 0xF8;  // the clock's tick
inline constexpr int kTicksPorSemiminima = 24;

inline constexpr int kCanais = 16;
inline constexpr int kValores = 128;        // of a data byte; the low byte of a 14-bit value counts this many
inline constexpr int kValorMaximo = 127;    // of a data byte: note, velocity, controller value, program
inline constexpr int kCentroDaRoda = 8192;  // the pitch wheel at rest, of 0..16383

// Controllers.
inline constexpr int kCcBancoMsb = 0;
inline constexpr int kCcModulacao = 1;
inline constexpr int kCcVolume = 7;
inline constexpr int kCcBancoLsb = 32;
inline constexpr int kCcSustain = 64;
inline constexpr int kCcSostenuto = 66;
inline constexpr int kCcSurdina = 67;        // the soft pedal
inline constexpr int kCcSomDesligado = 120;  // the first channel-mode message; all sound off
inline constexpr int kLigadoDesde = 64;      // a switch controller (a pedal, a button) is on from this value
inline constexpr int kCcNotasDesligadas = 123;

}  // namespace nucleo::protocolo_midi

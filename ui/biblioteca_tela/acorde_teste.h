#pragma once
// The library page's test chord: five notes through the MIDI note path on
// MIDI channel 16, struck one after another and let go one after another.
// Its timers belong to the application, not to a page: they run out when the
// page is left, and chords struck in a row overlap.
namespace nucleo {
class Estado;
class Relogio;
}  // namespace nucleo

namespace biblioteca_tela {

inline constexpr int canalAcorde = 15;  // channel index: MIDI channel 16
inline constexpr int velocidadeAcorde = 96;
inline constexpr int notasAcorde[] = {48, 60, 64, 67, 72};
inline constexpr int entradaMs = 140;  // between the notes' starts
inline constexpr int soltaMs = 1500;   // the first note's end
inline constexpr int entreSoltasMs = 60;

void tocarAcorde(nucleo::Estado &estado, nucleo::Relogio &relogio);

}  // namespace biblioteca_tela

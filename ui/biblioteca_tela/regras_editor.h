#pragma once
// The instrument editor's rules over an instrument's edits (the map with
// "inst" and "regs"), apart from any widget: what a step, a reset and a
// restore write, and how each value reads. A stored value of the wrong type
// or not finite counts as absent; no rule stores a value outside its range,
// nor NaN.
#include <QString>
#include <optional>
#include <string>

#include "nucleo/base/json.h"

namespace biblioteca_tela::editor {

struct Faixa {
    double minimo, maximo, passo;
};

// Instrument-wide, in dB, cents, semitones and pan units.
inline constexpr Faixa volume{-40, 24, 0.5}, afinacao{-100, 100, 1}, transposicao{-36, 36, 1}, pan{-100, 100, 5};
inline constexpr Faixa dinamica{0, 200, 10};
// Per zone: absolute values of the zone.
inline constexpr Faixa volumeZona{-60, 40, 1}, afinacaoZona{-200, 200, 1}, panZona{-100, 100, 10};

// A number of a map, none when absent, of another type or not finite.
std::optional<double> numero(const nucleo::Json &mapa, const std::string &chave);

// An instrument-wide value moved by sentido (-1 or +1) steps; 0 removes the key.
void passoInst(nucleo::Json &edicoes, const std::string &chave, const Faixa &f, int sentido);
void restaurarInst(nucleo::Json &edicoes, const std::string &chave);
// Dynamics: from the value, or from 110 down or 90 up when there is none.
void passoDinamica(nucleo::Json &edicoes, std::optional<double> atual, int sentido);
// A zone's value moved from its current value; kept only while it differs
// from the zone's own (as loaded).
void passoZona(nucleo::Json &edicoes, std::size_t zona, const std::string &chave, const Faixa &f, int sentido,
               double atual, double proprio);
void restaurarZona(nucleo::Json &edicoes, std::size_t zona, const std::string &chave);
// Back to the instrument as made: only a stored auto-loop choice stays.
void restaurarTudo(nucleo::Json &edicoes);
bool temEdicoes(const nucleo::Json &edicoes);
bool zonaEditada(const nucleo::Json &edicoes, std::size_t zona);

// "+1.5 dB", "-3 ct", "+12 st", "C" / "L20" / "R5", "ORIG" / "100%".
QString textoDb(double v);
QString textoCt(double v);
QString textoSt(double v);
QString textoPan(double v);
QString textoDinamica(std::optional<double> v);

// What a zone row calls its sample: the file's name; a SoundFont's samples
// are numbered ("sf:47") and go by the name the file gives them.
std::string nomeDaAmostra(const std::string &sample, const std::string &rotulo);

}  // namespace biblioteca_tela::editor

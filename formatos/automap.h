#pragma once

// Loose audio files made into an instrument by their names: a note name or
// MIDI number gives the key, a layer number or dynamic mark the velocity
// layer, "rr" the round-robin position and "release"/"rel" a release sample.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regiao.h"

namespace formatos::automap {

// Round-robin positions read from names are held to 1..kMaxRr.
inline constexpr std::int64_t kMaxRr = 64;
// A kit without notes gives one key each to this many files from C2 up.
inline constexpr std::size_t kTeclasKit = 92;

struct NomeAnalisado {
    std::optional<int> nota;
    std::optional<int> camada;  // orders layers only
    std::int64_t rr = 1;
    bool release = false;
    std::string caminho;
};

// One loose file: its key in the caller's store and the root note its audio
// data stores, used when the name gives no note.
struct ArquivoSolto {
    std::string caminho;
    std::optional<int> raiz;
};

NomeAnalisado analisarNome(std::string_view caminho);

// Regions keyed by each file's caminho; never fails.
ResultadoParse mapearAutomatico(const std::vector<ArquivoSolto> &arquivos);

// The matchers behind analisarNome, over a file name without extension,
// open to tests. Matches are found left to right without overlapping.

// The last note name standing apart from other letters ("Harp_E2_E3": E3)
// as a MIDI note (C4 = 60).
std::optional<int> notaDoNome(std::string_view nome);
// The first run of two or three digits not next to another digit.
std::optional<int> numeroMidi(std::string_view nome);
// The first "v", "vl" or "vel" and one to three digits after a separator.
std::optional<int> numeroCamada(std::string_view nome);
// The first dynamic mark between separators: ppp 1, pp 2, p 3, mp 4, mf 5,
// f 6, ff 7, fff 8.
std::optional<int> dinamica(std::string_view nome);
// The digits after the first "rr" followed by digits, saturated.
std::optional<std::int64_t> numeroRr(std::string_view nome);
// Whether "release" or "rel" stands between separators.
bool marcaRelease(std::string_view nome);

}  // namespace formatos::automap

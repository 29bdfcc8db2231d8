// One MIDI note's path through the core: a note on and its note off, as raw
// bytes into the MIDI interpreter, routed over the note layers to an engine
// whose note functions do nothing, so only the core's own work is timed.
// Four layers on (every zone plays them all), and one layer of the four, as
// on a split keyboard.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nativo/motor_ffi.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/protocolo_midi.h"

namespace {

namespace pm = nucleo::protocolo_midi;

void nada(std::int32_t, std::int32_t, std::int32_t) {}
void nadaOff(std::int32_t, std::int32_t) {}

void tocar(benchmark::State &state, bool quatroCamadas) {
    nativo::Funcoes tabela;
    tabela.se_note_on = &nada;
    tabela.se_note_off = &nadaOff;
    nativo::usarTabela(&tabela);
    {
        nucleo::Estado estado;
        for (const char *camada : {"organ.on", "synth.on", "sample.on"})
            estado.set(camada, quatroCamadas ? 1 : 0, false);
        estado.porta().ligar();
        const std::vector<std::uint8_t> on{pm::kNotaLigada, 60, 100}, off{pm::kNotaDesligada, 60, 0};
        for (auto _ : state) {
            estado.midi().mensagem(on);
            estado.midi().mensagem(off);
        }
    }
    nativo::usarTabela(nullptr);
}

void BM_NotaNasQuatroCamadas(benchmark::State &state) { tocar(state, true); }
void BM_NotaNumaCamada(benchmark::State &state) { tocar(state, false); }
BENCHMARK(BM_NotaNasQuatroCamadas);
BENCHMARK(BM_NotaNumaCamada);

}  // namespace

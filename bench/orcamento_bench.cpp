// What one small file can make the program hold. Two imports into a fresh
// library, each followed by a load of what it made on the real engine, as the
// library page puts a new instrument into the sample slot:
// - a 40 KB zip of three 35 KB FLACs of silence, each declaring 2^27 stereo
//   frames (537 MB as the engine's 16-bit samples);
// - a real 1 GB WAV (16-bit stereo, 250 million frames).
// pico_MiB: the resident peak of the case above what was resident before it.
// Goals: the zip refused or bounded, pico_MiB under 400; the WAV refused
// before it is decoded (instrumentos 0, and nothing near a gigabyte resident).
// bench/orcamento_bench.sh runs each case in a process of its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio_riff.h"
#include "esperar.h"
#include "nativo/motor_ffi.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/importacao/importador.h"
#include "pico.h"
#include "zip_teste.h"

namespace {

namespace fs = std::filesystem;
using namespace nucleo;

const fs::path &raiz() {
    static const fs::path r = fs::temp_directory_path() / ("orvalis_orcamento_bench_" + std::to_string(::getpid()));
    return r;
}

// Three FLACs of silence in a zip.
fs::path zipDeFlacs() {
    const apoio::Bytes flac = apoio::flacDeSilencio(std::uint64_t(1) << 27);
    std::vector<apoio::EntradaZip> entradas;
    for (const char *nota : {"C4", "E4", "G4"})
        entradas.push_back({std::string("Silencio/Silencio_") + nota + ".flac", flac});
    const fs::path zip = raiz() / "Silencio.zip";
    apoio::gravarZip(zip, entradas);
    return zip;
}

// A WAV of 16-bit stereo at 44.1 kHz whose data takes bytes, a quiet sine
// written a piece at a time.
fs::path wavGrande(std::uint32_t bytes) {
    const fs::path p = raiz() / "Grande.wav";
    std::ofstream f(p, std::ios::binary);
    apoio::Bytes cabecalho;
    apoio::poeTexto(cabecalho, "RIFF");
    apoio::poeLe32(cabecalho, 36 + bytes);
    apoio::poeTexto(cabecalho, "WAVEfmt ");
    for (std::uint32_t v : {16u, 0x00020001u, 44100u, 44100u * 4, 0x00100004u}) apoio::poeLe32(cabecalho, v);
    apoio::poeTexto(cabecalho, "data");
    apoio::poeLe32(cabecalho, bytes);
    f.write(reinterpret_cast<const char *>(cabecalho.data()), std::streamsize(cabecalho.size()));
    std::vector<std::int16_t> pedaco(44100 * 2);
    for (std::size_t i = 0; i < pedaco.size(); ++i)
        pedaco[i] = std::int16_t(3000 * std::sin(2 * M_PI * 441.0 * double(i / 2) / 44100));
    for (std::uint64_t feito = 0; feito < bytes;) {
        const std::uint64_t n = std::min<std::uint64_t>(pedaco.size() * 2, bytes - feito);
        f.write(reinterpret_cast<const char *>(pedaco.data()), std::streamsize(n));
        feito += n;
    }
    return p;
}

// Imports the file into a fresh library and loads the first instrument it made.
void importarECarregar(benchmark::State &state, const fs::path &arquivo) {
    Biblioteca &b = Biblioteca::i();
    b.orcamentoRam = 2e9;  // as start-up sets it
    const long antes = zerarPico();
    std::size_t instrumentos = 0, amostras = 0;
    for (auto _ : state) {
        const fs::path lib = raiz() / "lib";
        fs::remove_all(lib);
        fs::create_directories(lib);
        b.pasta = lib;
        const auto fontes = esperar(importador::coletarArquivos({arquivo}));
        const importador::ResultadoImport r = esperar(importador::importar(std::move(*fontes), {}));
        instrumentos = r.instrumentos.size();
        for (const auto &a : r.avisos) state.SetLabel(a.substr(0, 120));
        if (!r.instrumentos.empty()) {
            try {
                amostras = esperar(b.carregar("u:" + r.instrumentos[0]["id"].get<std::string>()))->amostras.size();
            } catch (const std::exception &e) {
                state.SetLabel(std::string("carga: ") + e.what());
            }
        }
        for (auto &[k, i] : std::map(b.carregados)) b.esquecer(k);
        b.coletar();
    }
    state.counters["pico_MiB"] = double(kib("VmHWM") - antes) / 1024;
    state.counters["instrumentos"] = double(instrumentos);
    state.counters["amostras"] = double(amostras);
}

void BM_ZipDeTresFlacs(benchmark::State &state) {
    const fs::path zip = zipDeFlacs();
    state.counters["zip_KB"] = double(fs::file_size(zip)) / 1000;
    importarECarregar(state, zip);
}

void BM_Wav1GB(benchmark::State &state) { importarECarregar(state, wavGrande(1'000'000'000)); }

BENCHMARK(BM_ZipDeTresFlacs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Wav1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    nativo::se_init(48000, 0, 1);
    fs::create_directories(raiz());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Biblioteca::i().limpar();
    fs::remove_all(raiz());
    return 0;
}

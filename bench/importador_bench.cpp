// Importing a sampled piano of loose files: 88 notes × 3 velocity layers
// (Piano_A0_v1.wav …), each 1 s of 24-bit stereo, mapped by their names
// into a fresh library, from the folder and from one zip of them; beside
// it, std::filesystem::copy_file of the same files, the floor any import
// stands on. Goals: the folder import within twice the copy, and the peak
// memory of each case (pico_MiB: the resident peak, reset before the case,
// above what was resident then) under 64 MiB.
//
// Then the largest single files: a download of 1 GB (a local server on a
// thread of its own makes the body as fast as the client takes it) and a
// 1 GiB entry of a zip, each imported as a loose sample. Goal: pico_MiB at
// most 100 whatever the size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apoio.h"
#include "audio_riff.h"
#include "esperar.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/importacao/importador.h"
#include "nucleo/servicos/servicos.h"
#include "pico.h"
#include "plataforma/plataforma.h"
#include "servidor_http.h"
#include "zip_teste.h"

namespace {

namespace fs = std::filesystem;
using namespace nucleo;

const fs::path &raiz() {
    static const fs::path r = fs::temp_directory_path() / ("orvalis_importador_bench_" + std::to_string(::getpid()));
    return r;
}

// The piano's files, written once: Piano/Piano_<note>_v<layer>.wav, and Piano.zip of them.
const fs::path &piano() {
    static const fs::path p = [] {
        const fs::path pasta = raiz() / "Piano";
        std::vector<apoio::EntradaZip> entradas;
        for (int nota = 21; nota <= 108; ++nota) {
            for (int camada = 1; camada <= 3; ++camada) {
                const std::string nome = "Piano_" + util::nomeNota(nota) + "_v" + std::to_string(camada) + ".wav";
                apoio::escreverSeno(pasta / nome, 440 * std::pow(2.0, (nota - 69) / 12.0),
                                    SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, std::nullopt, std::nullopt, 2);
                entradas.push_back({"Piano/" + nome, apoio::lerArquivo(pasta / nome)});
            }
        }
        apoio::gravarZip(raiz() / "Piano.zip", entradas);
        return pasta;
    }();
    return p;
}

// A fresh library folder for each run.
fs::path novaBiblioteca(int n) {
    const fs::path lib = raiz() / ("lib" + std::to_string(n));
    fs::remove_all(lib);
    fs::create_directories(lib);
    Biblioteca::i().pasta = lib;
    return lib;
}

template <class F>
void medir(benchmark::State &state, F rodada, std::int64_t bytesPorRodada = 264 * 288044) {
    const long antes = zerarPico();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destino = novaBiblioteca(n++);
        state.ResumeTiming();
        rodada(destino);
        state.PauseTiming();
        fs::remove_all(destino);
        state.ResumeTiming();
    }
    state.counters["pico_MiB"] = double(kib("VmHWM") - antes) / 1024;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytesPorRodada);
}

void BM_CopiarArquivos(benchmark::State &state) {
    piano();
    medir(state, [](const fs::path &destino) {
        for (const auto &e : fs::directory_iterator(piano())) fs::copy_file(e.path(), destino / e.path().filename());
    });
}

void umInstrumento(const importador::ResultadoImport &r) {
    if (r.instrumentos.size() != 1) throw std::runtime_error("a importação não fez um instrumento");
}

void importarDe(std::vector<fs::path> escolhidos) {
    const auto fontes = esperar(importador::coletarArquivos(std::move(escolhidos)));
    umInstrumento(esperar(importador::importar(std::move(*fontes), {})));
}

void BM_ImportarPasta(benchmark::State &state) {
    piano();
    medir(state, [](const fs::path &) { importarDe({piano()}); });
}

void BM_ImportarZip(benchmark::State &state) {
    piano();
    medir(state, [](const fs::path &) { importarDe({raiz() / "Piano.zip"}); });
}

constexpr std::uint64_t kGigabyte = 1'000'000'000, kGibibyte = std::uint64_t{1} << 30;

void BM_ImportarDownload1GB(benchmark::State &state) {
    apoio::ServidorHttp servidor(apoio::ServidorHttp::Onde::threadPropria);
    apoio::RespostaHttp grande;
    grande.gerado = kGigabyte;
    servidor.responder("/Grande.wav", grande);
    nucleo::Servicos::i().registrar(plataforma::downloadsHttp());
    const std::string url = servidor.url("/Grande.wav").toString().toStdString();
    medir(
        state, [&](const fs::path &) { umInstrumento(esperar(importador::importarDeUrl(url, {}))); },
        std::int64_t(kGigabyte));
}

void BM_ImportarEntradaZip1GiB(benchmark::State &state) {
    static const fs::path zip = [] {
        fs::create_directories(raiz());
        apoio::gravarZipGerado(raiz() / "Grande.zip", "Grande.wav", kGibibyte);
        return raiz() / "Grande.zip";
    }();
    medir(
        state, [](const fs::path &) { importarDe({zip}); }, std::int64_t(kGibibyte));
}

BENCHMARK(BM_CopiarArquivos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportarPasta)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportarZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportarDownload1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ImportarEntradaZip1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Biblioteca::i().limpar();
    fs::remove_all(raiz());
    return 0;
}

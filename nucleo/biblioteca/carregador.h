#pragma once

// Audio data into engine samples, and the records the sound library keeps of
// what it loaded. The engine owns the PCM; the app only keeps handles.

#include "formatos/regiao.h"
#include "nucleo/base/tarefa.h"

#include <orvalis_engine.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace formatos {
class SoundFont;
struct InfoAudio;
}  // namespace formatos

namespace nucleo {

// One engine sample (handle > 0).
struct SampleNativo {
    int handle = 0;
    int frames = 0;
    int canais = 1;
    int taxa = 0;
    std::optional<int> raiz;          // from the file's metadata
    std::optional<int> loopIni;       // the file's first loop
    std::optional<int> loopFim;       // exclusive
    std::vector<std::string> avisos;  // metadata of the file left out, and why
    bool operator==(const SampleNativo &) const = default;
};

// One instrument assembled in the engine for one reference.
struct InstrumentoCarregado {
    InstrumentoCarregado(std::string id, std::string nome, std::vector<formatos::Regiao> regioes,
                         std::vector<formatos::Regiao> regioesBase, std::vector<SampleNativo> amostras);

    std::string id;
    std::string nome;
    int handle = 0;
    std::vector<formatos::Regiao> regioes;      // engine order
    std::vector<formatos::Regiao> regioesBase;  // what edits fall back to
    std::vector<SampleNativo> amostras;         // parallel to regioes
    // Engine curve index of each region's curve, -1 without one; parallel to
    // regioes (a region's curve is its own object, so its index names it).
    std::vector<int> indiceCurva;
    std::int64_t bytes = 0;
    double release = 0.3;
    double volume = 0;
    double tune = 0;
    double pan = 0;
    double nivel = 0;
    int transpose = 0;
    bool autoLoop = false;
    std::map<int, std::pair<int, int>> loopsAuto;
    std::int64_t uso = 0;
    std::vector<std::optional<std::vector<float>>> curvasOriginais;
    // The samples the load left out, and why, in Portuguese (the screens
    // show them through idioma::traduzido).
    std::vector<std::string> avisos;
};

// Signed 16-bit mono PCM into the engine, on the caller's thread; none with
// fewer than 2 samples or when the engine refuses.
std::optional<SampleNativo> samplePcm16(std::span<const std::int16_t> pcm, int taxa);

// An uncompressed sample of a SoundFont read straight into engine memory, on
// the caller's thread; none with fewer than 2 frames or when the engine
// refuses. Errors of the file system pass on as std::system_error.
std::optional<SampleNativo> sampleDaFonte(formatos::SoundFont &sf, std::size_t indice, int taxa);

// One encoded audio file. AIFF is decoded here (its format errors are
// thrown), every other container by the engine.
std::optional<SampleNativo> decodificarBytes(std::span<const std::uint8_t> bytes);

// A whole file, in one read; larger than limite is an error.
std::vector<std::uint8_t> lerTudo(const std::filesystem::path &p, std::uintmax_t limite = UINTMAX_MAX);

// What a stored audio file's header declares, read through a mapping of the
// file: its audio is never read. A file that cannot be opened declares nothing.
formatos::InfoAudio infoDoArquivo(const std::filesystem::path &arquivo);

// The engine memory a sample will take by what its header declares: 16-bit
// frames, two channels at most. None when the header does not tell.
std::optional<std::int64_t> bytesDeclarados(const formatos::InfoAudio &info);

// The first three texts joined by " · ", and " · …" when there are more.
std::pair<std::string, std::string> primeiros(const std::vector<std::string> &textos);

// The room the samples of one load may take, shared with the loads running
// beside it: a decoding worker takes what a sample's header declares before
// it decodes, and the load gives back all it took when it ends (by then what
// it made counts as loaded). Refusals are noted by sample key. Thread-safe.
class Cota {
public:
    // emCarga: what all running loads hold; teto: the most they may hold
    // together with this one; maiorSample: the most one sample may take.
    Cota(std::shared_ptr<std::atomic<std::int64_t>> emCarga, std::int64_t teto, std::int64_t maiorSample);
    ~Cota();
    Cota(const Cota &) = delete;
    Cota &operator=(const Cota &) = delete;

    // Takes bytes for the sample of chave when they fit; else notes it refused.
    bool tomar(const std::string &chave, std::int64_t bytes);

    struct Recusa {
        std::string chave;
        std::int64_t bytes;
    };
    struct Recusas {
        std::vector<Recusa> grandes;    // more than one sample may take
        std::vector<Recusa> semEspaco;  // more than was free
        std::int64_t livre = 0;         // free when the last was refused
    };
    Recusas recusas() const;
    std::int64_t maiorSample() const { return maiorSample_; }

private:
    std::shared_ptr<std::atomic<std::int64_t>> emCarga_;
    const std::int64_t teto_;
    const std::int64_t maiorSample_;
    std::atomic<std::int64_t> tomado_{0};
    mutable std::mutex recusasMutex_;
    Recusas recusas_;
};

// One encoded audio file (its bytes, or a file read only once the room is
// taken) into the engine, when the cota has room for what its header
// declares; none when it has not, when the header tells no length, or when
// it cannot be decoded.
std::optional<SampleNativo> decodificarNaCota(std::span<const std::uint8_t> bytes, const std::string &chave,
                                              Cota &cota);
std::optional<SampleNativo> decodificarArquivoNaCota(const std::filesystem::path &arquivo, const std::string &chave,
                                                     Cota &cota);

// Runs fazer on each item in order on one background worker; one result per
// item, none where fazer failed. fazer must not touch UI-thread state.
template <class Item, class F>
Tarefa<std::vector<std::optional<SampleNativo>>> amostrasNoFundo(std::vector<Item> itens, F fazer) {
    return noFundo([itens = std::move(itens), fazer = std::move(fazer)]() mutable {
        std::vector<std::optional<SampleNativo>> r;
        r.reserve(itens.size());
        for (const auto &item : itens) {
            try {
                r.push_back(fazer(item));
            } catch (...) {
                r.push_back(std::nullopt);  // one bad item never fails the batch
            }
        }
        return r;
    });
}

}  // namespace nucleo

namespace nucleo {

// Load-time repairs of the working regions and their index-parallel samples,
// run in this order (corrigirOitava only for automatically mapped ones).

// Bakes each region's loop crossfade into its sample; a sample that other
// regions play differently gets a crossfaded copy instead.
void cruzarLoops(std::vector<formatos::Regiao> &regioes, std::vector<SampleNativo> &amostras);
// Moves every region one or two octaves when the middle sample's pitch says
// its note name is off by that much.
void corrigirOitava(std::vector<formatos::Regiao> &regioes, const std::vector<SampleNativo> &amostras);
// Stretches the outermost zones of a well-sampled instrument to the keyboard's ends.
void estenderBordas(std::vector<formatos::Regiao> &regioes);
// Stretches the softest and loudest velocity layers to 1 and 127.
void cobrirForcas(std::vector<formatos::Regiao> &regioes);

// Region i of the instrument as the engine's record.
SeRegion preencher(const InstrumentoCarregado &inst, std::size_t i);

}  // namespace nucleo

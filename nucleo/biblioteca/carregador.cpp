/*
 * Turns raw PCM, soundfont samples and audio files into samples held by the engine, and keeps
 * loads that run at the same time under one shared memory ceiling. The usual path reads the
 * header, estimates the decoded size, reserves that many bytes in a Cota and only then decodes.
 * The reservation must come first, since it is what stops several loads from together passing the
 * ceiling. An empty result means no sample was made, while unreadable files and errors inside a
 * soundfont are thrown. Each handle returned is left to the caller to free.
 */
#include "nucleo/biblioteca/carregador.h"

#include "formatos/audio_info.h"
#include "formatos/erro.h"
#include "formatos/soundfont.h"
#include "nativo/motor_ffi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <fstream>
#include <system_error>

namespace nucleo {

InstrumentoCarregado::InstrumentoCarregado(std::string id_, std::string nome_, std::vector<formatos::Regiao> regioes_,
                                           std::vector<formatos::Regiao> regioesBase_,
                                           std::vector<SampleNativo> amostras_)
    : id(std::move(id_)),
      nome(std::move(nome_)),
      regioes(std::move(regioes_)),
      regioesBase(std::move(regioesBase_)),
      amostras(std::move(amostras_)),
      indiceCurva(regioes.size(), -1) {
    // The members are read here, not the parameters, which have already been moved from. The
    // curves are kept apart because applying edits can clear velcurve in regioes.
    curvasOriginais.reserve(regioes.size());
    for (const auto &r : regioes) curvasOriginais.push_back(r.velcurve);
}

std::optional<SampleNativo> samplePcm16(std::span<const std::int16_t> pcm, int taxa) {
    if (pcm.size() < 2 || pcm.size() > std::size_t(INT32_MAX)) return std::nullopt;
    const int n = int(pcm.size());
    const int h = nativo::se_sample_pcm16(pcm.data(), n, 1, taxa);
    if (h <= 0) return std::nullopt;
    return SampleNativo{h, n, 1, taxa, std::nullopt, std::nullopt, std::nullopt, {}};
}

// The engine asks for the PCM through a callback, so the samples are written straight into the
// buffer it provides.
std::optional<SampleNativo> sampleDaFonte(formatos::SoundFont &sf, std::size_t indice, int taxa) {
    const std::size_t quadros = sf.quadrosDe(indice);
    if (quadros < 2 || quadros > std::size_t(INT32_MAX)) return std::nullopt;
    // The engine calls back into C++ code that may throw: the failure waits
    // here and is thrown again once the engine has let go of its memory.
    struct Leitura {
        formatos::SoundFont &sf;
        std::size_t indice;
        std::size_t lidos = 0;
        std::exception_ptr erro;
    } leitura{sf, indice, 0, nullptr};
    const auto ler = [](void *contexto, std::int16_t *pcm, std::int32_t n) -> std::int32_t {
        auto &l = *static_cast<Leitura *>(contexto);
        try {
            l.lidos = l.sf.pcmEm(l.indice, {pcm, std::size_t(n)});
            return std::int32_t(l.lidos);
        } catch (...) {
            l.erro = std::current_exception();
            return -1;
        }
    };
    const int h = nativo::se_sample_fill(int(quadros), 1, taxa, ler, &leitura);
    // Checked before the handle, so the caller receives the original error and not just an empty
    // result. leitura lives on this stack frame, so the callback may use it only during the call
    // above.
    if (leitura.erro) std::rethrow_exception(leitura.erro);
    if (h <= 0) return std::nullopt;
    // The length recorded is what was actually read, which may differ from the count asked for.
    return SampleNativo{h, int(leitura.lidos), 1, taxa, std::nullopt, std::nullopt, std::nullopt, {}};
}

std::optional<SampleNativo> decodificarBytes(std::span<const std::uint8_t> bytes) {
    const formatos::InfoAudio info = formatos::infoAudio(bytes);
    // AIFF is decoded here and handed over as floats, while other formats go to the engine's own
    // decoder. The decoded array counts the values of all channels, so 88200 values in 2 channels
    // make 44100 frames.
    if (info.formato == "aiff") {
        const formatos::PcmAiff pcm = formatos::decodificarAiff(bytes);
        const std::size_t frames = pcm.amostras.size() / std::size_t(pcm.canais);
        if (frames > std::size_t(INT32_MAX)) return std::nullopt;
        const int h = nativo::se_sample_float(pcm.amostras.data(), int(frames), pcm.canais, pcm.taxa);
        if (h <= 0) return std::nullopt;
        return SampleNativo{h, int(frames), pcm.canais, pcm.taxa, info.raiz, std::nullopt, std::nullopt, {}};
    }
    if (bytes.size() > std::size_t(INT32_MAX)) return std::nullopt;
    SeSampleInfo si{};
    const int h = nativo::se_sample_decode(bytes.data(), int(bytes.size()), &si);
    if (h <= 0) return std::nullopt;
    SampleNativo s{h, si.frames, si.channels, si.rate, info.raiz, std::nullopt, std::nullopt, info.avisos};
    // A loop the engine cannot hold as an int frame index is no loop.
    if (!info.loops.empty() && info.loops[0].fim <= INT32_MAX) {
        s.loopIni = int(info.loops[0].ini);
        s.loopFim = int(info.loops[0].fim);
    }
    return s;
}

std::vector<std::uint8_t> lerTudo(const std::filesystem::path &p, std::uintmax_t limite) {
    // Opened at the end so that tellg gives the size, which is checked against limite before any
    // memory is allocated.
    std::ifstream f(p, std::ios::binary | std::ios::ate);
    if (!f) throw std::system_error(errno, std::generic_category(), p.string());
    // A folder opens too, and tells a size it does not have.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) throw formatos::ErroFormato("não é um arquivo: " + p.string());
    const auto n = f.tellg();
    if (n < 0) throw std::system_error(EIO, std::generic_category(), p.string());
    if (std::uintmax_t(n) > limite) throw formatos::ErroFormato("grande demais: " + p.string());
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    f.seekg(0);
    // A stream can fail without setting errno, and EIO then stands in so the error never carries
    // code 0.
    if (!f.read(reinterpret_cast<char *>(b.data()), std::streamsize(b.size())))
        throw std::system_error(errno ? errno : EIO, std::generic_category(), p.string());
    return b;
}

// The file is mapped, not read, so looking at a header does not copy the whole file to the heap.
// Any failure gives a default InfoAudio. Empty files are left out because mmap rejects a length of
// zero.
formatos::InfoAudio infoDoArquivo(const std::filesystem::path &arquivo) {
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    void *mapa = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        mapa = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    // The mapping stays valid after its descriptor is closed.
    if (mapa == MAP_FAILED) return {};
    formatos::InfoAudio info = formatos::infoAudio(
        std::span<const std::uint8_t>(static_cast<const std::uint8_t *>(mapa), std::size_t(st.st_size)));
    ::munmap(mapa, std::size_t(st.st_size));
    return info;
}

std::optional<std::int64_t> bytesDeclarados(const formatos::InfoAudio &info) {
    if (!info.quadros || *info.quadros < 0 || info.canais < 1) return std::nullopt;
    // Past this no sample is real: the product below stays far from overflowing.
    constexpr std::int64_t kMaisQuadros = std::int64_t(1) << 40;
    // Counts two bytes per value and at most two channels: 48000 frames in 6 channels give 48000 *
    // 2 * 2 = 192000 bytes.
    return std::min(*info.quadros, kMaisQuadros) * std::min(info.canais, 2) * 2;
}

std::pair<std::string, std::string> primeiros(const std::vector<std::string> &textos) {
    std::string lista;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, textos.size()); ++i) lista += (i ? " · " : "") + textos[i];
    // The second part is filled only from the fourth text on, so exactly three texts show no
    // ellipsis.
    return {lista, textos.size() >= 4 ? " · …" : ""};
}

Cota::Cota(std::shared_ptr<std::atomic<std::int64_t>> emCarga, std::int64_t teto, std::int64_t maiorSample)
    : emCarga_(std::move(emCarga)), teto_(teto), maiorSample_(maiorSample) {}

// Gives back everything this object reserved, so the bytes stay counted in the shared total for as
// long as it lives.
Cota::~Cota() { *emCarga_ -= tomado_; }

// A sample over maiorSample_ is refused however much room is left, and listed apart from those
// that merely did not fit. A refusal reserves nothing.
bool Cota::tomar(const std::string &chave, std::int64_t bytes) {
    const auto recusar = [&](std::vector<Recusa> Recusas::*lista, std::int64_t livre) {
        const std::lock_guard trava(recusasMutex_);
        (recusas_.*lista).push_back({chave, bytes});
        recusas_.livre = std::max<std::int64_t>(livre, 0);
        return false;
    };
    if (bytes > maiorSample_) return recusar(&Recusas::grandes, teto_ - emCarga_->load());
    std::int64_t emCarga = emCarga_->load();
    do {
        if (emCarga + bytes > teto_) return recusar(&Recusas::semEspaco, teto_ - emCarga);
    } while (!emCarga_->compare_exchange_weak(emCarga, emCarga + bytes));
    tomado_ += bytes;
    return true;
}

Cota::Recusas Cota::recusas() const {
    const std::lock_guard trava(recusasMutex_);
    return recusas_;
}

// Refusals by the quota are recorded in cota, but an undeclared size or a failed decode is not.
// After a failed decode the bytes stay reserved until cota is destroyed.
std::optional<SampleNativo> decodificarNaCota(std::span<const std::uint8_t> bytes, const std::string &chave,
                                              Cota &cota) {
    const auto declarados = bytesDeclarados(formatos::infoAudio(bytes));
    if (!declarados || !cota.tomar(chave, *declarados)) return std::nullopt;
    return decodificarBytes(bytes);
}

std::optional<SampleNativo> decodificarArquivoNaCota(const std::filesystem::path &arquivo, const std::string &chave,
                                                     Cota &cota) {
    const auto declarados = bytesDeclarados(infoDoArquivo(arquivo));
    if (!declarados || !cota.tomar(chave, *declarados)) return std::nullopt;
    // The whole file is read into memory only once its decoded size has been reserved. This read
    // can throw, unlike a refusal, which returns empty.
    return decodificarBytes(lerTudo(arquivo));
}

}  // namespace nucleo

/*
 * Records the engine's sound into a 16-bit stereo WAV file. iniciar reserves room for the header
 * and starts the capture; a repeating timer then moves float frames from the engine through pcm_
 * to the file, and the header is written over the reserved bytes at the end. arquivo_ is the state
 * the methods share: while it is null there is nothing to drain, stop or close. A recording ends
 * by parar, encerrar or the size limit through finalizar, or by a failure through interromper,
 * which still closes the file with a valid frame count.
 */
#include "nucleo/motor/gravador.h"

#include "nativo/motor_ffi.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace nucleo {

namespace {

// The stop waits longer than one drain period, so the tail gets written.
constexpr int kDrenagemMs = 120;
constexpr int kEsperaParadaMs = 200;
// Same-second names get "-2", "-3", ...; past this something else is wrong.
constexpr int kNomesPorSegundo = 1000;

std::int16_t amostra16(float x) {
    // NaN would pass through clamp, and its conversion to an integer is undefined, so it becomes
    // silence. Otherwise 1.0 gives 32767, -1.0 gives -32767, and 1.5 is held at 32767.
    if (std::isnan(x)) return 0;
    const double v = std::round(static_cast<double>(x) * 32767.0);
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// Callers name T explicitly, since it sets how many bytes the field takes.
template <class T>
void poeLE(std::array<char, 44> &c, int pos, T v) {
    qToLittleEndian(v, c.data() + pos);
}

// texto names the file as {0} and tells the system's reason as {1}.
std::runtime_error erroDeArquivo(std::string_view texto, const QFile &arquivo) {
    return std::runtime_error(
        idioma::t(texto, {arquivo.fileName().toStdString(), arquivo.errorString().toStdString()}));
}

}  // namespace

std::array<char, 44> cabecalhoWav(int taxa, std::int64_t quadros) {
    // A frame is two 16-bit samples, 4 bytes. One second at 48000 Hz gives 192000 data bytes and a
    // RIFF size of 192036, which leaves out the first 8 bytes of the file. The sizes are 32-bit,
    // so quadros must keep 36 + 4 × quadros within that range.
    const auto dados = static_cast<std::uint32_t>(4 * quadros);
    const auto hz = static_cast<std::uint32_t>(taxa);
    std::array<char, 44> c{};
    std::memcpy(c.data(), "RIFF", 4);
    poeLE<std::uint32_t>(c, 4, 36 + dados);
    std::memcpy(c.data() + 8, "WAVEfmt ", 8);
    poeLE<std::uint32_t>(c, 16, 16);
    poeLE<std::uint16_t>(c, 20, 1);  // PCM
    poeLE<std::uint16_t>(c, 22, 2);  // stereo
    poeLE<std::uint32_t>(c, 24, hz);
    poeLE<std::uint32_t>(c, 28, 4 * hz);
    poeLE<std::uint16_t>(c, 32, 4);
    poeLE<std::uint16_t>(c, 34, 16);
    std::memcpy(c.data() + 36, "data", 4);
    poeLE<std::uint32_t>(c, 40, dados);
    return c;
}

// A negative limit becomes 0, and with 0 the first drain already ends the recording.
Gravador::Gravador(Relogio &relogio, std::int64_t quadrosMaximos)
    : relogio_(relogio), quadrosMaximos_(std::clamp<std::int64_t>(quadrosMaximos, 0, kQuadrosMaximos)) {}

Gravador::~Gravador() { encerrar(); }

std::unique_ptr<QFile> Gravador::criarArquivo(const std::string &pasta) const {
    const QString base = QString::fromStdString(pasta) + "/REC-" +
                         QDateTime::fromMSecsSinceEpoch(relogio_.agoraMs()).toString("yyyyMMdd-HHmmss");
    // Never opens an existing file: two recordings in one second get two names.
    for (int n = 1; n <= kNomesPorSegundo; ++n) {
        auto arquivo = std::make_unique<QFile>(base + (n == 1 ? QString() : "-" + QString::number(n)) + ".wav");
        // Unbuffered, so a full disk shows in the write that meets it rather than at some later
        // flush.
        if (arquivo->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return arquivo;
        // A file that exists means the name is taken and the next one is tried; otherwise the
        // folder or the disk is the problem and another name would not help.
        if (!arquivo->exists()) throw erroDeArquivo("não foi possível criar {0}: {1}", *arquivo);
    }
    throw std::runtime_error(idioma::t("nomes de gravação esgotados em {0}", {pasta}));
}

void Gravador::iniciar(const std::string &pasta, int taxa) {
    if (arquivo_) return;
    auto arquivo = criarArquivo(pasta);
    bool capturando = false;
    try {
        // Holds the header's place with 44 zero bytes until fecharArquivo knows the length.
        const std::array<char, 44> vazio{};
        if (arquivo->write(vazio.data(), vazio.size()) != static_cast<qint64>(vazio.size()))
            throw erroDeArquivo("falha ao gravar {0}: {1}", *arquivo);
        // Allocated before the capture starts, so a failure here leaves no capture running.
        bufGravacao_.resize(2 * kQuadrosPorLeitura);
        pcm_.resize(2 * kQuadrosPorLeitura);
        capturando = nativo::se_rec_start() != 0;
    } catch (...) {
        soltarBuffers();
        arquivo->remove();
        throw;
    }
    // The engine refused without an exception: the file is removed and the call returns quietly,
    // with the members describing the recording untouched.
    if (!capturando) {
        soltarBuffers();
        arquivo->remove();
        return;
    }
    arquivo_ = std::move(arquivo);
    caminho_ = arquivo_->fileName().toStdString();
    quadros_ = 0;
    taxa_ = taxa;
    erro_ = std::nullopt;
    gravando_ = true;
    if (ganchos_.evento) ganchos_.evento("gravacao_iniciada");
    drenagem_ = relogio_.repetir(kDrenagemMs, [this] { aoDrenar(); });
}

Tarefa<void> Gravador::parar() {
    if (parada_) {
        // Later callers wait for the stop already under way. The task is copied because parada_ is
        // emptied before the promise is fulfilled.
        const Tarefa<void> emCurso = parada_->tarefa();
        co_await emCurso;
        co_return;
    }
    if (!arquivo_) co_return;
    const Promessa<void> fim = parada_.emplace();
    bool parou = true;
    try {
        nativo::se_rec_stop();
    } catch (...) {
        parou = false;
        interromper(std::current_exception());
    }
    if (parou) {
        // The drain timer keeps running meanwhile. If it reaches the limit or fails, the file is
        // closed by then and finalizar returns at once.
        co_await relogio_.esperar(kEsperaParadaMs);
        finalizar();
    }
    // Emptied before fulfilling, so whoever resumes finds no stop in progress.
    parada_.reset();
    fim.cumprir();
}

// The destructor's way out, which cannot wait: it writes what the engine hands over at once,
// without the pause parar makes.
void Gravador::encerrar() {
    if (!arquivo_) return;
    try {
        nativo::se_rec_stop();
        finalizar();
    } catch (...) {
        interromper(std::current_exception());
    }
}

void Gravador::aoDrenar() {
    try {
        if (drenar()) {
            nativo::se_rec_stop();
            finalizar();
        }
    } catch (...) {
        interromper(std::current_exception());
    }
}

// Appends what the engine captured; true once the size limit is reached.
bool Gravador::drenar() {
    while (arquivo_) {
        const std::int64_t restante = quadrosMaximos_ - quadros_;
        if (restante <= 0) return true;
        // Counts are in frames, two floats each. The min keeps the loop below inside the buffers
        // whatever count comes back.
        const int lidos = std::min(nativo::se_rec_read(bufGravacao_.data(), kQuadrosPorLeitura), kQuadrosPorLeitura);
        if (lidos <= 0) return false;
        // With 100 frames left and 256 read, 100 are written and the rest dropped.
        const auto usados = static_cast<int>(std::min<std::int64_t>(lidos, restante));
        for (int i = 0; i < 2 * usados; ++i) pcm_[i] = qToLittleEndian(amostra16(bufGravacao_[i]));
        const qint64 bytes = 4 * static_cast<qint64>(usados);
        if (arquivo_->write(reinterpret_cast<const char *>(pcm_.data()), bytes) != bytes)
            throw erroDeArquivo("falha ao gravar {0}: {1}", *arquivo_);
        // Counted only after a complete write, so quadros_ never includes a block that failed
        // midway.
        quadros_ += usados;
        // A short read means the engine has no more for now.
        if (lidos < kQuadrosPorLeitura) return quadros_ >= quadrosMaximos_;
    }
    return false;
}

// Normal end: writes the tail and the header.
void Gravador::finalizar() {
    if (!arquivo_) return;
    drenagem_.reset();
    try {
        drenar();
        fecharArquivo();
    } catch (...) {
        interromper(std::current_exception());
        return;
    }
    // Set only once the file is closed without error; an interrupted recording does not appear
    // here.
    ultimaGravacao_ = caminho_;
    gravando_ = false;
}

// End after a failure: stops capture and keeps what was written, once.
void Gravador::interromper(std::exception_ptr erro) {
    drenagem_.reset();
    try {
        nativo::se_rec_stop();
    } catch (...) {
    }
    // Has its own try so that a second failure cannot keep the state below from being updated. If
    // fecharArquivo was what failed, arquivo_ is already null and this does nothing.
    try {
        fecharArquivo();
    } catch (...) {
    }
    gravando_ = false;
    erro_ = idioma::t("a gravação parou: {0}", {util::textoDoErro(erro)});
    if (ganchos_.erro) ganchos_.erro(erro);
}

void Gravador::soltarBuffers() {
    // Assigning new vectors releases the memory, which clear() would keep.
    bufGravacao_ = std::vector<float>();
    pcm_ = std::vector<std::int16_t>();
}

void Gravador::fecharArquivo() {
    // Taken out of the member first, so even if a step below throws, the recorder is free for a
    // new recording and the file closes with this scope.
    const std::unique_ptr<QFile> arquivo = std::move(arquivo_);
    if (!arquivo) return;
    soltarBuffers();
    // Built from whole frames only; with 1000 of them the file is cut to 4044 bytes.
    const std::array<char, 44> cabecalho = cabecalhoWav(taxa_, quadros_);
    // A failed write may have left part of a block behind the last whole frame.
    if (!arquivo->resize(44 + 4 * quadros_) || !arquivo->seek(0) ||
        arquivo->write(cabecalho.data(), cabecalho.size()) != static_cast<qint64>(cabecalho.size()))
        throw erroDeArquivo("falha ao gravar {0}: {1}", *arquivo);
    arquivo->close();
    // close() returns nothing, so its failure can only be seen in error().
    if (arquivo->error() != QFileDevice::NoError) throw erroDeArquivo("falha ao fechar {0}: {1}", *arquivo);
}

}  // namespace nucleo

#pragma once

// The recorder: drains the engine's capture of its output into a 16-bit
// stereo WAV file.
//
// The file gets 44 zero bytes at the start, the drain appends the frames
// every 120 ms, and the header is written when the recording ends, whichever
// way it ends: stopped, at quit, at the size limit or after a write error.
// UI thread only.

#include "nucleo/base/observavel.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/tarefa.h"

#include <QFile>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nucleo {

class Gravador {
public:
    // Frames the engine hands over per read (one second at 48 kHz).
    static constexpr int kQuadrosPorLeitura = 48000;
    // The most stereo frames whose sizes fit the header's 32-bit fields.
    static constexpr std::int64_t kQuadrosMaximos = (0xFFFFFFFFll - 36) / 4;

    struct Ganchos {
        // A usage event ("gravacao_iniciada").
        std::function<void(const std::string &)> evento;
        // A failure for the error log.
        std::function<void(std::exception_ptr)> erro;
    };

    explicit Gravador(Relogio &relogio, std::int64_t quadrosMaximos = kQuadrosMaximos);
    ~Gravador();
    Gravador(const Gravador &) = delete;
    Gravador &operator=(const Gravador &) = delete;

    // Starts a recording into the folder at the engine's rate, unless one runs.
    // A file error throws; a capture the engine refuses leaves no file.
    void iniciar(const std::string &pasta, int taxa);
    // Ends capture, lets the last drain write the tail, finishes the file.
    // A second call while the first is finishing waits for that one.
    Tarefa<void> parar();
    // Finishes a running recording at once (the app is quitting).
    void encerrar();

    const Observavel<bool> &gravando() const { return gravando_; }
    // Full path of the last finished recording.
    const Observavel<std::optional<std::string>> &ultimaGravacao() const { return ultimaGravacao_; }
    // Why the last recording stopped on its own; none after a good start.
    const Observavel<std::optional<std::string>> &erro() const { return erro_; }

    Ganchos &ganchos() { return ganchos_; }

private:
    std::unique_ptr<QFile> criarArquivo(const std::string &pasta) const;
    void aoDrenar();
    bool drenar();
    void finalizar();
    void interromper(std::exception_ptr erro);
    void fecharArquivo();
    void soltarBuffers();

    Relogio &relogio_;
    const std::int64_t quadrosMaximos_;
    Ganchos ganchos_;

    Observavel<bool> gravando_{false};
    Observavel<std::optional<std::string>> ultimaGravacao_;
    Observavel<std::optional<std::string>> erro_;

    std::unique_ptr<Temporizador> drenagem_;
    std::unique_ptr<QFile> arquivo_;
    std::string caminho_;
    std::int64_t quadros_ = 0;
    int taxa_ = 48000;
    // Set while a stop waits for the last drain.
    std::optional<Promessa<void>> parada_;

    // Exchange buffers, held only while a recording runs.
    std::vector<float> bufGravacao_;
    std::vector<std::int16_t> pcm_;
};

// The 44-byte header of a 16-bit stereo PCM WAV file of `quadros` frames.
std::array<char, 44> cabecalhoWav(int taxa, std::int64_t quadros);

}  // namespace nucleo

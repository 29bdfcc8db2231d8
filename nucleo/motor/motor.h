#pragma once

// Motor: the one owner of the sound engine's life.
//
// It starts the engine with the configured block size, refuses an engine
// built with another region record, retries a failed start every 2 s and,
// once started, polls the engine every 50 ms: restarts a stopped output (at
// most once a second), refreshes the meters and the scope, and lets the
// library free evicted instruments every 40th poll. It also owns the
// recorder and names the folders for recordings and logs.
//
// Everything runs on the UI thread. Nothing the engine binding throws leaves
// a timer or retomar(); ligar() lets it through for start-up to report.

#include "nucleo/base/observavel.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/estado/partes.h"
#include "nucleo/motor/gravador.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nucleo {

class Estado;
class PortaMotor;

// Meter values, refreshed by every poll.
struct Medidores {
    double picoE = 0, picoD = 0;  // output peaks, 1.0 = full scale, falling 0.82 per poll
    double compressor = 0;        // gain reduction in dB
    bool clip = false;
    std::array<int, kCamadasComCanal> vozes{};  // sounding voices by Camada
    double carga = 0;                           // average audio load, 1.0 = the whole block time
    double memoriaMiB = 0;                      // sample memory
    double cargaMax = 0;                        // recent peak load, falling 0.97 per poll
    int sobrecargas = 0, atrasos = 0;
    std::int64_t ultimoProblemaMs = 0;  // when either count last grew; 0 = never
};

// The audio thread's scheduling, as the engine reports it.
struct PrioridadeAudio {
    enum class Origem { nenhuma = 0, sistema = 1, realtimeKit = 2 };
    int prioridade = 0;  // real-time priority; 0 = normal scheduling
    Origem origem = Origem::nenhuma;
};

class Motor {
public:
    // What the rest of the app lends the engine start and the poll. Any may be empty.
    struct Ganchos {
        // After a start that followed failed ones: slot instruments and the pad go in again.
        std::function<void()> recolocarInstrumentos;
        // Every 40th poll: the library frees evicted instruments.
        std::function<void()> coletar;
        // A failure for the error log; by default the handler of unobserved task errors.
        std::function<void(std::exception_ptr)> erro;
    };

    static constexpr int kTamanhoRegiao = 376;
    static constexpr int kTamanhoEscopo = 256;

    // The configuration is read from estado at each start; estado's door to
    // the engine learns the engine is on, and estado sends every parameter
    // after each start.
    explicit Motor(Estado &estado, Relogio &relogio = Relogio::doSistema(),
                   std::int64_t quadrosMaximosGravacao = Gravador::kQuadrosMaximos);
    Motor(const Motor &) = delete;
    Motor &operator=(const Motor &) = delete;

    // The instance of the run, created at first use; a running recording is finished at quit.
    static Motor &i();

    // Starts the engine; true when it runs (at once when it already does).
    // A failure to bind the engine library throws.
    bool ligar();
    // ligar() for start-up and the retry: a binding failure becomes the error text.
    bool tentarLigar();
    // Back in the foreground or the no-audio warning tapped: restarts a
    // stopped output, or tries to start the engine when it is off.
    void retomar();

    // The recorder, only while the engine is on.
    Tarefa<void> alternarGravacao();
    Tarefa<void> iniciar();
    Tarefa<void> parar();

    // Documents folder + "/Orvalis" and application data + "/registros", created when missing.
    Tarefa<std::string> pastaGravacoes() const;
    Tarefa<std::string> pastaRegistros() const;

    bool ligado() const { return ligado_; }
    // The supervisor's own wall clock, the one its meter times come from.
    std::int64_t agoraMs() const { return relogio_.agoraMs(); }
    int taxa() const { return taxa_; }
    int blocoAudio() const { return blocoAudio_; }
    double latenciaMs() const { return latenciaMs_; }
    const PrioridadeAudio &prioridadeAudio() const { return prioridade_; }
    const std::optional<std::string> &erroMotor() const { return erroMotor_.valor(); }
    bool tentou() const { return tentou_.valor(); }
    // The same two as holders, for the no-audio banner.
    const Observavel<std::optional<std::string>> &erroMotorObs() const { return erroMotor_; }
    const Observavel<bool> &tentouObs() const { return tentou_; }
    const Medidores &medidores() const { return medidores_; }
    const std::array<float, kTamanhoEscopo> &escopo() const { return escopo_; }

    const Contador &ticks() const { return ticks_; }
    const Observavel<bool> &saidaRodando() const { return saidaRodando_; }
    const Observavel<bool> &gravando() const { return gravador_.gravando(); }
    const Observavel<std::optional<std::string>> &ultimaGravacao() const { return gravador_.ultimaGravacao(); }
    Gravador &gravador() { return gravador_; }

    Ganchos &ganchos() { return ganchos_; }

private:
    void lerInfo();
    void retomarSaida();
    void ler();
    void lerSemFalhar();
    void lerMedidores(std::int64_t agora);
    void relatar(std::exception_ptr erro);

    Estado &estado_;
    PortaMotor &porta_;
    Relogio &relogio_;
    Ganchos ganchos_;
    Gravador gravador_;

    bool ligado_ = false;
    int taxa_ = 48000;
    int blocoAudio_ = 0;
    double latenciaMs_ = 0;
    PrioridadeAudio prioridade_;
    Observavel<std::optional<std::string>> erroMotor_;
    Observavel<bool> tentou_{false};
    Medidores medidores_;
    std::array<float, kTamanhoEscopo> escopo_{};
    Contador ticks_;
    Observavel<bool> saidaRodando_{false};

    std::unique_ptr<Temporizador> retentativa_;
    std::unique_ptr<Temporizador> leitura_;
    std::int64_t ultimaRetomadaMs_ = 0;
    // A poll failure is reported once, not every 50 ms.
    bool falhaDeLeituraRelatada_ = false;

    // Exchange buffers handed to the engine, allocated once.
    std::vector<float> bufMedidores_;
    std::vector<float> bufEscopo_;
};

}  // namespace nucleo

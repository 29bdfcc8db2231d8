/*
 * Brings the native audio engine up and then runs it from one repeating timer. ligar() opens the
 * output, checks the region size, copies the engine's figures and only then starts the poll. From
 * there lerSemFalhar() wraps ler(), which fills the meter and scope copies and bumps ticks_ after
 * them, so whoever follows ticks_ reads fresh values. Start failures become the text in
 * erroMotor_; failures while polling or resuming go through relatar() to the error hook.
 */
#include "nucleo/motor/motor.h"

#include "nativo/motor_ffi.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/medicao.h"

#include <orvalis_engine.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nucleo {

namespace {

constexpr int kRetentativaMs = 2000;
constexpr int kLeituraMs = 50;
constexpr int kRetomadaMinimaMs = 1000;
// 40 polls of 50 ms: one collection about every 2 s.
constexpr int kLeiturasPorColeta = 40;

// Engine numbers as whole numbers; anything not finite reads as 0.
int inteiro(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp keeps the value inside a 32-bit int before the cast: 2.5 becomes 3, 1e12 becomes
    // 2000000000.
    return static_cast<int>(std::lround(std::clamp(v, -2e9, 2e9)));
}

// A needle that jumps up and falls back slowly; a steady reading holds it
// still rather than letting it fall one poll and jump back the next.
double cair(double atual, double novo, double fator) {
    // With a factor of 0.82, a needle at 1.0 drops to 0.82 on a reading of 0.5, but to 0.9 on a
    // reading of 0.9. A NaN reading fails the comparison, so the needle just keeps falling.
    const double caido = atual * fator;
    return novo > caido ? novo : caido;
}

std::string pastaCriada(QStandardPaths::StandardLocation onde, const char *nome) {
    const QString raiz = QStandardPaths::writableLocation(onde);
    if (raiz.isEmpty()) throw std::runtime_error(idioma::t("pasta do sistema indisponível para {0}", {nome}));
    const QString pasta = raiz + "/" + nome;
    if (!QDir().mkpath(pasta))
        throw std::runtime_error(idioma::t("não foi possível criar a pasta {0}", {pasta.toStdString()}));
    return pasta.toStdString();
}

}  // namespace

Motor::Motor(Estado &estado, Relogio &relogio, std::int64_t quadrosMaximosGravacao)
    : estado_(estado),
      porta_(estado.porta()),
      relogio_(relogio),
      gravador_(relogio, quadrosMaximosGravacao),
      bufMedidores_(SE_METERS),
      bufEscopo_(512) {
    ganchos_.erro = erroSemEspera;
    // relatar() looks the hook up at call time, so replacing ganchos().erro later covers the
    // recorder too.
    gravador_.ganchos().erro = [this](std::exception_ptr e) { relatar(e); };
}

Motor &Motor::i() {
    // Allocated and not deleted, so no destructor runs at exit; the aboutToQuit connection
    // finishes the recording instead. It is made only if the application object exists at the
    // first call.
    static Motor *const motor = [] {
        auto *m = new Motor(Estado::i());
        m->gravador_.ganchos().evento = [](const std::string &nome) { Medicao::i().evento(nome); };
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [m] { m->gravador_.encerrar(); });
        return m;
    }();
    return *motor;
}

bool Motor::ligar() {
    if (ligado_) return true;
    tentou_ = true;
    nativo::se_android_modo(estado_.cfg.booleano("androidBaixa") ? 1 : 0);
    const int r = nativo::se_init(0, estado_.blocoAudio(), 0);
    if (r <= 0) {
        erroMotor_ = idioma::preencher("não foi possível abrir a saída de áudio (código {0})", {r});
        saidaRodando_ = false;
        if (!retentativa_) retentativa_ = relogio_.repetir(kRetentativaMs, [this] { tentarLigar(); });
        return false;
    }
    const int tamanho = nativo::se_tamanho_regiao();
    if (tamanho != kTamanhoRegiao) {
        erroMotor_ =
            idioma::preencher("núcleo de áudio desatualizado (região de {0} bytes, o app espera {1}) — recompile o app",
                              {tamanho, kTamanhoRegiao});
        // se_init() has succeeded by now, so the engine must be shut down again. The retry goes as
        // well: another attempt would meet the same size.
        nativo::se_shutdown();
        saidaRodando_ = false;
        retentativa_.reset();
        return false;
    }
    // Read before the reset below, because the timer's existence is the only trace of earlier
    // failed starts.
    const bool depoisDeFalhas = retentativa_ != nullptr;
    retentativa_.reset();
    erroMotor_ = std::nullopt;
    lerInfo();
    ligado_ = true;
    saidaRodando_ = nativo::se_estado() == SE_STATE_RUNNING;
    leitura_ = relogio_.repetir(kLeituraMs, [this] { lerSemFalhar(); });
    // The door opens before the parameters go out: Pad::sincronizar(), for one, returns without
    // sending while it is off.
    porta_.ligar();
    estado_.sincronizar();
    if (depoisDeFalhas && ganchos_.recolocarInstrumentos) ganchos_.recolocarInstrumentos();
    return true;
}

void Motor::lerInfo() {
    std::array<float, SE_INFO_SIZE> info{};
    nativo::se_info(info.data());
    const int taxa = inteiro(info[SE_INFO_RATE]);
    // A rate of zero or less keeps the previous one, 48000 at first, so the recorder gets a
    // positive rate.
    taxa_ = taxa > 0 ? taxa : taxa_;
    blocoAudio_ = inteiro(info[SE_INFO_PERIOD_FRAMES]);
    latenciaMs_ = std::isfinite(info[SE_INFO_PERIOD_MS]) ? info[SE_INFO_PERIOD_MS] : 0.0;
    const int origem = inteiro(info[SE_INFO_PRIORITY_SOURCE]);
    prioridade_.prioridade = std::max(0, inteiro(info[SE_INFO_PRIORITY]));
    prioridade_.origem =
        origem == 1 || origem == 2 ? PrioridadeAudio::Origem(origem) : PrioridadeAudio::Origem::nenhuma;
}

// A new output has a new audio thread, with the scheduling it was granted.
void Motor::retomarSaida() {
    if (nativo::se_retomar() == 1) lerInfo();
}

bool Motor::tentarLigar() {
    try {
        return ligar();
    } catch (...) {
        // This path arms no retry timer: unless an earlier failed start left one running, the next
        // attempt has to come from a caller such as retomar().
        erroMotor_ = idioma::preencher("falha ao iniciar o motor: {0}", {util::textoDoErro(std::current_exception())});
    }
    tentou_ = true;
    return false;
}

void Motor::retomar() {
    if (!ligado_) {
        tentarLigar();
        return;
    }
    try {
        if (nativo::se_estado() == SE_STATE_STOPPED) retomarSaida();
        saidaRodando_ = nativo::se_estado() == SE_STATE_RUNNING;
    } catch (...) {
        relatar(std::current_exception());
    }
}

void Motor::lerSemFalhar() {
    try {
        ler();
        falhaDeLeituraRelatada_ = false;
    } catch (...) {
        // A successful poll clears the flag, so a failure after a recovery is reported again.
        if (falhaDeLeituraRelatada_) return;
        falhaDeLeituraRelatada_ = true;
        relatar(std::current_exception());
    }
}

void Motor::ler() {
    const std::int64_t agora = relogio_.agoraMs();
    if (nativo::se_estado() == SE_STATE_STOPPED && agora - ultimaRetomadaMs_ > kRetomadaMinimaMs) {
        // Stamped before the attempt, so one that fails or throws also counts. After a restart at
        // 5000, a poll at 6000 still waits and one at 6050 may try again.
        ultimaRetomadaMs_ = agora;
        retomarSaida();
    }
    saidaRodando_ = nativo::se_estado() == SE_STATE_RUNNING;
    nativo::se_meters(bufMedidores_.data());
    lerMedidores(agora);
    // The count is clamped because it sizes the copy; a short read leaves the rest of escopo_ from
    // earlier polls.
    const int n = std::clamp(nativo::se_scope(bufEscopo_.data(), kTamanhoEscopo), 0, kTamanhoEscopo);
    std::copy_n(bufEscopo_.begin(), n, escopo_.begin());
    ticks_.incrementar();
    if (ticks_.valor() % kLeiturasPorColeta == 0 && ganchos_.coletar) ganchos_.coletar();
}

void Motor::lerMedidores(std::int64_t agora) {
    const std::vector<float> &m = bufMedidores_;
    Medidores &md = medidores_;
    md.picoE = cair(md.picoE, m[SE_METER_PEAK_L], 0.82);
    md.picoD = cair(md.picoD, m[SE_METER_PEAK_R], 0.82);
    md.compressor = m[SE_METER_COMP_DB];
    md.clip = m[SE_METER_CLIP] > 0.5f;
    for (std::size_t k = 0; k < md.vozes.size(); ++k) md.vozes[k] = inteiro(m[SE_METER_VOICES + k]);
    md.carga = m[SE_METER_LOAD];
    md.memoriaMiB = m[SE_METER_MEMORY];
    md.cargaMax = cair(md.cargaMax, m[SE_METER_LOAD_MAX], 0.97);
    const int sobrecargas = inteiro(m[SE_METER_OVERLOADS]);
    const int atrasos = inteiro(m[SE_METER_LATE]);
    // Compared before the new counts are stored. Going from 3 and 0 to 3 and 1 stamps the time;
    // falling back to 0 and 0 does not, and growth is then measured from 0.
    if (sobrecargas > md.sobrecargas || atrasos > md.atrasos) md.ultimoProblemaMs = agora;
    md.sobrecargas = sobrecargas;
    md.atrasos = atrasos;
}

void Motor::relatar(std::exception_ptr erro) {
    if (ganchos_.erro) ganchos_.erro(erro);
}

Tarefa<void> Motor::alternarGravacao() {
    if (gravador_.gravando()) return parar();
    return iniciar();
}

Tarefa<void> Motor::iniciar() {
    if (!ligado_ || gravador_.gravando()) co_return;
    const std::string pasta = co_await pastaGravacoes();
    gravador_.iniciar(pasta, taxa_);
}

Tarefa<void> Motor::parar() { return gravador_.parar(); }

Tarefa<std::string> Motor::pastaGravacoes() const {
    co_return pastaCriada(QStandardPaths::DocumentsLocation, "Orvalis");
}

Tarefa<std::string> Motor::pastaRegistros() const {
    co_return pastaCriada(QStandardPaths::AppDataLocation, "registros");
}

}  // namespace nucleo

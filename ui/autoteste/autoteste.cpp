/*
 * Runs a timed self-test on the live app state and leaves its findings in a text file. A coroutine
 * waits for the instruments, then hands over to a heap object that lowers the volume, writes the
 * PRONTO line and gathers from two sides: observers count MIDI messages and notes, and a poll
 * reads the engine's meters and the device list. The first poll past the deadline writes the FIM
 * line. Each way out stops the poll and restores the volume before the object goes.
 */
#include "ui/autoteste/autoteste.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>

#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "nucleo/motor/motor.h"
#include "ui/base/servicos.h"

namespace autoteste {

namespace {

// 80 waits of 250 ms: the instruments get about 20 s at most.
constexpr int esperasInstrumentos = 80;
constexpr int esperaInstrumentosMs = 250;
constexpr int leituraMs = 50;
constexpr int atrasoSaidaMs = 400;
constexpr const char *volume = "master.volume";

// A piano that isn't loading but still has a default slot's name counts as not ready, so a check
// made before its load begins doesn't pass.
bool instrumentosProntos(const nucleo::Estado &estado) {
    const nucleo::SlotInfo &piano = estado.slot(nucleo::slotPiano).valor();
    return !piano.carregando && !estado.slot(nucleo::slotSample).valor().carregando &&
           piano.nome != nucleo::SlotInfo{}.nome;
}

QString simNao(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// One run, from the volume turned down to its end; it deletes itself.
class Corrida final : public QObject {
public:
    explicit Corrida(AutoTeste::Opcoes opcoes)
        : opcoes_(std::move(opcoes)),
          estado_(ui::estado()),
          motor_(ui::motor()),
          midi_(ui::midi()),
          relogio_(ui::relogio()) {
        if (!opcoes_.sair) opcoes_.sair = [](int codigo) { QCoreApplication::exit(codigo); };
    }

    void comecar() {
        // Read before the set below overwrites it; devolverVolume puts this value back.
        volumeAntes_ = estado_.v(volume);
        // Not saved: a run ended midway must not leave the player at this volume.
        estado_.set(volume, AutoTeste::volumeDoTeste, false);
        estado_.antesDeEncerrar = [this] { interromper(); };
        // The exit code rests on the engine's state now; a later change doesn't alter it.
        motorNoPronto_ = motor_.ligado();
        if (!escrever(linhaPronto(), QIODevice::Truncate)) return terminar(1);
        const nucleo::InterpreteMidi &midi = estado_.midi();
        midi.contadorEntrada.observar(this, [this] { ++mensagens_; });
        // Each notice scans the whole table of held notes; the set keeps a note pressed ten times
        // as one.
        midi.contadorPresas.observar(this, [this] {
            const auto &presas = estado_.midi().presas;
            for (int nota = 0; nota < int(presas.size()); ++nota)
                if (presas[std::size_t(nota)] != 0) notas_.insert(nota);
        });
        // With the clock at 10000 ms the deadline is 35000; a poll at exactly 35000 still counts,
        // and the next one ends the run.
        prazoMs_ = agoraMs() + AutoTeste::contagemMs;
        leitura_ = relogio_.repetir(leituraMs, [this] { ler(); });
    }

private:
    std::int64_t agoraMs() const { return relogio_.cronometroUs() / 1000; }

    void ler() {
        const nucleo::Medidores &m = motor_.medidores();
        const double pico = std::max(m.picoE, m.picoD);
        picoMax_ = std::max(picoMax_, pico);
        // Counts polls, not time: 25 s at 50 ms gives about 500 at most.
        if (AutoTeste::comSom(pico)) ++quadrosComSom_;
        vozesMax_ = std::max(vozesMax_, std::accumulate(m.vozes.begin(), m.vozes.end(), 0));
        const QString texto = textoDispositivos();
        // The text starts empty, so no line is written until a first device appears; after that,
        // each change of a name or connection adds one.
        if (texto != dispositivos_) {
            dispositivos_ = texto;
            if (!escrever(QStringLiteral("DISPOSITIVOS ") + texto + '\n', QIODevice::Append)) return terminar(1);
        }
        if (agoraMs() > prazoMs_) {
            const bool completo = escrever(linhaFim(), QIODevice::Append);
            terminar(completo && motorNoPronto_ ? 0 : 1);
        }
    }

    QString textoDispositivos() const {
        QStringList partes;
        for (const nucleo::DispositivoMidi &d : midi_.dispositivos.valor())
            partes << QString::fromStdString(d.nome) + ':' + simNao(d.conexao == nucleo::Conexao::conectado);
        return partes.join(',');
    }

    // Built by joining: a program or instrument name may hold a "%1" of its own.
    QString linhaPronto() const {
        const nucleo::SlotInfo &piano = estado_.slot(nucleo::slotPiano).valor();
        return QStringLiteral("PRONTO motor=") + simNao(motor_.ligado()) + QStringLiteral(" taxa=") +
               QString::number(motor_.taxa()) + QStringLiteral(" piano=\"") + QString::fromStdString(piano.nome) +
               QStringLiteral("\" erro=") +
               (piano.erro ? QString::fromStdString(*piano.erro) : QStringLiteral("null")) + '\n';
    }

    QString linhaFim() const {
        // The set is ordered, so its ends are the lowest and highest notes; with none played both
        // fields read "-".
        const auto nota = [this](bool menor) {
            if (notas_.empty()) return QStringLiteral("-");
            return QString::number(menor ? *notas_.begin() : *notas_.rbegin());
        };
        const auto &log = estado_.midi().linhasMonitor;
        // Counts the controller 64 lines the monitor log holds at this moment.
        const auto pedal =
            std::count_if(log.begin(), log.end(), [](const std::string &l) { return l.starts_with("CC  64"); });
        return QStringLiteral("FIM mensagens=") + QString::number(mensagens_) + QStringLiteral(" notasDistintas=") +
               QString::number(notas_.size()) + QStringLiteral(" de=") + nota(true) + QStringLiteral(" ate=") +
               nota(false) + QStringLiteral(" picoMax=") + QString::number(picoMax_, 'f', 4) +
               QStringLiteral(" vozesMax=") + QString::number(vozesMax_) + QStringLiteral(" quadrosComSom=") +
               QString::number(quadrosComSom_) + QStringLiteral(" preset=") +
               QString::fromStdString(estado_.presetAtual.valor()) + QStringLiteral(" pedalLog=") +
               QString::number(pedal) + '\n';
    }

    // A report that cannot be written is a failed run: the reason goes to the error log.
    bool escrever(const QString &linha, QIODevice::OpenModeFlag modo) {
        // The file is opened anew for each line, so earlier lines are already written if the run
        // stops midway. A short write or a failed flush counts as failure too.
        QFile arquivo(QString::fromStdString(opcoes_.relatorio));
        const QByteArray bytes = linha.toUtf8();
        if (arquivo.open(QIODevice::WriteOnly | modo) && arquivo.write(bytes) == bytes.size() && arquivo.flush())
            return true;
        const QString erro = QStringLiteral("autoteste: não foi possível gravar o relatório %1: %2")
                                 .arg(arquivo.fileName(), arquivo.errorString());
        nucleo::erroSemEspera(std::make_exception_ptr(std::runtime_error(erro.toStdString())));
        return false;
    }

    // The player's volume back; the core writes it with its last save.
    void devolverVolume() {
        // The hook captures this object, so it is cleared before the object can be deleted.
        estado_.antesDeEncerrar = nullptr;
        estado_.set(volume, volumeAntes_);
    }

    // The app quits before the deadline (window closed, SIGTERM).
    void interromper() {
        // No FIM line, save or exit code here: the app is already on its way out.
        leitura_.reset();
        devolverVolume();
        deleteLater();
    }

    void terminar(int codigo) {
        leitura_.reset();
        // The volume goes back before the save, so the saved state carries the player's value, not
        // the test's.
        devolverVolume();
        estado_.salvarAgora();
        saida_ = relogio_.depois(atrasoSaidaMs, [this, codigo] {
            opcoes_.sair(codigo);
            deleteLater();
        });
    }

    AutoTeste::Opcoes opcoes_;
    nucleo::Estado &estado_;
    nucleo::Motor &motor_;
    nucleo::Midi &midi_;
    nucleo::Relogio &relogio_;
    double volumeAntes_ = 0;
    bool motorNoPronto_ = false;
    std::int64_t prazoMs_ = 0;
    std::int64_t mensagens_ = 0;
    std::set<int> notas_;
    double picoMax_ = 0;
    int vozesMax_ = 0;
    int quadrosComSom_ = 0;
    QString dispositivos_;
    std::unique_ptr<nucleo::Temporizador> leitura_;
    std::unique_ptr<nucleo::Temporizador> saida_;
};

}  // namespace

// Taken by value: the coroutine's frame keeps the options across the waits. Running out of waits
// isn't a failure; the run starts anyway, and the PRONTO line shows the piano's name and error.
nucleo::Tarefa<void> AutoTeste::rodar(Opcoes opcoes) {
    nucleo::Relogio &relogio = ui::relogio();
    const nucleo::Estado &estado = ui::estado();
    for (int i = 0; i < esperasInstrumentos; ++i) {
        co_await relogio.esperar(esperaInstrumentosMs);
        if (instrumentosProntos(estado)) break;
    }
    (new Corrida(std::move(opcoes)))->comecar();
}

}  // namespace autoteste

/*
 * Builds a plain-text snapshot of the engine, slots, MIDI, Bluetooth and errors, and keeps a copy
 * of it in a file. diagnostico() gathers the live sources into a Fontes, and texto() turns that
 * into lines through one small helper per subject. Escritor asks for the text on a timer and
 * writes it only when something besides the time has changed. The audio route goes through one
 * shared Rota that remembers its last reading briefly. iniciarDiagnostico() starts the periodic
 * writing and needs the Qt application to exist already, or the final sync at quit is not
 * connected.
 */
#include "nucleo/servicos/diagnostico.h"

#include "nativo/motor_ffi.h"
#include "nucleo/base/erros.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"

#include <QCoreApplication>
#include <QString>
#include <QSysInfo>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>

namespace nucleo::diagnostico {
namespace {

constexpr int kIntervaloMs = 3000;
constexpr int kValidadeRotaMs = 999;
constexpr const char *kPonto = " · ";

// Local time as 2026-03-14T15:09:26.123, with the microseconds when there are any.
std::string agoraIso() {
    using namespace std::chrono;
    const auto agora = system_clock::now();
    const std::time_t segundos = system_clock::to_time_t(agora);
    const auto micros = duration_cast<microseconds>(agora.time_since_epoch()).count() % 1'000'000;
    std::tm local{};
    localtime_r(&segundos, &local);
    char buf[48];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    char fracao[16];
    // Whole milliseconds print three digits and anything finer prints six: 123000 gives ".123" and
    // 123456 gives ".123456". The zero padding matters, since 5000 must read ".005".
    if (micros % 1000 == 0)
        std::snprintf(fracao, sizeof fracao, ".%03d", static_cast<int>(micros / 1000));
    else
        std::snprintf(fracao, sizeof fracao, ".%06d", static_cast<int>(micros));
    return std::string(buf, n) + fracao;
}

const char *onOff(bool v) { return v ? "on" : "off"; }

std::string juntar(const std::vector<std::string> &partes, const std::string &sep) {
    std::string r;
    for (std::size_t k = 0; k < partes.size(); ++k) r += (k ? sep : "") + partes[k];
    return r;
}

// NaN and infinities print as 0, because lround has no defined result for them.
std::string inteiro(double v) { return std::to_string(std::lround(std::isfinite(v) ? v : 0)); }

const char *nomeBt(Bt b) {
    switch (b) {
    case Bt::desligado: return "desligado";
    case Bt::iniciando: return "iniciando";
    case Bt::procurando: return "procurando";
    case Bt::erro: return "erro";
    case Bt::radioDesligado: return "radioDesligado";
    case Bt::semPermissao: return "semPermissao";
    case Bt::semSuporte: return "semSuporte";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so the compiler
    // can warn when a new state is left without a name.
    return "?";
}

const char *nomeTipo(TipoDispositivo t) {
    switch (t) {
    case TipoDispositivo::bluetooth: return "bluetooth";
    case TipoDispositivo::portaPropria: return "portaPropria";
    case TipoDispositivo::outro: return "outro";
    }
    return "?";
}

std::string linhaMotor(const Motor &m) {
    std::string l = std::string("motor: ") + (m.ligado() ? "LIGADO" : "DESLIGADO");
    if (m.erroMotor()) l += kPonto + *m.erroMotor();
    // The engine is asked for its state only while it is on; otherwise the off constant is printed
    // without a call.
    l += " · estado " + std::to_string(m.ligado() ? nativo::se_estado() : SE_STATE_OFF) +
         " (1=tocando 2=parado) · tocando=" + (m.saidaRodando().valor() ? "true" : "false");
    return l;
}

std::string linhaThreadAudio(const Motor &m) {
    const PrioridadeAudio &p = m.prioridadeAudio();
    // Tested before the priority, so a stopped engine shows a dash and is not reported as having
    // been refused real time.
    if (!m.ligado()) return "thread de audio: —";
    if (p.prioridade <= 0) return "thread de audio: prioridade normal (tempo real recusado)";
    return "thread de audio: tempo real, prioridade " + std::to_string(p.prioridade) +
           (p.origem == PrioridadeAudio::Origem::realtimeKit ? " (RealtimeKit)" : " (sistema)");
}

std::string linhaSlot(std::size_t i, const SlotInfo &s) {
    std::string l = std::string("slot ") + rotulosDosSlots[i] + ": " + s.ref + " \"" + s.nome + "\"";
    // progresso is a fraction: 0.42 prints "42%".
    if (s.carregando) l += " CARREGANDO " + inteiro(s.progresso * 100) + "%";
    if (s.erro) l += " ERRO: " + *s.erro;
    return l + " " + s.detalhe;
}

std::string linhaMotores(const Estado &e) {
    std::vector<std::string> partes;
    for (const char *camada : {"piano", "organ", "synth", "sample"}) {
        const std::string c = camada;
        partes.push_back(c + "=" + onOff(e.on(c + ".on")) + " nivel " + util::fixo(e.v(c + ".level"), 1));
    }
    return "motores: " + juntar(partes, kPonto) + " · synth osc=" + onOff(e.on("synth.osc")) +
           " camadaA=" + onOff(e.on("synth.la.on")) + " camadaB=" + onOff(e.on("synth.lb.on"));
}

std::string linhaSetups(const Fontes &f) {
    std::vector<std::string> partes;
    for (std::size_t n = 0; n < f.estado.setups.size(); ++n) {
        const auto &setup = f.estado.setups[n];
        // Empty positions are skipped but still counted, so the number shown is the position plus
        // one: a setup at index 2 prints as "3=" even if the first two are empty.
        if (!setup) continue;
        const bool pronto = f.estado.setupPronto(int(n));
        partes.push_back(std::to_string(n + 1) + "=" + setup->nome + (pronto ? "" : "(nao carregado)"));
    }
    return "setups: " + juntar(partes, kPonto);
}

std::string linhaVozes(const Medidores &m) {
    return "vozes: piano " + std::to_string(m.vozes[camadaPiano]) + " orgao " + std::to_string(m.vozes[camadaOrgao]) +
           " synth " + std::to_string(m.vozes[camadaSynth]) + " sample " + std::to_string(m.vozes[camadaSample]) +
           " · pico L " + util::fixo(m.picoE, 3) + " R " + util::fixo(m.picoD, 3) + " · cpu " +
           util::fixo(m.carga * 100, 1) + "% (pico " + inteiro(m.cargaMax * 100) + "%) · ram " + inteiro(m.memoriaMiB) +
           " MB";
}

std::string linhaPedal(const Estado &e) {
    return std::string("pedal/relogio: meio-pedal ") + onOff(e.cfg.booleano("meioPedal")) + " · sostenuto " +
           std::to_string(e.midi().presasNoSostenuto()) + " nota(s) presa(s) · clock externo " +
           (e.midi().relogioAtivo() ? "ATIVO " + util::fixo(e.v("master.tempo"), 1) + " BPM" : std::string("parado")) +
           " · tela " + (e.telaTravada.valor() ? "TRAVADA" : "livre");
}

std::string linhaMidi(const Fontes &f) {
    std::vector<std::string> partes;
    for (const DispositivoMidi &d : f.dispositivos)
        partes.push_back(d.nome + " [" + nomeTipo(d.tipo) + "]" +
                         (d.conexao == Conexao::conectado ? " (conectado)" : ""));
    // The device list follows in either case, so an error does not hide what was found. Devices
    // are parted by a bar, unlike the dot used between fields.
    return "midi: " + f.erroMidi.value_or("ok") + kPonto + juntar(partes, " | ");
}

std::string linhaMensagens(const Estado &e) {
    const auto &linhas = e.midi().linhasMonitor;
    // Keeps the last six lines: with ten, it starts at index 4. The size is compared first because
    // it is unsigned, and 4 - 6 would wrap to a huge index.
    const std::size_t inicio = linhas.size() > 6 ? linhas.size() - 6 : 0;
    return "ultimas mensagens: " + juntar(std::vector<std::string>(linhas.begin() + inicio, linhas.end()), " ; ");
}

}  // namespace

std::string texto(const Fontes &f) {
    const Estado &e = f.estado;
    const Motor &m = f.motor;
    std::vector<std::string> linhas;
    // The time must stay in this first line. Escritor leaves this line out when it compares
    // snapshots, so a clock value further down would cause a write on every tick.
    linhas.push_back("Orvalis · " + agoraIso() + " · linux " + QSysInfo::prettyProductName().toStdString());
    linhas.push_back(linhaMotor(m));
    linhas.push_back("formato: " + std::to_string(m.taxa()) + " Hz · bloco " + std::to_string(m.blocoAudio()) + kPonto +
                     util::fixo(m.latenciaMs(), 1) + " ms");
    linhas.push_back(linhaThreadAudio(m));
    linhas.push_back("saida: " + f.rota);
    linhas.push_back("android: ");
    linhas.push_back("master " + util::fixo(e.v("master.volume"), 1) + " dB · programa " + e.presetAtual.valor() +
                     (e.editado.valor() ? " (editado)" : ""));
    for (std::size_t i = 0; i < rotulosDosSlots.size(); ++i) {
        const SlotInfo &s = e.slot(i).valor();
        // The first two slots are listed even when empty; the others appear only once they have a
        // ref.
        if (i < 2 || !s.ref.empty()) linhas.push_back(linhaSlot(i, s));
    }
    linhas.push_back(linhaMotores(e));
    linhas.push_back(linhaSetups(f));
    linhas.push_back(linhaVozes(m.medidores()));
    const Medidores &md = m.medidores();
    // The total is the sum of the two causes given in brackets: 3 overloads and 2 delays print 5.
    linhas.push_back("estalos provaveis: " + std::to_string(md.sobrecargas + md.atrasos) + " (sobrecarga do motor " +
                     std::to_string(md.sobrecargas) + " · atraso do sistema " + std::to_string(md.atrasos) + ")");
    linhas.push_back(linhaPedal(e));
    const auto ultimo = f.erros.ultimoErro();
    linhas.push_back("erros do app: " + std::to_string(f.erros.contagem()) + (ultimo ? " · ultimo: " + *ultimo : ""));
    // The line exists only while a save error is recorded, so its absence means none is recorded
    // at the moment.
    if (const auto &falha = e.erroAoGravar.valor())
        linhas.push_back("gravacao: FALHOU (" + std::to_string(e.falhasAoGravar.valor()) + "x) · " + *falha);
    linhas.push_back(std::string("bluetooth: ") + nomeBt(f.estadoBt) + (f.msgBt ? kPonto + *f.msgBt : ""));
    linhas.push_back(linhaMidi(f));
    linhas.push_back(linhaMensagens(e));
    std::string r;
    for (const std::string &l : linhas) r += l + "\n";
    return r;
}

std::string Rota::ler(bool motorLigado) {
    if (!motorLigado) return "—";
    const std::int64_t agora = relogio_.agoraMs();
    // A reading is reused up to and including 999 ms of age. This spares the engine a query when
    // several callers ask in quick succession.
    if (lidaMs_ && agora - *lidaMs_ <= kValidadeRotaMs) return nome_;
    lidaMs_ = agora;
    std::array<char, 512> buf{};
    const int n =
        std::min<int>(nativo::se_rota(buf.data(), static_cast<int>(buf.size())), static_cast<int>(buf.size()));
    nome_ = n > 0 ? QString::fromUtf8(buf.data(), n).toStdString() : "—";
    return nome_;
}

Escritor::Escritor(std::function<std::string()> texto, std::function<Tarefa<std::string>()> pasta,
                   std::unique_ptr<DiscoPreferencias> disco)
    : texto_(std::move(texto)), pasta_(std::move(pasta)), arquivos_(std::move(disco)) {}

void Escritor::iniciar(Relogio &relogio) {
    // A second call keeps the running timer. The callback holds this, and the timer belongs to the
    // object, so it goes away along with it.
    if (!timer_) timer_ = relogio.repetir(kIntervaloMs, [this] { escrever(); });
}

Tarefa<void> Escritor::escrever() {
    try {
        const std::string t = texto_();
        // The first line only carries the time.
        const auto quebra = t.find('\n');
        // Everything after the first newline is what counts as content; a text without a newline
        // counts as empty.
        std::string resto = quebra == std::string::npos ? std::string() : t.substr(quebra + 1);
        if (resto == resto_) co_return;
        // Remembered before the wait below, so a tick that arrives while the folder is still being
        // found sees the same content and stops instead of starting a second write.
        resto_ = std::move(resto);
        const std::string pasta = co_await pasta_();
        arquivos_.gravar(pasta + "/diagnostico.txt", t);
    } catch (...) {  // support's snapshot never bothers the player
    }
}

namespace {

Rota &rotaDoApp() {
    // One instance for the whole process, so the snapshot and other callers of rotaDeSaida() share
    // the same remembered reading.
    static Rota rota(Relogio::doSistema());
    return rota;
}

}  // namespace

std::string rotaDeSaida() { return rotaDoApp().ler(Motor::i().ligado()); }

std::string diagnostico() {
    const Midi &midi = Midi::i();
    // The values are matched by position, so this order must follow the fields of Fontes. Two
    // neighbours of similar type could be swapped without a compile error.
    Fontes f{Estado::i(),
             Motor::i(),
             Erros::i(),
             rotaDeSaida(),
             midi.dispositivos.valor(),
             midi.erroMidi.valor(),
             midi.estadoBt.valor(),
             midi.msgBt.valor()};
    return texto(f);
}

void iniciarDiagnostico() {
    // Static because both the timer and the quit handler use it after this function has returned.
    // The folder is asked for at each write instead of being fixed here.
    static Escritor escritor(&diagnostico, [] { return Motor::i().pastaRegistros(); });
    // A static initialiser runs once, so calling this function again does not connect a second
    // quit handler. The handler pushes out what the writer still holds before the application
    // ends.
    static const bool aoSair = [] {
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { escritor.sincronizar(); });
        return true;
    }();
    (void)aoSair;
    escritor.iniciar(Relogio::doSistema());
}

}  // namespace nucleo::diagnostico

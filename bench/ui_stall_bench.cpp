// How long the UI thread stays away from its event loop while the app is
// played: the real start-up and main window, offscreen, over the fake engine,
// with a scripted session of what a player does between songs.
//
// A 1 ms precise timer on the UI thread reads the thread's own CPU clock at
// each tick; a gap is the CPU time the thread spent between two ticks, so a
// busy machine that takes the CPU away does not inflate it (time blocked in a
// system call, a disk sync, is not counted either: those are the stores', and
// go to workers). The figures are the largest gap and the 99th percentile of
// all the gaps of the session, in ms; the set-up of the session's material
// (programs, setlist, audio files) is not measured, and no note is played
// during it. Each part's figures on stderr come with the same ticks' gaps in
// wall time, which count every wait of the thread (a lock, a worker, the
// disk) and also the moments the machine did not run it at all.
//
// Meanwhile a second thread plays a note every 100 ms through the core's MIDI
// entry point (InterpreteMidi::mensagem), posted to the UI thread as MIDI input is:
// the note on, and its note off 40 ms later (a short key press). A note is
// late by the wall time from its due moment to its handling (the largest of
// its on and off); it is lost when its on and off reach the engine less than
// one audio block (256 frames at 48 kHz) apart, so that its off comes with its
// on. Each lost note is told on stderr with the part of the session it fell
// in, its moment on the monotonic clock, how late its on and off came and how
// late this thread itself got to send them: a note sent late, or a wall-time
// delay with no long gap in CPU time, is the machine's, not the app's.
//
// The session: every page shown 20 times in a shuffled order (the first time
// of each among them), 30 SoundFont presets loaded into the slots, 40 setup
// calls, a folder of 250 WAV files imported, 20 programs saved, 1,000 knob
// moves in ten turns each followed by its last-state save, and 1,000 steps
// through a setlist of 1,000 entries among 10,000 stored programs.
//
// Prints: ui_stall max_ms=<x> p99_ms=<y> notes_lost=<n> notes_late_ms_max=<z>
// and, on stderr, the same figures for each part of the session.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "motor_falso.h"
#include "nucleo/estado/estado.h"
#include "nucleo/importacao/importador.h"
#include "orvalis.h"
#include "ui/orvalis_app.h"

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

double cpuDaThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The gaps of the UI thread, by part of the session.
class Medidor {
public:
    Medidor() {
        tique_.setTimerType(Qt::PreciseTimer);
        tique_.setInterval(1);
        QObject::connect(&tique_, &QTimer::timeout, [this] { tique(); });
    }

    void parte(const char *nome) {
        partes_.push_back({nome, {}, {}});
        anterior_ = cpuDaThreadMs();
        anteriorParede_ = Relogio::now();
        tique_.start();
    }
    void pausar() { tique_.stop(); }

    struct Figuras {
        double max = 0, p99 = 0;
    };
    static Figuras figuras(std::vector<double> gaps) {
        if (gaps.empty()) return {};
        std::sort(gaps.begin(), gaps.end());
        return {gaps.back(), gaps[std::size_t(double(gaps.size() - 1) * 0.99)]};
    }
    std::vector<double> todas() const {
        std::vector<double> t;
        for (const auto &p : partes_) t.insert(t.end(), p.gaps.begin(), p.gaps.end());
        return t;
    }
    void relatarPartes() const {
        for (const auto &p : partes_) {
            const Figuras f = figuras(p.gaps), parede = figuras(p.gapsParede);
            std::fprintf(stderr, "  %-10s max_ms=%.2f p99_ms=%.2f wall_max_ms=%.2f wall_p99_ms=%.2f ticks=%zu\n",
                         p.nome, f.max, f.p99, parede.max, parede.p99, p.gaps.size());
        }
    }

private:
    void tique() {
        const double agora = cpuDaThreadMs();
        const auto agoraParede = Relogio::now();
        partes_.back().gaps.push_back(agora - anterior_);
        partes_.back().gapsParede.push_back(
            std::chrono::duration<double, std::milli>(agoraParede - anteriorParede_).count());
        anterior_ = agora;
        anteriorParede_ = agoraParede;
    }

    struct Parte {
        const char *nome;
        std::vector<double> gaps;
        std::vector<double> gapsParede;  // the same ticks in wall time: waits included
    };
    QTimer tique_;
    std::vector<Parte> partes_;
    double anterior_ = 0;
    Relogio::time_point anteriorParede_;
};

// The player: a note every 100 ms, its off 40 ms after its on.
class Pianista {
public:
    static constexpr auto periodo = std::chrono::milliseconds(100);
    static constexpr auto toque = std::chrono::milliseconds(40);
    static constexpr double blocoMs = 256.0 / 48.0;

    void comecar() {
        thread_ = std::thread([this] { tocar(); });
    }
    // The player stops playing, and the UI thread keeps turning until the
    // note in flight has gone out and been handled: a join, or the session's
    // unmeasured set-up, while the player still sends would hold that note's
    // on back until its off and lose it to the bench, not to the app.
    void pausar() {
        parte_ = nullptr;
        esperarNotas([this] { return !emVoo_; });
    }
    void parar() {
        parar_ = true;
        esperarNotas([this] { return terminou_.load(); });
        thread_.join();
    }

    // Notes sent from now on belong to this part of the session.
    void marcar(const char *parte) { parte_ = parte; }

    int perdidas() const {
        int n = 0;
        for (const Nota &nota : notas_) {
            if (ms(*nota.fimOn, *nota.fimOff) >= blocoMs) continue;
            ++n;
            std::fprintf(stderr,
                         "  lost note in %s at %.3f s: on late %.1f ms (sent %.1f ms late), off late %.1f ms (sent "
                         "%.1f ms late)\n",
                         nota.parte, std::chrono::duration<double>(nota.on.time_since_epoch()).count(),
                         ms(nota.on, *nota.fimOn), ms(nota.on, nota.envioOn), ms(nota.off, *nota.fimOff),
                         ms(nota.off, nota.envioOff));
        }
        return n;
    }
    double atrasoMaxMs() const {
        double m = 0;
        for (const Nota &n : notas_) m = std::max({m, ms(n.on, *n.fimOn), ms(n.off, *n.fimOff)});
        return m;
    }

private:
    struct Nota {
        Relogio::time_point on, off;
        Relogio::time_point envioOn, envioOff;  // when this thread got to send them
        std::optional<Relogio::time_point> fimOn, fimOff;
        const char *parte;
    };

    static double ms(Relogio::time_point de, Relogio::time_point ate) {
        return std::chrono::duration<double, std::milli>(ate - de).count();
    }

    void tocar() {
        auto proxima = Relogio::now();
        for (int i = 0; !parar_; ++i, proxima += periodo) {
            std::this_thread::sleep_until(proxima);
            emVoo_ = true;
            const char *parte = parte_;
            if (!parte) {
                emVoo_ = false;
                continue;
            }
            std::size_t k;
            {
                std::lock_guard trava(mutex_);
                k = notas_.size();
                notas_.push_back({proxima, proxima + toque, {}, {}, {}, {}, parte});
            }
            const auto nota = std::uint8_t(48 + i % 36);
            enviar(k, {0x90, nota, 90}, &Nota::envioOn, &Nota::fimOn);
            std::this_thread::sleep_until(proxima + toque);
            enviar(k, {0x80, nota, 0}, &Nota::envioOff, &Nota::fimOff);
            emVoo_ = false;
        }
        terminou_ = true;
    }

    // Turns the event loop until pronto() holds and every note sent is handled.
    template <class Pronto>
    void esperarNotas(Pronto pronto) {
        QEventLoop laco;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (!pronto()) return;
            std::lock_guard trava(mutex_);
            if (std::all_of(notas_.begin(), notas_.end(), [](const Nota &n) { return n.fimOff; })) laco.quit();
        });
        vigia.start(1);
        laco.exec();
    }

    void enviar(std::size_t k, std::vector<std::uint8_t> bytes, Relogio::time_point Nota::*envio,
                std::optional<Relogio::time_point> Nota::*fim) {
        {
            std::lock_guard trava(mutex_);
            notas_[k].*envio = Relogio::now();
        }
        QMetaObject::invokeMethod(
            qApp,
            [this, k, bytes = std::move(bytes), fim] {
                {
                    std::lock_guard trava(mutex_);
                    notas_[k].*fim = Relogio::now();
                }
                nucleo::Estado::i().midi().mensagem(bytes);
            },
            Qt::QueuedConnection);
    }

    std::thread thread_;
    std::atomic<bool> parar_ = false;
    std::atomic<bool> terminou_ = false;
    std::atomic<bool> emVoo_ = false;            // a note is being played: between its on and its off
    std::atomic<const char *> parte_ = nullptr;  // none: not measured, no notes played
    std::mutex mutex_;
    std::vector<Nota> notas_;
};

void esperarMs(int ms) {
    QEventLoop laco;
    QTimer::singleShot(ms, Qt::PreciseTimer, &laco, &QEventLoop::quit);
    laco.exec();
}

template <class T>
void esperar(const nucleo::Tarefa<T> &t) {
    while (!t.pronta()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A short sine as a 16-bit mono WAV.
void escreverWav(const fs::path &caminho, int nota) {
    constexpr int taxa = 48000, quadros = 4800;
    std::vector<std::int16_t> pcm(quadros);
    const double f = 440.0 * std::pow(2.0, (nota - 69) / 12.0);
    for (int i = 0; i < quadros; ++i) pcm[std::size_t(i)] = std::int16_t(8000 * std::sin(2 * M_PI * f * i / taxa));
    std::ofstream o(caminho, std::ios::binary);
    auto u32 = [&o](std::uint32_t v) { o.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&o](std::uint16_t v) { o.write(reinterpret_cast<const char *>(&v), 2); };
    o.write("RIFF", 4);
    u32(36 + quadros * 2);
    o.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(taxa);
    u32(taxa * 2);
    u16(2);
    u16(16);
    o.write("data", 4);
    u32(quadros * 2);
    o.write(reinterpret_cast<const char *>(pcm.data()), std::streamsize(pcm.size() * 2));
}

// 250 files named by instrument, note and velocity layer.
fs::path pastaDeWavs(const fs::path &base) {
    const fs::path pasta = base / "Bench Keys";
    fs::create_directories(pasta);
    const char *nomes[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    for (int i = 0; i < 250; ++i) {
        const int nota = 36 + i % 50, camada = i / 50;
        escreverWav(pasta / ("BenchKeys_" + std::string(nomes[nota % 12]) + std::to_string(nota / 12 - 1) + "_v" +
                             std::to_string(camada + 1) + ".wav"),
                    nota);
    }
    return pasta;
}

void sessao(ui::OrvalisApp &raiz, const fs::path &base) {
    Medidor medidor;
    Pianista pianista;
    nucleo::Estado &estado = nucleo::Estado::i();
    std::mt19937 aleatorio(31);
    const auto parte = [&](const char *nome) {
        medidor.parte(nome);
        pianista.marcar(nome);
    };
    const auto pausa = [&] {
        medidor.pausar();
        pianista.pausar();
    };

    // Material, not measured: ten setups of the factory programs.
    for (int i = 0; i < 10; ++i) {
        esperar(estado.aplicarPreset(estado.presets[std::size_t(i) % estado.presets.size()].id, false));
        estado.salvarSetup(i, "SETUP " + std::to_string(i + 1));
    }
    const fs::path wavs = pastaDeWavs(base);
    esperarMs(300);
    pianista.comecar();

    parte("paginas");
    std::vector<int> ordem;
    for (int vez = 0; vez < 20; ++vez)
        for (int p = 0; p < 5; ++p) ordem.push_back(p);
    std::shuffle(ordem.begin(), ordem.end(), aleatorio);
    for (int p : ordem) {
        raiz.estadoCasca().irPara(p);
        esperarMs(60);
    }

    parte("fontes");
    raiz.estadoCasca().irPara(0);
    for (int i = 0; i < 30; ++i) {
        esperar(estado.definirInstrumento(i % 2, "f:gm#0:" + std::to_string(i)));
        esperarMs(30);
    }

    parte("setups");
    for (int i = 0; i < 40; ++i) {
        esperar(estado.chamarSetup(i % 10));
        esperarMs(30);
    }

    parte("importar");
    raiz.estadoCasca().irPara(2);
    {
        const auto coleta = nucleo::importador::coletarPasta(wavs);
        esperar(coleta);
        esperar(nucleo::importador::importar(std::move(*coleta.resultado()), [](const std::string &) {}));
    }
    esperarMs(300);

    parte("programas");
    raiz.estadoCasca().irPara(3);
    for (int i = 0; i < 20; ++i) {
        estado.salvarComo("BENCH " + std::to_string(i), i % 2 == 0);
        esperarMs(60);
    }

    parte("knobs");
    raiz.estadoCasca().irPara(1);
    for (int volta = 0; volta < 10; ++volta) {
        for (int i = 0; i < 100; ++i) {
            estado.setNorm("piano.level", (volta % 2 ? 100 - i : i) / 100.0);
            esperarMs(8);
        }
        esperarMs(int(nucleo::Estado::atrasoSalvar.count()) + 200);
    }

    // Material, not measured: a library of 10,000 programs, 1,000 of them in the setlist.
    pausa();
    raiz.estadoCasca().irPara(0);
    esperarMs(100);
    for (int i = 0; i < 10000; ++i) {
        nucleo::Preset p;
        p.id = "bench" + std::to_string(i);
        p.nome = "PROGRAMA DO SHOW " + std::to_string(i);
        p.camadaA = "f:cordas";
        estado.presets.push_back(std::move(p));
    }
    estado.setlist.clear();
    for (int i = 0; i < 1000; ++i) estado.setlist.push_back("bench" + std::to_string(i * 10));
    estado._salvarPresets();
    estado.contadorCfg.incrementar();
    esperarMs(2000);

    parte("setlist");
    for (int i = 0; i < 1000; ++i) {
        estado.passo(1);
        esperarMs(10);
    }
    pausa();
    pianista.parar();

    medidor.relatarPartes();
    const Medidor::Figuras f = Medidor::figuras(medidor.todas());
    std::printf("ui_stall max_ms=%.2f p99_ms=%.2f notes_lost=%d notes_late_ms_max=%.1f\n", f.max, f.p99,
                pianista.perdidas(), pianista.atrasoMaxMs());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    // A home of its own: settings, the library and its imports.
    char modelo[] = "/tmp/orvalis_ui_stall_XXXXXX";
    const fs::path base = mkdtemp(modelo);
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(var, (base / var).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    apoio::MotorFalso motor;
    const int codigo = executarOrvalis(argc, argv, [&base](ui::OrvalisApp &raiz) {
        sessao(raiz, base);
        QCoreApplication::exit(0);
    });
    fs::remove_all(base);
    return codigo;
}

// The pad as the player hears it: the real engine in external mode, its
// output measured.
#include "nucleo/motor/pad.h"

#include "apoio.h"
#include "audio_riff.h"
#include "biblioteca_teste.h"
#include "motor_contado.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "render_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nucleo {

namespace {

constexpr int kTaxa = 48000;

// A steady sine of 2.08 s with no loop of its own: long enough for the
// engine to find one in it, short enough to run out while a chord holds.
std::vector<std::uint8_t> senoSemLoop() {
    const auto arquivo =
        std::filesystem::temp_directory_path() / ("orvalis_pad_seno_" + std::to_string(::getpid()) + ".wav");
    apoio::escreverSeno(arquivo, 480, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100'000);
    auto bytes = apoio::lerArquivo(arquivo);
    std::filesystem::remove(arquivo);
    return bytes;
}

struct PadNoMotor : ::testing::Test {
    apoio::MotorContado motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    apoio::BibliotecaDeTeste lib{{{.id = "seno", .nome = "Seno", .som = senoSemLoop()}}};
    Estado estado{relogio};
    std::unique_ptr<Pad> pad;

    void SetUp() override {
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        estado.uso.evento = [](const std::string &, const Json &) {};
        estado.porta().ligar();
        estado.cfg.definir("pad", {{"ref", "f:seno"}, {"fade", 0.3}}, false);
        pad = std::make_unique<Pad>(estado, lib.b, relogio);
        apoio::esperar(pad->carregarTimbre());
        ASSERT_FALSE(pad->timbre.valor().erro) << *pad->timbre.valor().erro;
    }
    void TearDown() override { pad.reset(); }
    void mudarPad(const std::string &chave, const Json &v) {
        Json mapa = estado.cfg.valor("pad");
        mapa[chave] = v;
        estado.cfg.definir("pad", mapa, false);
    }

    // The next ms milliseconds of the left channel.
    static std::vector<float> ouvir(int ms) { return se_test::channel(se_test::render(kTaxa / 1000 * ms), 0); }
    // Level of the last ms milliseconds of x.
    static double nivelNoFim(const std::vector<float> &x, int ms) {
        return se_test::rms(x, x.size() - std::size_t(kTaxa / 1000 * ms));
    }
};

}  // namespace

// A timbre whose samples have no loop (most General MIDI pads and strings
// of a small font) holds the chord for as long as the pad is on.
TEST_F(PadNoMotor, UmTimbreSemLoopSegueSoando) {
    mudarPad("oitava", 1);  // 60, 67, 72: the sample runs out in 2.1 s at most
    pad->ligar();
    const double cheio = nivelNoFim(ouvir(600), 200);  // faded in
    ASSERT_GT(cheio, 0.01);
    ouvir(2400);  // past the sample's end and the release after it
    EXPECT_GT(nivelNoFim(ouvir(500), 500), 0.5 * cheio);
}

// The stored volume reaches the engine when the pad goes on, and every change after.
TEST_F(PadNoMotor, OVolumeChegaAoMotor) {
    mudarPad("vol", -20.0);  // not the engine's own -6
    pad->ligar();
    const double baixo = nivelNoFim(ouvir(600), 200);
    ASSERT_GT(baixo, 0.001);
    pad->definirVolume(0);
    const double alto = nivelNoFim(ouvir(300), 200);
    EXPECT_NEAR(20 * std::log10(alto / baixo), 20, 1);
}

}  // namespace nucleo

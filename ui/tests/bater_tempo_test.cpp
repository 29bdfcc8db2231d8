/*
 * Checks how a series of taps becomes master.tempo: 60000 divided by the mean gap in milliseconds,
 * held between 40 and 240. The tap list is shared by the process, so the fixture clears it, and
 * each case first lets 5000 ms pass to begin a new series.
 */
#include "ui/palco/bater_tempo.h"

#include <gtest/gtest.h>

#include <vector>

#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "ui/base/servicos.h"

namespace {

class BaterTempo : public testing::Test {
protected:
    apoio::RelogioFalso relogio{1'000'000};
    nucleo::Estado estado{relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio}};

    BaterTempo() { palco::_toques().clear(); }
};

TEST_F(BaterTempo, SerieDeToquesDaOTempoDaMediaDosIntervalos) {
    struct Caso {
        const char *nome;
        std::vector<int> intervalos;  // ms before each tap after the first
        double tempo;
    };
    // At the sixth tap the 1000 ms gap drops out: 400, 400, 400 and 600 average 450. A lone tap
    // leaves the default 124.
    const Caso casos[] = {
        {"one tap", {}, 124},
        {"two taps 500 ms apart", {500}, 120},
        {"five taps 400 ms apart", {400, 400, 400, 400}, 150},
        {"a sixth tap drops the first", {1000, 400, 400, 400, 600}, 60000.0 / 450},
        {"2000 ms still one series, raised to 40", {2000}, 40},
        {"2001 ms starts a new series", {2001}, 124},
        {"a long pause starts over", {400, 2500, 500}, 120},
        {"two taps in one millisecond", {0}, 240},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        estado.restaurar("master.tempo");
        relogio.avancar(5000);  // a fresh series
        palco::baterTempo();
        for (int ms : c.intervalos) {
            relogio.avancar(ms);
            palco::baterTempo();
        }
        EXPECT_DOUBLE_EQ(estado.v("master.tempo"), c.tempo);
        EXPECT_LE(palco::_toques().size(), 5u);
    }
}

TEST_F(BaterTempo, UmRelogioDeParedeAtrasadoNaoMudaOIntervalo) {
    palco::baterTempo();
    // Gaps must come from the clock that only moves forward.
    relogio.ajustarParede(-3'600'000);
    relogio.avancar(500);
    palco::baterTempo();
    EXPECT_EQ(estado.v("master.tempo"), 120);
}

}  // namespace

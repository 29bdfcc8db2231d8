// The stage page's rules apart from widgets: widths, numbers, texts and the
// oscilloscope's points.
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <limits>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "ui/palco/regras.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The language is global and one test switches it to English, so it is set on both sides of each
// test. The destructor also runs when an ASSERT leaves a test early.
class RegrasPalco : public testing::Test {
protected:
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    RegrasPalco() { nucleo::Idioma::atual() = "pt"; }
    ~RegrasPalco() override { nucleo::Idioma::atual() = "pt"; }
};

TEST_F(RegrasPalco, PaginaEmDuasColunasA900ENumerosNaOrdemDeLeitura) {
    EXPECT_EQ(palco::layoutPalco(900), (palco::LayoutPalco{true, {1, 2, 3, 4}}));
    // One pixel below 900 the page has a single column, and the second entry becomes 4 while the
    // last two become 2 and 3.
    EXPECT_EQ(palco::layoutPalco(899), (palco::LayoutPalco{false, {1, 4, 2, 3}}));
    EXPECT_EQ(palco::_num(1), "01");
    EXPECT_EQ(palco::_num(12), "12");
}

// Each limit belongs to the wider form: 1000 still gives one line and 600 still gives two.
TEST_F(RegrasPalco, ResumoEmUmaDuasOuTresLinhas) {
    EXPECT_EQ(palco::formaResumo(1000), palco::FormaResumo::umaLinha);
    EXPECT_EQ(palco::formaResumo(999), palco::FormaResumo::duasLinhas);
    EXPECT_EQ(palco::formaResumo(600), palco::FormaResumo::duasLinhas);
    EXPECT_EQ(palco::formaResumo(599), palco::FormaResumo::tresLinhas);
}

TEST_F(RegrasPalco, LinhaDeEstadoDoMotor) {
    nucleo::Medidores m;
    EXPECT_EQ(palco::linhaStatus(48000, m), "48 kHz · 0 VOZES · CPU 0%");
    // The four engines' voices are added up: 3 + 2 + 1 + 4 = 10. The load is a fraction, so 0.236
    // rounds to 24%, and 44100 Hz is shown as 44 kHz.
    m.vozes = {3, 2, 1, 4};
    m.carga = 0.236;
    EXPECT_EQ(palco::linhaStatus(44100, m), "44 kHz · 10 VOZES · CPU 24%");
    // NaN must be caught before it is turned into a whole number, since that conversion is
    // undefined in C++; it reads as 0%.
    m.carga = nan;
    EXPECT_EQ(palco::linhaStatus(44100, m), "44 kHz · 10 VOZES · CPU 0%");
}

TEST_F(RegrasPalco, PesosDasZonasNuncaZero) {
    struct Caso {
        double s1, s2;
        std::array<int, 3> pesos;
    };
    // The weights fit the keys 21 to 108: s1 - 21, s2 - s1 and 109 - s2, each at least 1. For 48
    // and 72 that is 27, 24 and 37. For 12 and 13 the first would be -9 and becomes 1. Splits are
    // rounded first, so 47.6 and 72.4 act as 48 and 72, and NaN counts as 0, which leaves 109 for
    // the last zone.
    const Caso casos[] = {
        {48, 72, {27, 24, 37}}, {22, 72, {1, 50, 37}},      {12, 13, {1, 1, 96}},    {60, 108, {39, 48, 1}},
        {60, 115, {39, 55, 1}}, {47.6, 72.4, {27, 24, 37}}, {nan, nan, {1, 1, 109}},
    };
    for (const Caso &c : casos) EXPECT_EQ(palco::pesosZonas(c.s1, c.s2), c.pesos) << c.s1 << " " << c.s2;
    EXPECT_EQ(palco::textoSplit(48, 72), "SPLIT [C3 · C5]");
}

TEST_F(RegrasPalco, MotoresDeCadaZona) {
    // Defaults: which engines are on and where, read back from the state.
    estado.set("piano.on", 1);
    estado.set("organ.on", 0);
    estado.set("synth.on", 1);
    estado.set("sample.on", 1);
    for (const char *m : {"piano", "synth", "sample"})
        for (const char *z : {".zlo", ".zmid", ".zhi"}) estado.set(std::string(m) + z, 1);
    // The synth is left out of the low zone, and the sample engine is on but has no zone at all,
    // so being on is not enough to be listed.
    estado.set("synth.zlo", 0);
    estado.set("sample.zlo", 0);
    estado.set("sample.zmid", 0);
    estado.set("sample.zhi", 0);
    EXPECT_EQ(palco::motoresDaZona(estado, 0), (std::vector<int>{0}));
    // The results are engine indexes in the order piano, organ, synth, sample, so 2 is the synth.
    EXPECT_EQ(palco::motoresDaZona(estado, 1), (std::vector<int>{0, 2}));
    estado.set("piano.on", 0);
    estado.set("synth.on", 0);
    // The sample engine is still on here, yet the zone is empty because its zone switches are off.
    EXPECT_TRUE(palco::motoresDaZona(estado, 2).empty());
}

TEST_F(RegrasPalco, TextoDaRodaEDoRoteamento) {
    // The starting values are written out, so the test does not depend on the state's defaults.
    for (const char *k : {"wheel.cutoff", "wheel.reverb", "wheel.vibrato"}) estado.set(k, 0);
    EXPECT_EQ(palco::textoRoda(estado), "DESLIGADA");
    nucleo::Idioma::atual() = "en";
    EXPECT_EQ(palco::textoRoda(estado), "OFF");
    for (const char *k : {"wheel.cutoff", "wheel.reverb", "wheel.vibrato"}) estado.set(k, 1);
    EXPECT_EQ(palco::textoRoda(estado), "LP CUTOFF + REV SEND + VIBRATO");
    nucleo::Idioma::atual() = "pt";

    struct Caso {
        std::array<int, 4> fx;
        const char *linha;
    };
    // Engines with fx at 0 move from the effects chain to the DRY part. That part disappears when
    // no engine is dry, and a dash stands in for the chain's engines when all of them are.
    const Caso casos[] = {
        {{1, 1, 1, 1}, "ROUTING: PIANO+ORGAN+SYNTH+SAMPLE → FX1 → FX2 → AMP  |  → COMP → REVERB → EQ DE SALA"},
        {{0, 1, 1, 1},
         "ROUTING: ORGAN+SYNTH+SAMPLE → FX1 → FX2 → AMP  |  PIANO → DRY  |  → COMP → REVERB → EQ DE SALA"},
        {{0, 0, 0, 0},
         "ROUTING: — → FX1 → FX2 → AMP  |  PIANO+ORGAN+SYNTH+SAMPLE → DRY  |  → COMP → REVERB → EQ DE SALA"},
    };
    for (const Caso &c : casos) {
        // All four switches are written in each case, so nothing carries over from the one before.
        // The name order must match the order of the fx array.
        for (std::size_t m = 0; m < 4; ++m)
            estado.set(std::string(std::array{"piano", "organ", "synth", "sample"}[m]) + ".fx", c.fx[m]);
        EXPECT_EQ(palco::linhaRoteamento(estado), c.linha);
    }
}

TEST_F(RegrasPalco, ColunasDoRackESegmentosDeReducao) {
    EXPECT_EQ(palco::colunasRack(399), 1);
    EXPECT_EQ(palco::colunasRack(400), 2);
    EXPECT_EQ(palco::colunasRack(639), 2);
    EXPECT_EQ(palco::colunasRack(640), 3);
    EXPECT_EQ(palco::colunasRack(1339), 3);
    // The count goes from 3 straight to 6, with no width giving 4 or 5.
    EXPECT_EQ(palco::colunasRack(1340), 6);

    using S = std::array<bool, 5>;
    // Segments light from the last one towards the first: none at 0.2, one at 0.3, three at 5 and
    // all five at 12. NaN and infinity leave the meter dark instead of filling it.
    EXPECT_EQ(palco::segmentosGr(0.2), (S{false, false, false, false, false}));
    EXPECT_EQ(palco::segmentosGr(0.3), (S{false, false, false, false, true}));
    EXPECT_EQ(palco::segmentosGr(5), (S{false, false, true, true, true}));
    EXPECT_EQ(palco::segmentosGr(12), (S{true, true, true, true, true}));
    EXPECT_EQ(palco::segmentosGr(nan), (S{false, false, false, false, false}));
    EXPECT_EQ(palco::segmentosGr(inf), (S{false, false, false, false, false}));
    EXPECT_EQ(palco::decaimentoReverb(0), 0.4);
    EXPECT_EQ(palco::decaimentoReverb(3), 6.0);
}

TEST_F(RegrasPalco, MemoriaDoSlot) {
    struct Caso {
        double mib, orcamento;
        int vozes;
        const char *texto;
        double fracao;
    };
    // Use is in MiB and the budget in bytes: 2e9 / 1024³ is 1.86, shown as 1.9 GB, and 953.674 MiB
    // is almost exactly 1e9 bytes, hence 50%. Above the budget the text keeps the real 157% while
    // the fraction for the bar stops at 1. A budget that is zero, negative or NaN gives 0% without
    // a division.
    const Caso casos[] = {
        {0, 2e9, 0, "0 MB / 1.9 GB (0%)   0 VOZES", 0},
        {953.674, 2e9, 12, "954 MB / 1.9 GB (50%)   12 VOZES", 0.5},
        {3000, 2e9, 3, "3000 MB / 1.9 GB (157%)   3 VOZES", 1},
        {100, 0, 1, "100 MB / 0.0 GB (0%)   1 VOZES", 0},
        {100, -5, 1, "100 MB / 0.0 GB (0%)   1 VOZES", 0},
        {100, nan, 1, "100 MB / 0.0 GB (0%)   1 VOZES", 0},
        {nan, 2e9, 1, "0 MB / 1.9 GB (0%)   1 VOZES", 0},
    };
    for (const Caso &c : casos) {
        const palco::Memoria m = palco::memoria(c.mib, c.orcamento, c.vozes);
        EXPECT_EQ(m.texto, c.texto);
        EXPECT_NEAR(m.fracao, c.fracao, 0.001) << c.texto;
    }
    // Under a Portuguese locale the decimal stays a point.
    const std::string antes = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when a locale is not installed, so on a machine with neither of the
    // two this check is skipped.
    if (std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") || std::setlocale(LC_NUMERIC, "pt_PT.UTF-8")) {
        EXPECT_EQ(palco::memoria(0, 2e9, 0).texto, "0 MB / 1.9 GB (0%)   0 VOZES");
    }
    // The locale belongs to the whole process and must be put back. It was copied into a string
    // because later setlocale calls may overwrite the text returned by an earlier one.
    std::setlocale(LC_NUMERIC, antes.c_str());
}

TEST_F(RegrasPalco, TextosDoSlotCarregandoEComErro) {
    nucleo::SlotInfo s{"f:piano", "Grand", "amostra 3 de 8", true, 0.374, std::nullopt};
    EXPECT_EQ(palco::textoCarregando(s), "CARREGANDO SAMPLES  37%  amostra 3 de 8");
    // Progress is a fraction held between 0 and 1 before display: 1.7 reads as 100%, and NaN as
    // 0%.
    s.progresso = 1.7;
    EXPECT_EQ(palco::textoCarregando(s), "CARREGANDO SAMPLES  100%  amostra 3 de 8");
    s.progresso = nan;
    EXPECT_EQ(palco::textoCarregando(s), "CARREGANDO SAMPLES  0%  amostra 3 de 8");

    using L = std::pair<std::string, std::string>;
    // With no slot loaded, the two lines invite the user to choose a timbre.
    EXPECT_EQ(palco::linhasCamada({}), (L{"ESCOLHER TIMBRE ▾", "GM SEM PIANOS OU BIBLIOTECA"}));
    nucleo::SlotInfo camada{"f:gm#0:48", "Cordas", "kmv · 4 zonas", true, 0.5, "falhou"};
    EXPECT_EQ(palco::linhasCamada(camada), (L{"CORDAS  ▾", "CARREGANDO 50%"}));  // loading hides the error
    camada.carregando = false;
    // The error is shown exactly as it came, while the name and the detail are put in capitals.
    EXPECT_EQ(palco::linhasCamada(camada), (L{"CORDAS  ▾", "falhou"}));
    camada.erro.reset();
    EXPECT_EQ(palco::linhasCamada(camada), (L{"CORDAS  ▾", "KMV · 4 ZONAS"}));
}

TEST_F(RegrasPalco, RegistracoesRapidasEBarrasDoDialogo) {
    EXPECT_EQ(palco::registracaoRapida("888000004"), 7);
    EXPECT_EQ(palco::registracaoRapida("123456780"), std::nullopt);
    // The heights 180 and 270 are 0.9 of 200 and 300, while 450 gives 340 instead of 405. The
    // third width, 300 / 9 - 10 = 23.3, lies between the 18 and 30 of the other two cases.
    EXPECT_EQ(palco::barrasDoDialogo(300, 200), QSizeF(18, 180));
    EXPECT_EQ(palco::barrasDoDialogo(1000, 450), QSizeF(30, 340));
    EXPECT_EQ(palco::barrasDoDialogo(600, 300), QSizeF(300.0 / 9 - 10, 270));
}

TEST_F(RegrasPalco, PreviaDoEscopo) {
    // Pulse at shape 0: a square, 0.8 for the first half of each of three periods.
    const auto pulso = palco::valoresEscopo({}, 1, 0);
    // 240 points are three periods of 80. The first 40 of each are high, which makes 120, and
    // point 40 is the first low one.
    ASSERT_EQ(pulso.size(), 240u);
    EXPECT_EQ(std::count(pulso.begin(), pulso.end(), 0.8), 120);
    EXPECT_EQ(pulso[0], 0.8);
    EXPECT_EQ(pulso[40], -0.8);
    // At 100 the high part lasts 6 % of each period: 5 of its 80 points (0.06 × 80 = 4.8).
    const auto estreito = palco::valoresEscopo({}, 1, 1);
    EXPECT_EQ(std::count(estreito.begin(), estreito.end(), 0.8), 15);
    // The saw without sub at 0: a ramp from -0.6 in each period.
    const auto serra = palco::valoresEscopo({}, 0, 0);
    EXPECT_DOUBLE_EQ(serra[0], -0.6);
    // Halfway through a period the ramp has climbed 0.6 from -0.6, and at point 80 the next period
    // starts again from the bottom.
    EXPECT_DOUBLE_EQ(serra[40], 0);
    EXPECT_DOUBLE_EQ(serra[80], -0.6);
    for (double y : serra) EXPECT_LE(std::abs(y), 0.6);
    // One sample is not a signal: still the preview.
    const float um = 0.5f;
    EXPECT_EQ(palco::valoresEscopo({&um, 1}, 1, 0).size(), 240u);
}

TEST_F(RegrasPalco, EscopoAoVivoEscalado) {
    std::array<float, 256> a{};
    const auto plano = palco::valoresEscopo(a, 0, 0);
    ASSERT_EQ(plano.size(), 256u);
    // Silence must stay at zero: a gain taken from a peak of 0 would otherwise divide by zero.
    for (double y : plano) EXPECT_EQ(y, 0);
    const QPolygonF linha = palco::caminhoEscopo(plano, {600, 62});
    // Zero is drawn at half the height, 62 / 2 = 31, and the 256 points span the full width from 0
    // to 600.
    EXPECT_EQ(linha.first(), QPointF(0, 31));
    EXPECT_EQ(linha.last(), QPointF(600, 31));

    a[10] = 0.01f;  // quiet: magnified at most 17 times
    // Reaching 0.85 from 0.01 would take a gain of 85; the limit of 17 gives 0.17, so faint noise
    // does not fill the display.
    EXPECT_NEAR(palco::valoresEscopo(a, 0, 0)[10], 0.01 * 17, 1e-6);
    a[20] = -2.0f;  // loud: its largest sample reaches 85 %
    const auto alto = palco::valoresEscopo(a, 0, 0);
    EXPECT_NEAR(alto[20], -0.85, 1e-9);
    // One gain serves the whole buffer: 0.85 / 2 = 0.425, which takes the sample of 0.01 to
    // 0.00425.
    EXPECT_NEAR(alto[10], 0.01 / 2 * 0.85, 1e-6);
    a[30] = std::numeric_limits<float>::quiet_NaN();
    a[31] = std::numeric_limits<float>::infinity();
    const auto comNan = palco::valoresEscopo(a, 0, 0);
    EXPECT_EQ(comNan[30], 0);
    EXPECT_EQ(comNan[31], 0);
    // Samples that are not finite are drawn as 0 and also left out of the peak; had infinity
    // counted, the gain would have dropped to 0 and flattened the trace.
    EXPECT_NEAR(comNan[20], -0.85, 1e-9);
}

TEST_F(RegrasPalco, GuardaDasDrawbarsNoCronometro) {
    constexpr std::int64_t base = 1'000'000'000;  // far from other tests' openings
    // The times are in microseconds, so 600000 is the 600 ms guard. The calls depend on their
    // order, because an accepted one is remembered. The refused call does not restart the wait:
    // the last one comes only 1 µs after it and is accepted.
    EXPECT_TRUE(palco::podeAbrirDrawbars(base));
    EXPECT_FALSE(palco::podeAbrirDrawbars(base + 599999));
    EXPECT_TRUE(palco::podeAbrirDrawbars(base + 600000));
}

}  // namespace

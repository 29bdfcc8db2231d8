// The on-screen keyboard: geometry and hit tests as tables, the lights' step,
// touches and the mouse through Qt's own event paths, the bar's actions, what
// repaints, and pictures of it.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "apoio.h"
#include "medicao_falsa.h"
#include "motor_falso.h"
#include "nucleo/estado/estado.h"
#include "pinturas.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/base/transicao.h"
#include "ui/casca/casca.h"
#include "ui/casca/indicadores.h"
#include "ui/controles/aviso.h"
#include "ui/teclado_tela/area_teclas.h"
#include "ui/teclado_tela/barra_teclado.h"
#include "ui/teclado_tela/recolhido.h"
#include "ui/teclado_tela/teclado_tela.h"

namespace {

using nucleo::Json;
using teclado_tela::brancas;

// ---- Geometry ----

TEST(Brancas, SaoAsCinquentaEDuasTeclasBrancasDeA0AC8) {
    // Index 0 is A0 and index 2 is C1. Each octave adds 7, so middle C is at 2 + 3 * 7 = 23 and C8
    // closes the table at 51.
    EXPECT_EQ(brancas[0], 21);
    EXPECT_EQ(brancas[2], 24);
    EXPECT_EQ(brancas[23], 60);
    EXPECT_EQ(brancas[51], 108);
    int pretas = 0;
    // The loop runs over the whole MIDI range, not just the piano's, so a note outside 21 to 108
    // that was given an index would fail against the table.
    for (int n = 0; n < 128; ++n) {
        const int i = teclado_tela::indiceBranca(n);
        if (i >= 0) {
            EXPECT_EQ(brancas[i], n);
        }
        if (n >= 21 && n <= 108) {
            // Within the piano each note is exactly one of the two, white with an index or black
            // without.
            EXPECT_NE(i >= 0, teclado_tela::ehPreta(n)) << n;
        }
        pretas += n >= 21 && n <= 108 && teclado_tela::ehPreta(n);
    }
    // 88 keys less the 52 white ones.
    EXPECT_EQ(pretas, 36);
    // Numbers just outside the MIDI range must give -1 as well, not a read past a table.
    EXPECT_EQ(teclado_tela::indiceBranca(-1), -1);
    EXPECT_EQ(teclado_tela::indiceBranca(128), -1);
}

TEST(GeometriaTeclado, AlturaPelaJanelaPeloArrastoOuPeloGuardado) {
    struct Caso {
        QSizeF janela;
        std::optional<double> arrasto, salva;
        double altura, maxima;
    };
    // A drag wins over the stored height, which wins over the default, and the result is then kept
    // between 64 and 0.45 of the window. For 900 px that maximum is 405. For 100 px it would be
    // 45, so the minimum of 64 takes its place and both numbers are 64.
    const Caso casos[] = {
        {{1440, 900}, {}, {}, 120, 405},   {{500, 700}, {}, {}, 100, 315},
        {{800, 900}, {}, {}, 150, 405},    {{800, 500}, {}, {}, 110, 225},  // 0.22 of the height
        {{360, 100}, {}, {}, 64, 64},      {{1440, 900}, {}, 500, 405, 405},
        {{1440, 900}, {}, 10, 64, 405},    {{1440, 900}, 170, 300, 170, 405},  // a drag in progress wins
        {{1440, 900}, 1000, {}, 405, 405},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.janela.width() << "x" << c.janela.height());
        const teclado_tela::AlturaTeclado a = teclado_tela::alturaTeclado(c.janela, c.arrasto, c.salva);
        EXPECT_DOUBLE_EQ(a.altura, c.altura);
        EXPECT_DOUBLE_EQ(a.maxima, c.maxima);
    }
}

TEST(GeometriaTeclado, TeclaEInicioPeloEspacoEPeloGuardadoLimitados) {
    struct Caso {
        double largura, larguraJanela;
        teclado_tela::AjustesTeclado ajustes;
        double tecla, inicio;
    };
    // The expected starts fit 23 - 7 * round(visible / 14), which keeps middle C near the centre
    // and begins on a C. For 840 px, 28 keys of 30 px show, so 23 - 14 = 9. A start is held
    // between 0 and 52 less the keys visible, and a key is never narrower than the width over 52.
    const Caso casos[] = {
        {1440, 1440, {}, 30, 2},           // 48 keys: middle C three octaves in
        {840, 1440, {}, 30, 9},            // 28 keys from C2
        {1600, 1600, {}, 1600.0 / 52, 0},  // everything shows, from A0
        {500, 500, {}, 34, 16},            // a narrow window has larger keys
        {840, 1440, {.tecla = 100}, 72, 23 - 7 * std::round(840.0 / 72 / 14)},
        {640, 1440, {.tecla = 10}, 16, 2},
        {840, 1440, {.inicio = 60}, 30, 52 - 28},
        {840, 1440, {.inicio = -3}, 30, 0},
        {840, 1440, {.inicio = 10.5}, 30, 10.5},
        {2000, 2000, {.tecla = 16, .inicio = 20}, 2000.0 / 52, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.largura);
        const teclado_tela::GeometriaTeclado g =
            teclado_tela::geometriaTeclado(c.largura, 120, c.larguraJanela, c.ajustes);
        EXPECT_DOUBLE_EQ(g.tecla(), c.tecla);
        EXPECT_DOUBLE_EQ(g.inicio(), c.inicio);
        EXPECT_DOUBLE_EQ(g.largura(), c.largura);
    }
}

TEST(GeometriaTeclado, AjustesAusentesEstranhosOuNaoFinitosContamComoAusentes) {
    struct Caso {
        Json cfg;
        bool visivel;
        bool temNumeros;
    };
    Json infinito = Json::object();
    infinito["tecladoAltura"] = std::numeric_limits<double>::infinity();
    infinito["tecladoTecla"] = std::numeric_limits<double>::quiet_NaN();
    infinito["tecladoInicio"] = -std::numeric_limits<double>::infinity();
    const Caso casos[] = {
        {Json::object(), true, false},
        {Json{{"tecladoTela", false}}, false, false},
        {Json{{"tecladoTela", true}}, true, false},
        {Json{{"tecladoTela", "false"}, {"tecladoAltura", "200"}}, true, false},
        {Json{{"tecladoTela", 0}, {"tecladoTecla", true}, {"tecladoInicio", nullptr}}, true, false},
        {Json{{"tecladoAltura", Json::array({200})}, {"tecladoTecla", Json::object()}}, true, false},
        {infinito, true, false},
        {Json{{"tecladoAltura", 200}, {"tecladoTecla", 40.5}, {"tecladoInicio", 3}}, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cfg.dump());
        const teclado_tela::AjustesTeclado a = teclado_tela::ajustesTeclado(c.cfg);
        // Just the boolean false hides the keyboard. The string "false" and the number 0 have the
        // wrong type, so they count as absent and it stays visible.
        EXPECT_EQ(a.visivel, c.visivel);
        // One flag serves the three numbers, so a row that sets a single strange value also checks
        // that the other two stay absent. Whole numbers such as 200 and 3 are accepted as well as
        // fractions.
        EXPECT_EQ(a.altura.has_value(), c.temNumeros);
        EXPECT_EQ(a.tecla.has_value(), c.temNumeros);
        EXPECT_EQ(a.inicio.has_value(), c.temNumeros);
    }
}

TEST(GeometriaTeclado, AcertaTeclaEVelocidadePelaPosicao) {
    // 840 px of 30 px keys from C2 (36), 120 px high: black keys end at 78.2.
    const teclado_tela::GeometriaTeclado g(840, 120, 30, 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        QPointF ponto;
        std::optional<teclado_tela::ToqueTecla> toque;
    };
    const Caso casos[] = {
        {{0, 60}, teclado_tela::ToqueTecla{36, 80}},
        // The light strip plays the key below it, softest.
        {{15, 0}, teclado_tela::ToqueTecla{36, 40}},
        {{15, 5}, teclado_tela::ToqueTecla{36, 40}},
        // Beside a black key: the white key's scale.
        {{15, 50}, teclado_tela::ToqueTecla{36, 72}},
        // The black key's own, shorter scale; its left edge is in, its right edge out.
        {{30, 50}, teclado_tela::ToqueTecla{37, 91}},
        {{20.7, 50}, teclado_tela::ToqueTecla{37, 91}},
        {{39.3, 50}, teclado_tela::ToqueTecla{38, 72}},
        {{30, 78.19}, teclado_tela::ToqueTecla{37, 127}},
        // Below the black keys.
        {{30, 78.2}, teclado_tela::ToqueTecla{38, 94}},
        // y equal to the height still plays; x equal to the width is outside.
        {{45, 120}, teclado_tela::ToqueTecla{38, 127}},
        {{839.9, 100}, teclado_tela::ToqueTecla{83, 111}},
        {{840, 100}, std::nullopt},
        {{-0.1, 100}, std::nullopt},
        {{45, 120.01}, std::nullopt},
        {{45, -0.01}, std::nullopt},
        {{nan, 50}, std::nullopt},
        {{45, nan}, std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ponto.x() << "," << c.ponto.y());
        const auto t = g.notaEm(c.ponto);
        // This has to stop the test on a mismatch, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(t.has_value(), c.toque.has_value());
        if (t) {
            EXPECT_EQ(*t, *c.toque) << t->nota << " " << t->velocidade;
        }
    }
    // The ends of the range: A#0 over the first boundary, no key past C8.
    const teclado_tela::GeometriaTeclado todas(1560, 120, 30, 0);
    // From start 0, x 30 is the line between A0 and B0, where A#0 lies. The 52 keys take up 1560
    // px, which is why x 1580 in a wider area hits nothing.
    EXPECT_EQ(todas.notaEm({30, 40})->nota, 22);
    EXPECT_EQ(todas.notaEm({1559, 40})->nota, 108);
    EXPECT_EQ(teclado_tela::GeometriaTeclado(1600, 120, 30, 0).notaEm({1580, 100}), std::nullopt);
    // Starting at index 40 leaves 12 keys in view, so the keys stop at 12 * 30 = 360 although the
    // area goes on to 600. Just past that edge, at the height of the black keys, there is no C#8
    // either.
    const teclado_tela::GeometriaTeclado passada(600, 120, 30, 40);  // C8 ends at 360
    EXPECT_EQ(passada.notaEm({340, 40})->nota, 108);
    EXPECT_EQ(passada.notaEm({365, 40}), std::nullopt);
}

TEST(GeometriaTeclado, ForcaVaiDe40A127) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The scale is 40 + 87 * t, rounded: 0.25 gives 61.75, so 62, and 0.5 gives 83.5, so 84.
    // Values outside 0 to 1 are held at the ends, and NaN counts as 0 instead of reaching the
    // conversion to an integer.
    const std::pair<double, int> casos[] = {{0, 40}, {1, 127}, {0.5, 84}, {-1, 40}, {2, 127}, {nan, 40}, {0.25, 62}};
    for (const auto &[t, v] : casos) EXPECT_EQ(teclado_tela::GeometriaTeclado::forca(t), v) << t;
}

// ---- Lights ----

TEST(Luzes, PassoSobeNaHoraCaiPorSegundoEPiscaPorUmTempo) {
    teclado_tela::Presas presas{};
    presas[60] = 127;
    presas[62] = 1;
    // A struck key jumps to its full light in one step: 0.55 + 0.45 * velocity / 127, which is 1
    // for 127 and about 0.554 for velocity 1. The flash starts at 1 and already loses 3.2 per
    // second within that same step.
    teclado_tela::Luzes l = teclado_tela::luzes::passo({}, presas, 1.0 / 60);
    EXPECT_FLOAT_EQ(l.luz[60], 1.0f);
    EXPECT_NEAR(l.luz[62], 0.554, 0.001);
    EXPECT_FLOAT_EQ(l.flash[60], float(1 - 3.2 / 60));
    EXPECT_EQ(l.luz[61], 0.0f);

    // A note struck again while held does not flash anew.
    presas[60] = 90;
    // A step of 0 seconds lets nothing decay, so any difference in the flash could come just from
    // starting it again.
    const teclado_tela::Luzes outra = teclado_tela::luzes::passo(l, presas, 0);
    EXPECT_FLOAT_EQ(outra.flash[60], l.flash[60]);

    // Released: 2.4 per second down to dark.
    presas = {};
    l.flash = {};
    // The step starts from l, where key 60 still has light 1, and 2.4 * 0.1 takes off 0.24. The
    // light falls by a fixed amount per second, so the dimmer key loses the same 0.24.
    l = teclado_tela::luzes::passo(l, presas, 0.1);
    EXPECT_NEAR(l.luz[60], 1 - 0.24, 1e-6);
    EXPECT_NEAR(l.luz[62], 0.55354 - 0.24, 1e-5);

    // The flash of a strike lasts 0.3125 s: 18 frames of 1/60 s and part of the 19th.
    presas[70] = 100;
    teclado_tela::Luzes f = teclado_tela::luzes::passo({}, presas, 1.0 / 60);
    // After 18 steps the flash is at 1 - 3.2 * 18 / 60 = 0.04, still above zero, and the next step
    // would take it below, so it has to stop at exactly 0. Being settled needs the flash gone as
    // well as the light at its target, which is what later lets the animation stop.
    for (int i = 1; i < 18; ++i) f = teclado_tela::luzes::passo(f, presas, 1.0 / 60);
    EXPECT_GT(f.flash[70], 0.0f);
    EXPECT_FALSE(teclado_tela::luzes::assentadas(f, presas));
    f = teclado_tela::luzes::passo(f, presas, 1.0 / 60);
    EXPECT_EQ(f.flash[70], 0.0f);
    EXPECT_TRUE(teclado_tela::luzes::assentadas(f, presas));  // held, lit, and nothing moves
}

TEST(Luzes, PassoDoQuadroComecaEm1Por60ELimitaA0Ate0v1) {
    struct Caso {
        std::int64_t decorrido, anterior;
        double passo;
    };
    // Times are in microseconds. A previous time of 0 means there was no frame before, so the step
    // is a nominal 1/60 s. A gap of 484 ms is cut to 0.1 s, so that a stall does not make the
    // lights jump, and a clock that goes back gives 0 instead of a negative step.
    const Caso casos[] = {
        {16000, 0, 1.0 / 60}, {32000, 16000, 0.016}, {500000, 16000, 0.1}, {16000, 32000, 0}, {16000, 16000, 0},
    };
    for (const Caso &c : casos) EXPECT_DOUBLE_EQ(teclado_tela::luzes::passoDoQuadro(c.decorrido, c.anterior), c.passo);
}

TEST(Luzes, RotulosSoEmTeclasDe18PixelsOuMais) {
    const teclado_tela::CoresNotas cores{};
    const teclado_tela::Luzes luzes;
    // C1 sits at the left edge, so its label falls in a known rectangle near the foot of the first
    // key. The 3 px left out on each side keep the key's own edges from being counted as text.
    const auto rotulosEm = [&](double tecla) {
        const teclado_tela::GeometriaTeclado g(20 * tecla, 120, tecla, 2);  // C1 is the first key
        QImage imagem(int(g.largura()), 120, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&imagem);
        teclado_tela::pintarTeclas(p, {g, luzes, cores}, QRectF(imagem.rect()));
        // Painting has to end before the image is read.
        p.end();
        return apoio::pixeisPerto(imagem, QRect(3, 88, int(tecla) - 6, 26), 0xFF85848B, 12);
    };
    EXPECT_GT(rotulosEm(18), 0);
    EXPECT_EQ(rotulosEm(17.9), 0);
}

// ---- The keyboard in a window ----

class Teclado : public testing::Test {
protected:
    // The window is declared after the clock, the state, the engine and the services, so it is
    // destroyed before them, and a keyboard still holding notes can reach them while it goes. Keep
    // this order when adding members.
    apoio::RelogioFalso relogio{1'000'000};
    nucleo::Estado estado{relogio};
    apoio::MotorFalso motor;
    apoio::MedicaoFalsa medicao;
    ui::Troca troca{{.estado = &estado, .medicao = &medicao.medicao, .relogio = &relogio}};
    QWidget janela;
    // The window owns the keyboard through its layout. A test that deletes it itself must also
    // clear this pointer.
    teclado_tela::TecladoTela *teclado = nullptr;

    Teclado() { estado.porta().ligar(); }

    // Settings that should count from the start are stored before this call. It has to return void
    // for the ASSERT, and a failure there leaves just this function, not the test that called it.
    void montar(QSize tamanho = {1440, 900}) {
        auto *coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height, which keeps the keyboard at the foot of the window
        // as it grows and shrinks.
        coluna->addStretch(1);
        teclado = new teclado_tela::TecladoTela;
        coluna->addWidget(teclado);
        janela.resize(tamanho);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        rodar();
        deixarAssentar();
        // Cleared last, so that a test's log begins with its own notes and not with anything sent
        // while mounting.
        motor.chamadas.clear();
    }
    static void rodar() {
        // One round can post further events, such as a layout that follows a resize, so a few
        // rounds are run.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // One second on the fake clock outlasts both the flash of 0.3125 s and the fade of about 0.42
    // s.
    void deixarAssentar() { relogio.avancar(1000); }
    teclado_tela::TecladoTelaState &st() { return teclado->estado(); }
    teclado_tela::AreaTeclas &area() { return teclado->area(); }
    // The geometry is an empty optional until the first layout, so this may be called just after
    // montar().
    const teclado_tela::GeometriaTeclado &geo() { return *st().geometria(); }
    // A point on a white key, at a height, in key-area coordinates.
    QPoint naBranca(int nota, int y = 110) {
        // The point depends on the present scroll and key size, so take it again after either
        // changes. It works for white notes alone, since a black one has index -1. The usual y of
        // 110 is below the black keys and gives velocity 119.
        return QPoint(int(geo().retBranca(teclado_tela::indiceBranca(nota)).center().x()), y);
    }
    static QPointingDevice *tela() {
        // The device is made on first use and shared by the tests that follow in the same run.
        static QPointingDevice *d = QTest::createTouchDevice();
        return d;
    }
    // The piano layer's engine notes, in order: "+60" on, "-60" off.
    std::vector<std::string> notas() const {
        std::vector<std::string> r;
        for (const auto &c : motor.chamadas) {
            // Calls for other layers are left out, so a test that needs the whole traffic has to
            // compare motor.chamadas itself.
            if (c.nome == "se_note_on" && c.args[0] == 0) r.push_back("+" + std::to_string(int(c.args[1])));
            if (c.nome == "se_note_off" && c.args[0] == 0) r.push_back("-" + std::to_string(int(c.args[1])));
        }
        return r;
    }
    // Scrolls to a first white index as a stored setting would.
    void irPara(double inicio) {
        // The view moves because it follows the setting, so events must run before the geometry is
        // read. This also counts as a save, which is why tests read the save counter after calling
        // it.
        estado.cfg.definir("tecladoInicio", inicio);
        rodar();
    }
    using V = std::vector<std::string>;
};

TEST_F(Teclado, JanelaPadraoDa120PixelsDeTeclasDe30) {
    montar();
    EXPECT_EQ(teclado->height(), teclado_tela::TecladoTela::alturaBarra + 120);
    EXPECT_EQ(area().height(), 120);
    EXPECT_DOUBLE_EQ(geo().tecla(), 30);
    EXPECT_DOUBLE_EQ(geo().inicio(), 2);
    EXPECT_EQ(teclado->barra().primeiraTecla(), QStringLiteral("C1"));
    // Resizing alone must switch to the default of a narrow window, 34 px keys, 100 px high.
    janela.resize(500, 700);
    rodar();
    EXPECT_EQ(area().height(), 100);
    EXPECT_DOUBLE_EQ(geo().tecla(), 34);
}

TEST_F(Teclado, ValoresGuardadosForaDaFaixaSaoLimitadosENaoReescritos) {
    estado.cfg.definir("tecladoAltura", 500, false);
    estado.cfg.definir("tecladoTecla", 100, false);
    estado.cfg.definir("tecladoInicio", 60, false);
    montar();
    EXPECT_EQ(area().height(), 405);
    EXPECT_DOUBLE_EQ(geo().tecla(), 72);
    // Keys of 72 px leave 20 in view, so the last possible start is 32 and the stored 60 is held
    // there.
    EXPECT_DOUBLE_EQ(geo().inicio(), 52 - 1440.0 / 72);
    // Limits are applied when the values are used. Writing them back would lose the user's choice
    // for a window in which it fits again.
    EXPECT_EQ(estado.cfg.valor("tecladoAltura"), 500);
    EXPECT_EQ(estado.cfg.valor("tecladoTecla"), 100);
    EXPECT_EQ(estado.cfg.valor("tecladoInicio"), 60);
}

TEST_F(Teclado, ToqueSoaComoUmaNotaMidiNoCanal1SemMexerNaEntradaMidi) {
    montar();
    // This counter tells incoming MIDI from notes played on the screen: the touch must leave it
    // alone, while the message further down must change it.
    const std::int64_t entrada = estado.midi().contadorEntrada.valor();
    QTest::touchEvent(&janela, tela()).press(0, naBranca(60), &area());
    // y 110 is 100 px into the 110 below the light strip: 40 + 87 * 100 / 110 is 119 after
    // rounding.
    EXPECT_EQ(estado.midi().presas[60], 119);
    EXPECT_TRUE(medicao.medicao.tecladoContado);
    // Copied before the release, so it holds the calls of the press alone and can be compared with
    // those of a single note-on message.
    const std::vector<apoio::Chamada> daTela = motor.chamadas;
    QTest::touchEvent(&janela, tela()).release(0, naBranca(60), &area());
    EXPECT_EQ(estado.midi().presas[60], 0);
    EXPECT_EQ(estado.midi().contadorEntrada.valor(), entrada);

    motor.chamadas.clear();
    // A note-on for channel 1 with the same note and velocity as the touch. The engine has to
    // receive the very same calls, on whatever layers they go to.
    estado.midi().mensagem({0x90, 60, 119});
    EXPECT_EQ(motor.chamadas, daTela);
    EXPECT_NE(estado.midi().contadorEntrada.valor(), entrada);
    estado.midi().mensagem({0x80, 60, 0});
}

TEST_F(Teclado, DoisDedosNaMesmaTeclaSoamUmaVezAteOUltimoSair) {
    montar();
    QTest::touchEvent(&janela, tela()).press(0, naBranca(60, 100), &area());
    // A touch event describes the fingers still down too, so the first is listed as stationary.
    // Both fingers are on middle C, and the second, though at a different height, must not strike
    // it again.
    QTest::touchEvent(&janela, tela()).stationary(0).press(1, naBranca(60, 60), &area());
    EXPECT_EQ(notas(), V{"+60"});
    QTest::touchEvent(&janela, tela()).release(0, naBranca(60, 100), &area()).stationary(1);
    EXPECT_EQ(notas(), V{"+60"});
    QTest::touchEvent(&janela, tela()).release(1, naBranca(60, 60), &area());
    EXPECT_EQ(notas(), (V{"+60", "-60"}));
}

TEST_F(Teclado, GlissandoTocaCadaTeclaSaindoEVoltandoDaArea) {
    montar();
    QTest::touchEvent(&janela, tela()).press(0, naBranca(60), &area());
    // Steps of 5 px on 30 px keys cannot jump over one, and y 110 stays below the black keys, so
    // the slide crosses C, D and E alone.
    for (int x = naBranca(60).x(); x <= naBranca(64).x(); x += 5)
        QTest::touchEvent(&janela, tela()).move(0, QPoint(x, 110), &area());
    EXPECT_EQ(notas(), (V{"+60", "-60", "+62", "-62", "+64"}));
    const std::vector<apoio::Chamada> ligadas = motor.de("se_note_on");
    // The slide keeps the same height, so the second key must get the same velocity as the first.
    EXPECT_EQ(ligadas[1].args[2], ligadas[0].args[2]);  // each with the velocity of where it entered

    motor.chamadas.clear();
    QTest::touchEvent(&janela, tela()).move(0, naBranca(64, -20), &area());  // above the keys
    EXPECT_EQ(notas(), V{"-64"});
    QTest::touchEvent(&janela, tela()).move(0, naBranca(64, 60), &area());
    QTest::touchEvent(&janela, tela()).move(0, QPoint(area().width() + 5, 60), &area());  // past the end
    QTest::touchEvent(&janela, tela()).move(0, naBranca(64, 60), &area());
    QTest::touchEvent(&janela, tela()).release(0, naBranca(64, 60), &area());
    // A finger that leaves the area lets its note go but is still followed: coming back strikes
    // the key again, after leaving by the top as well as by the right edge. The last entry is the
    // finger lifting.
    EXPECT_EQ(notas(), (V{"-64", "+64", "-64", "+64", "-64"}));
}

TEST_F(Teclado, CancelarDesativarOuEsconderSoltaCadaNotaUmaVez) {
    montar();
    // Three fingers on two keys: the third shares E4 with the second, so releasing once per finger
    // instead of once per key would show up as a second "-64".
    const auto segurarDuas = [&] {
        motor.chamadas.clear();
        QTest::touchEvent(&janela, tela()).press(0, naBranca(60), &area()).press(1, naBranca(64), &area());
        QTest::touchEvent(&janela, tela()).stationary(0).stationary(1).press(2, naBranca(64, 60), &area());
        ASSERT_EQ(notas(), (V{"+60", "+64"}));
    };
    segurarDuas();
    QTouchEvent cancelar(QEvent::TouchCancel, tela());
    QApplication::sendEvent(&area(), &cancelar);
    EXPECT_EQ(notas(), (V{"+60", "+64", "-60", "-64"}));
    QTest::touchEvent(&janela, tela()).release(0, naBranca(60), &area());  // lifts after a cancel send nothing
    EXPECT_EQ(notas().size(), 4u);

    // Losing the window or the mouse grab can mean that no release will arrive, so either has to
    // silence the keys at once.
    for (QEvent::Type tipo : {QEvent::WindowDeactivate, QEvent::UngrabMouse}) {
        segurarDuas();
        QEvent e(tipo);
        QApplication::sendEvent(&area(), &e);
        EXPECT_EQ(notas(), (V{"+60", "+64", "-60", "-64"})) << tipo;
        // The fingers are lifted on the test device as well, so that the next round can press the
        // same ids anew.
        QTest::touchEvent(&janela, tela()).release(0, {}, &area()).release(1, {}, &area()).release(2, {}, &area());
    }

    segurarDuas();
    teclado->barra().esconder().click();
    // The notes are released and the setting is stored within the click itself. Just the change to
    // the collapsed strip needs events to run.
    EXPECT_EQ(notas(), (V{"+60", "+64", "-60", "-64"}));
    EXPECT_EQ(estado.cfg.valor("tecladoTela"), false);
    rodar();
    EXPECT_TRUE(teclado->recolhido().isVisible());
    EXPECT_EQ(teclado->height(), teclado_tela::TecladoTela::alturaRecolhido);
    teclado->recolhido().click();
    rodar();
    EXPECT_TRUE(area().isVisible());
    EXPECT_EQ(estado.cfg.valor("tecladoTela"), true);
}

TEST_F(Teclado, EsconderOuDestruirComTeclasPresasSoltaTodas) {
    montar();
    st().pressionar(0, naBranca(60));
    // The mouse has an id of its own, so it can hold a key beside finger 0 without replacing it.
    st().pressionar(teclado_tela::TecladoTelaState::idMouse, naBranca(64));
    teclado->hide();
    EXPECT_EQ(notas(), (V{"+60", "+64", "-60", "-64"}));

    teclado->show();
    motor.chamadas.clear();
    st().pressionar(0, naBranca(60));
    // Two touches hold the same key, so the destructor has to release by key, giving a single note
    // off.
    st().pressionar(1, naBranca(60));
    delete teclado;  // the shell is rebuilt when the language changes
    teclado = nullptr;
    EXPECT_EQ(notas(), (V{"+60", "-60"}));
}

TEST_F(Teclado, UmIdRepetidoSoltaSuaNotaAntes) {
    montar();
    st().pressionar(7, naBranca(60));
    // The old note must go off before the new one starts. Otherwise the id would point at E4 and
    // nothing would be left to release middle C.
    st().pressionar(7, naBranca(64));  // its release was lost
    st().levantar(7);
    EXPECT_EQ(notas(), (V{"+60", "-60", "+64", "-64"}));
    // The count of touches per key must return to zero, or a later press of that key would be
    // taken for a second finger and stay silent.
    EXPECT_EQ(st().toques(60), 0);
    EXPECT_EQ(st().toques(64), 0);
}

TEST_F(Teclado, MouseEUmDedoJuntosEMouseFeitoDeToqueNaoConta) {
    montar();
    QTest::touchEvent(&janela, tela()).press(0, naBranca(60), &area());
    QTest::mousePress(&area(), Qt::LeftButton, {}, naBranca(64));
    QTest::mouseRelease(&area(), Qt::LeftButton, {}, naBranca(64));
    // The mouse plays and releases E4 while the finger holds middle C, so neither may end the
    // other's note.
    EXPECT_EQ(notas(), (V{"+60", "+64", "-64"}));

    // What Qt makes of a finger for widgets that ignore touches.
    const QPointF sol = naBranca(67);
    QMouseEvent sintetico(QEvent::MouseButtonPress, sol, sol, area().mapToGlobal(sol), Qt::LeftButton, Qt::LeftButton,
                          {}, Qt::MouseEventSynthesizedBySystem);
    QApplication::sendEvent(&area(), &sintetico);
    // The finger has already been handled as a touch. Counting the mouse event made from it would
    // play a second note, so the log keeps its three entries.
    EXPECT_EQ(notas().size(), 3u);
    QTest::touchEvent(&janela, tela()).release(0, naBranca(60), &area());
    EXPECT_EQ(notas(), (V{"+60", "+64", "-64", "-60"}));

    // The mouse slides like a finger.
    motor.chamadas.clear();
    apoio::apertar(area(), naBranca(60));
    apoio::mover(area(), naBranca(62));
    apoio::soltar(area(), naBranca(62));
    EXPECT_EQ(notas(), (V{"+60", "-60", "+62", "-62"}));
}

// A pen on a tablet reaches the widget as the mouse events Qt makes of it.
TEST_F(Teclado, CanetaTocaPelosEventosDeMouseQueOQtFaz) {
    montar();
    QPointingDevice caneta(QStringLiteral("caneta"), 77, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 3);
    for (QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF p = naBranca(60);
        // The source here is Qt and not the system as in the test above. A filter that refused
        // both kinds of made-up mouse event would leave the pen silent.
        QMouseEvent e(tipo, p, p, area().mapToGlobal(p), Qt::LeftButton,
                      tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {},
                      Qt::MouseEventSynthesizedByQt, &caneta);
        QApplication::sendEvent(&area(), &e);
    }
    EXPECT_EQ(notas(), (V{"+60", "-60"}));
}

TEST_F(Teclado, AntesDoPrimeiroLayoutNadaToca) {
    teclado_tela::TecladoTela naoMostrado;
    EXPECT_FALSE(naoMostrado.estado().geometria());
    // A state with no widget at all never receives a size, so each of its actions has to return
    // early instead of using an absent geometry.
    teclado_tela::TecladoTelaState sozinho;
    EXPECT_FALSE(sozinho.geometria());
    sozinho.pressionar(0, {100, 100});
    sozinho.oitava(1);
    sozinho.tamanho(1);
    sozinho._irNoMapa(10, 100, true);
    EXPECT_TRUE(motor.chamadas.empty());
    // No position could be worked out, so none may be stored: a made-up start would come back the
    // next time.
    EXPECT_FALSE(estado.cfg.contem("tecladoInicio"));
}

// ---- The bar ----

TEST_F(Teclado, OitavaCaiSempreNumDoEGuardaUmaVez) {
    montar({840, 900});  // 28 keys show: the start goes up to 24
    struct Caso {
        double de;
        int direcao;
        double para;
    };
    // The Cs are at 2, 9, 16 and 23. Going up from 0 stops at C1, and going down from there
    // reaches A0 at 0, since there is no lower C. From 10.5 down the next is 9, the C just passed.
    // From 23.5 up the C at 30 is out of reach, so the view ends at its maximum, 24.
    const Caso casos[] = {{0, 1, 2},  {9, 1, 16},    {10.5, -1, 9}, {2, -1, 0},
                          {3, -1, 2}, {23.5, 1, 24}, {24, -1, 23},  {16, 1, 23}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.de);
        irPara(c.de);
        const std::int64_t salvos = estado.contadorCfg.valor();
        st().oitava(c.direcao);
        EXPECT_DOUBLE_EQ(geo().inicio(), c.para);
        EXPECT_EQ(estado.cfg.valor("tecladoInicio"), c.para);
        EXPECT_EQ(estado.contadorCfg.valor(), salvos + 1);
    }
    irPara(0);
    // At either end the button that could not move the view is disabled.
    EXPECT_FALSE(teclado->barra().abaixo().isEnabled());
    EXPECT_TRUE(teclado->barra().acima().isEnabled());
    irPara(24);
    EXPECT_TRUE(teclado->barra().abaixo().isEnabled());
    EXPECT_FALSE(teclado->barra().acima().isEnabled());
    teclado->barra().abaixo().click();
    EXPECT_DOUBLE_EQ(geo().inicio(), 23);
}

TEST_F(Teclado, TamanhoMultiplicaPor1v2MantendoOCentro) {
    montar({840, 900});
    // Each step multiplies by 1.2 from 30. The fifth would give 74.65 and is held at 72.
    const double maiores[] = {36, 43.2, 51.84, 62.208, 72};
    for (double k : maiores) {
        const double centro = geo().inicio() + geo().visiveis() / 2;
        teclado->barra().maiores().click();
        EXPECT_NEAR(geo().tecla(), k, 1e-9);
        EXPECT_NEAR(estado.cfg.valor("tecladoTecla").get<double>(), k, 1e-9);
        // The centre can be kept just while the start is free to move. Once it is held at 0 or at
        // its maximum, the view has to shift, and the comparison is skipped.
        if (geo().inicio() > 0 && geo().inicio() < geo().inicioMaximo()) {
            EXPECT_NEAR(geo().inicio() + geo().visiveis() / 2, centro, 1e-9);
        }
    }
    rodar();
    EXPECT_FALSE(teclado->barra().maiores().isEnabled());
    teclado->barra().menores().click();
    // Going down divides by the same factor: 72 / 1.2 = 60. Having been held at the maximum, the
    // size does not retrace the steps up.
    EXPECT_NEAR(geo().tecla(), 60, 1e-9);

    // With every key showing there is nothing smaller to choose.
    estado.cfg.definir("tecladoTecla", 16);
    rodar();
    // 840 / 52 is about 16.15, more than the stored 16, so the key is widened until the 52 fill
    // the area.
    EXPECT_DOUBLE_EQ(geo().tecla(), 840.0 / 52 < 16 ? 16 : 840.0 / 52);
    EXPECT_FALSE(teclado->barra().menores().isEnabled());
    EXPECT_FALSE(teclado->barra().abaixo().isEnabled());
    EXPECT_FALSE(teclado->barra().acima().isEnabled());
    EXPECT_TRUE(teclado->barra().maiores().isEnabled());
}

TEST_F(Teclado, MapaCentraOToqueEIgnoraLarguraNula) {
    montar({840, 900});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        double x, largura;
        bool gravar;
        std::optional<double> inicio;
    };
    const Caso casos[] = {
        {500, 1000, true, 26 - 14.0},  // the middle: between E4 and F4
        {0, 1000, false, 0},
        {1000, 1000, false, 24},
        {10, 0, true, std::nullopt},
        {10, -5, true, std::nullopt},
        {10, nan, true, std::nullopt},
        {nan, 1000, true, std::nullopt},
        {std::numeric_limits<double>::infinity(), 1000, true, std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.largura);
        // Starting from 5, which no case expects, makes a call that was ignored easy to tell from
        // one that moved.
        irPara(5);
        const std::int64_t salvos = estado.contadorCfg.valor();
        st()._irNoMapa(c.x, c.largura, c.gravar);
        EXPECT_DOUBLE_EQ(geo().inicio(), c.inicio.value_or(5));
        // The setting follows the view even without gravar; what gravar adds is the save, seen in
        // the counter.
        EXPECT_DOUBLE_EQ(estado.cfg.valor("tecladoInicio").get<double>(), c.inicio.value_or(5));
        EXPECT_EQ(estado.contadorCfg.valor(), salvos + (c.gravar && c.inicio));
    }

    // Dragging along the map scrolls all the way and saves once, at the end.
    teclado_tela::MiniMapa &mapa = teclado->barra().mapa();
    const std::int64_t salvos = estado.contadorCfg.valor();
    apoio::arrastar(mapa, {2, 12}, {mapa.width() - 4.0, 0});
    EXPECT_DOUBLE_EQ(geo().inicio(), 24);
    EXPECT_EQ(estado.contadorCfg.valor(), salvos + 1);
    apoio::tocar(mapa, {mapa.width() / 2.0, 12});
    // The tolerance is there because the widget's middle need not fall exactly on the middle of a
    // key.
    EXPECT_NEAR(geo().inicio(), 12, 0.5);
    EXPECT_EQ(estado.contadorCfg.valor(), salvos + 2);
}

TEST_F(Teclado, ArrastarABarraMudaAAlturaEGuardaAoSoltar) {
    montar();
    teclado_tela::BarraTeclado &barra = teclado->barra();
    const std::int64_t salvos = estado.contadorCfg.valor();
    const QPointF grip(barra.width() / 2.0, 2);
    // The starting point is kept in screen coordinates, because the bar moves under the finger as
    // the height grows. Local coordinates would feed that movement back into the drag.
    const QPointF inicio = barra.mapToGlobal(grip);
    apoio::apertar(barra, grip);
    for (int i = 1; i <= 10; ++i) {
        // The bar rises with the finger: what counts is where the finger is on the screen.
        const QPointF global = inicio - QPointF(0, 5 * i);
        QMouseEvent e(QEvent::MouseMove, barra.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&barra, &e);
        rodar();
    }
    // Ten moves of 5 px upwards add 50 to the default of 120.
    EXPECT_EQ(area().height(), 170);
    // While dragging, the height is held apart from the settings, so the many moves cost a single
    // save at the end.
    EXPECT_EQ(estado.contadorCfg.valor(), salvos);
    EXPECT_FALSE(estado.cfg.contem("tecladoAltura"));
    apoio::soltar(barra, grip);
    EXPECT_EQ(estado.cfg.valor("tecladoAltura"), 170);
    EXPECT_EQ(estado.contadorCfg.valor(), salvos + 1);

    // Never past 0.45 of the window, never below 64.
    st().arrastarAltura(-1000);
    st().terminarArrasto();
    EXPECT_EQ(estado.cfg.valor("tecladoAltura"), 405);
    st().arrastarAltura(1000);
    st().terminarArrasto();
    rodar();
    EXPECT_EQ(estado.cfg.valor("tecladoAltura"), 64);
    EXPECT_EQ(area().height(), 64);
}

// The whole bar takes the height drag: from the mini-map and from a button
// too, which then neither scroll nor step.
TEST_F(Teclado, ArrastarDoMapaOuDeUmBotaoTambemMudaAAltura) {
    montar();
    teclado_tela::BarraTeclado &barra = teclado->barra();
    struct Caso {
        const char *nome;
        QWidget *onde;
    };
    const Caso casos[] = {{"mini-map", &barra.mapa()}, {"octave up", &barra.acima()}};
    int altura = area().height();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const double inicio = geo().inicio();
        // Off the map's centre, so a press that scrolled would show.
        const QPointF de(c.onde->width() / 4.0, c.onde->height() / 2.0);
        const QPointF global = c.onde->mapToGlobal(de);
        // The press lands on a child of the bar, which must not act on it yet, since it may turn
        // into a height drag.
        apoio::apertar(*c.onde, de);
        for (int i = 1; i <= 10; ++i) {
            const QPointF g = global - QPointF(0, 3 * i);
            QMouseEvent e(QEvent::MouseMove, c.onde->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(c.onde, &e);
            rodar();
        }
        // Released where the last move ended, so the release adds no movement of its own to the 30
        // px.
        apoio::soltar(*c.onde, c.onde->mapFromGlobal(global - QPointF(0, 30)));
        rodar();
        EXPECT_EQ(area().height(), altura + 30);
        EXPECT_EQ(estado.cfg.valor("tecladoAltura"), altura + 30);
        // The start has to be unchanged: the map must not have scrolled at the press, nor the
        // button stepped at the release.
        EXPECT_DOUBLE_EQ(geo().inicio(), inicio);
        // Each drag starts from the height the one before it left.
        altura = area().height();
    }
}

TEST_F(Teclado, NotaForaDaVistaAcendeSetaEMapaSemBrilho) {
    montar({840, 900});
    irPara(9);  // C2 to B5
    deixarAssentar();
    // Taken once the lights have settled, since the later picture is compared with it pixel for
    // pixel.
    const QImage antes = apoio::imagemDe(area());
    EXPECT_FALSE(teclado->barra().acima().aceso());
    estado.midi().noteOn(3, 100, 90);  // MIDI on channel 4, above the view
    estado.midi().noteOn(3, 30, 90);   // and below it
    rodar();
    EXPECT_TRUE(teclado->barra().acima().aceso());
    EXPECT_TRUE(teclado->barra().abaixo().aceso());
    // Time passes so that any glow would have had frames in which to appear.
    relogio.avancar(100);
    EXPECT_EQ(apoio::imagemDe(area()), antes);  // no glow drawn for keys not shown

    teclado_tela::MiniMapa &mapa = teclado->barra().mapa();
    const double kw = mapa.width() / 52.0;
    const QImage imagem = apoio::imagemDe(mapa);
    const QRgb zona = teclado_tela::coresZona[estado.zona(100)];
    // The map gives each of the 52 white keys an equal share of its width. The middle of E7's
    // share, at y 20, must have the colour of the note's zone, while D7 beside it is not held and
    // keeps its grey.
    EXPECT_EQ(imagem.pixel(int((teclado_tela::indiceBranca(100) + 0.5) * kw), 20), zona);
    EXPECT_EQ(imagem.pixel(int((teclado_tela::indiceBranca(98) + 0.5) * kw), 20), 0xFF8E8D93);
    estado.midi().noteOff(3, 100);
    estado.midi().noteOff(3, 30);
    rodar();
    EXPECT_FALSE(teclado->barra().acima().aceso());
}

// The bar follows held notes at most once per screen frame, like the other
// displays of MIDI: the first change at once, the last state when the frame
// is over.
TEST_F(Teclado, BarraSegueAsNotasUmaVezPorQuadro) {
    montar({840, 900});
    irPara(9);  // C2 to B5
    deixarAssentar();
    teclado_tela::BarraTeclado &barra = teclado->barra();
    // Counts how often the map is painted, which stands for how often the bar took in a change.
    apoio::Pinturas doMapa(barra, {&barra.mapa()}, false);
    estado.midi().noteOn(3, 100, 90);  // above the view
    rodar();
    EXPECT_TRUE(barra.acima().aceso());
    EXPECT_EQ(doMapa.vezes, 1);
    // More within the same frame: nothing shows until it is over.
    estado.midi().noteOff(3, 100);
    rodar();
    // The events run after each note, so what holds the bar back is the limit per frame and not
    // several changes falling into one round.
    for (int nota : {30, 31, 32}) {  // below the view
        estado.midi().noteOn(3, nota, 90);
        rodar();
    }
    EXPECT_TRUE(barra.acima().aceso());
    EXPECT_FALSE(barra.abaixo().aceso());
    EXPECT_EQ(doMapa.vezes, 1);
    relogio.avancar(ui::Transicao::quadroMs);
    rodar();
    // The four changes made within the frame arrive together as their final state, with one more
    // painting of the map.
    EXPECT_FALSE(barra.acima().aceso());
    EXPECT_TRUE(barra.abaixo().aceso());
    EXPECT_EQ(doMapa.vezes, 2);
}

// ---- Lights and repaints ----

TEST_F(Teclado, LuzAnimaSoAteAssentarERepintaSoATeclaEOBrilho) {
    montar();
    apoio::Pinturas pinturas(area(), {&area()});
    estado.midi().noteOn(0, 60, 127);
    EXPECT_TRUE(st().animando());
    relogio.avancar(16);
    EXPECT_FLOAT_EQ(st().luzes().luz[60], 1.0f);
    relogio.avancar(400);
    EXPECT_FALSE(st().animando());  // held, lit, flash over: nothing moves
    // A keyboard at rest must leave no timer running, even with a key held and lit.
    EXPECT_EQ(relogio.timersAtivos(), 0);
    EXPECT_GT(pinturas.vezes, 0);
    const QRegion esperada = teclado_tela::regiaoDaLuz(geo(), 60);
    // Whatever was painted has to lie inside the region of this one key's light.
    EXPECT_EQ(pinturas.regiao.subtracted(esperada), QRegion());
    // The region itself is bounded too. If it covered the whole keyboard, the check above would
    // pass whatever was repainted.
    EXPECT_LT(esperada.boundingRect().width(), 4 * geo().tecla() + 2 * 21 + 4);

    pinturas.vezes = 0;
    relogio.avancar(1000);
    EXPECT_EQ(pinturas.vezes, 0);

    // Released: it fades within about 0.42 s, then stops.
    estado.midi().noteOff(0, 60);
    // After 300 ms at 2.4 per second, 0.28 of the light is left. 200 ms later it is past the 0.42
    // s it needs to go dark.
    relogio.avancar(300);
    EXPECT_TRUE(st().animando());
    EXPECT_GT(st().luzes().luz[60], 0.0f);
    relogio.avancar(200);
    EXPECT_FALSE(st().animando());
    EXPECT_EQ(st().luzes().luz[60], 0.0f);
}

TEST_F(Teclado, NotasNaoRepintamNadaForaDoTeclado) {
    casca::CascaState casca;
    casca::Casca janelaCasca(casca);
    janelaCasca.resize(1440, 900);
    janelaCasca.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janelaCasca));
    rodar();
    auto *tecladoCasca = janelaCasca.findChild<teclado_tela::TecladoTela *>();
    ASSERT_NE(tecladoCasca, nullptr);
    EXPECT_EQ(tecladoCasca->geometry().bottom(), janelaCasca.height() - 1);  // the last of the column
    relogio.avancar(1000);
    // The header's MIDI OUT light shows played notes by design; nothing else may repaint.
    std::vector<QWidget *> outros{&janelaCasca};
    // Everything outside the keyboard is watched, the window itself included, so a repaint
    // spreading through a shared parent is noticed too.
    for (QWidget *w : janelaCasca.findChildren<QWidget *>())
        if (w != tecladoCasca && !tecladoCasca->isAncestorOf(w) && !qobject_cast<casca::LedsMidi *>(w))
            outros.push_back(w);
    apoio::Pinturas fora(janelaCasca, outros, false);
    for (int n : {40, 60, 80}) estado.midi().noteOn(0, n, 100);
    // Long enough for the strikes to flash and settle; the longer wait after the release covers
    // the fade.
    relogio.avancar(500);
    for (int n : {40, 60, 80}) estado.midi().noteOff(0, n);
    relogio.avancar(1000);
    EXPECT_EQ(fora.vezes, 0);
}

// A notice floats over the lower half of the keys: the keys left in view are
// the same, pixel for pixel, as without it.
TEST_F(Teclado, UmAvisoNaoMudaAsTeclasQueDeixaAVista) {
    montar();
    const QImage sem = janela.grab().toImage();
    controles::aviso(&janela, QStringLiteral("Setup 1 salvo."));
    rodar();
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(rotulo, nullptr);
    const QRect teclas(area().mapTo(&janela, QPoint(0, 0)), area().size());
    // Without an overlap the comparison would hold trivially, so the notice must really lie over
    // the keys.
    ASSERT_TRUE(rotulo->geometry().intersects(teclas));
    const QImage com = janela.grab().toImage();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("teclado_sob_aviso")).isEmpty());
    int diferentes = 0;
    // Just the rows above the notice are compared, over the full width of the keys.
    for (int y = teclas.top(); y < rotulo->geometry().top(); ++y)
        for (int x = teclas.left(); x <= teclas.right(); ++x) diferentes += sem.pixel(x, y) != com.pixel(x, y);
    EXPECT_EQ(diferentes, 0);
    // Shows that the notice was in the second picture; otherwise two equal pictures would prove
    // nothing.
    EXPECT_NE(com.pixel(rotulo->geometry().center()), sem.pixel(rotulo->geometry().center()));
}

// In the smallest window a notice covers the middle of the keys: a press or a
// touch there, sent to the window as the system sends it, still plays the key.
TEST_F(Teclado, UmAvisoDeixaPassarCliquesEToquesParaAsTeclasSobEle) {
    montar({1024, 640});
    controles::aviso(&janela, QStringLiteral("Setup 1 salvo."));
    rodar();
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(rotulo, nullptr);
    // The column of middle C at the height of the notice's centre, so the point is on a key and
    // level with the notice.
    const QPoint tecla(area().mapTo(&janela, naBranca(60)).x(), rotulo->geometry().center().y());
    ASSERT_TRUE(QRect(area().mapTo(&janela, QPoint(0, 0)), area().size()).contains(tecla));
    // Sent to the native window and not to the key area, so that Qt itself looks for the widget
    // under the point. Sending it to the area would skip the very step in which the notice could
    // get in the way.
    QTest::mousePress(janela.windowHandle(), Qt::LeftButton, {}, tecla);
    QTest::mouseRelease(janela.windowHandle(), Qt::LeftButton, {}, tecla);
    EXPECT_EQ(notas(), (V{"+60", "-60"}));
    motor.chamadas.clear();
    QTest::touchEvent(janela.windowHandle(), tela()).press(0, tecla);
    QTest::touchEvent(janela.windowHandle(), tela()).release(0, tecla);
    EXPECT_EQ(notas(), (V{"+60", "-60"}));
}

// ---- Pictures ----

TEST_F(Teclado, Telas) {
    // The splits divide the keyboard into three zones, below 48, from 48, and from 72, and the
    // held notes are spread over all three.
    estado.set("split.1", 48);
    estado.set("split.2", 72);
    montar();
    for (int n : {36, 40, 43, 60, 63, 64, 67, 76, 79, 82}) estado.midi().noteOn(0, n, n % 2 ? 70 : 120);
    relogio.avancar(16 * 6);  // mid-flash
    const QImage imagem = apoio::imagemDe(area());
    // Read 12 px above the foot of the key, well below the black keys, so a neighbour does not
    // cover the point.
    const auto corNaBase = [&](int nota) { return imagem.pixel(naBranca(nota, area().height() - 12)); };
    const QRgb c4 = corNaBase(60), e5 = corNaBase(76), e2 = corNaBase(40), d4 = corNaBase(62);
    EXPECT_GT(qBlue(e2), qRed(e2) + 60);            // cyan below split.1
    EXPECT_GT(qRed(c4), qBlue(c4) + 60);            // coral between the splits
    EXPECT_GT(qGreen(e5), qBlue(e5) + 60);          // amber from split.2
    EXPECT_LT(std::abs(qRed(d4) - qBlue(d4)), 12);  // an unlit key stays grey
    EXPECT_FALSE(apoio::salvarTela(*teclado, QStringLiteral("teclado_1440_tres_zonas")).isEmpty());
    for (int n : {36, 40, 43, 60, 63, 64, 67, 76, 79, 82}) estado.midi().noteOff(0, n);
    deixarAssentar();

    // 700 / 52 is about 13.5, so here the minimum of 16 stands and is not widened, unlike in a
    // window 840 px wide.
    estado.cfg.definir("tecladoTecla", 16);
    janela.resize(700, 700);
    rodar();
    estado.midi().noteOn(0, 60, 127);
    relogio.avancar(16 * 4);
    EXPECT_DOUBLE_EQ(geo().tecla(), 16);
    EXPECT_FALSE(apoio::salvarTela(*teclado, QStringLiteral("teclado_teclas_pequenas")).isEmpty());
    estado.midi().noteOff(0, 60);

    teclado->barra().esconder().click();
    rodar();
    EXPECT_EQ(teclado->height(), teclado_tela::TecladoTela::alturaRecolhido);
    EXPECT_FALSE(apoio::salvarTela(*teclado, QStringLiteral("teclado_recolhido")).isEmpty());
}

}  // namespace

// The parameter-bound controls on a state of their own, timed by the fake clock.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/gestos.h"
#include "ui/base/servicos.h"
#include "ui/controles/arrasto.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/chave.h"
#include "ui/controles/knob.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/passo.h"
#include "ui/controles/seletor.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"

namespace {

using apoio::imagemDe;

// Each test gets its own state, fake clock and window, so nothing set in one test reaches the
// next.
class Controles : public testing::Test {
protected:
    // Declaration order matters: estado is built from relogio, and troca takes the addresses of
    // both. janela comes last, so it is destroyed first, taking its child controls with it while
    // the state and the clock still exist.
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio}};
    QWidget janela;

    Controles() {
        // The filled background gives the pixels around a control a known palette colour, which
        // the glow checks compare against.
        janela.setAutoFillBackground(true);
        janela.resize(400, 300);
    }
    template <class W>
    W *por(W *w, QPoint onde = {40, 40}) {
        // The window becomes the owner, so tests pass bare new expressions and delete nothing.
        // setParent also hides a widget, hence the show after it.
        w->setParent(&janela);
        w->move(onde);
        w->show();
        janela.show();
        return w;
    }
    // A binding refreshes on the next turn, its repaint on the one after.
    static void rodar() {
        // Two turns cover the refresh and the repaint; the third is slack.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// Compares channel by channel with an inclusive limit and ignores alpha: at tolerance 4, a red of
// 100 matches 104 but not 105.
bool perto(QRgb a, QRgb b, int tolerancia = 4) {
    return std::abs(qRed(a) - qRed(b)) <= tolerancia && std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia;
}

// Arrasto must keep the unrounded position between moves, as a fraction of the range. Twenty moves
// of -0.01 take 1.0 to 0.8, and 0.8 of 8 is 6.4, stored as 6.
TEST_F(Controles, ArrastoSomaOQueOPassoArredondaESegueQuemMexeuNoMeio) {
    controles::Arrasto a;
    for (int i = 0; i < 20; ++i) a.mover(estado, "organ.db0", -0.01);
    EXPECT_EQ(estado.v("organ.db0"), 6);  // from 8: each move alone would round back to 8

    // The outside change has to replace the kept fraction. 2 of 8 is 0.25, and 0.24 of 8 is 1.92,
    // which still rounds to 2; the old sum of 0.8 would have given 6.
    estado.set("organ.db0", 2);  // a controller moves it between two drags
    a.mover(estado, "organ.db0", -0.01);
    EXPECT_EQ(estado.v("organ.db0"), 2);
    for (int i = 0; i < 5; ++i) a.mover(estado, "organ.db0", +0.03);
    EXPECT_EQ(estado.v("organ.db0"), 3);  // 0.25 - 0.01 + 0.15 = 0.39 of 8

    // These moves add up to -2, far below the floor. Without a clamp on the kept fraction, the
    // next upward move would be swallowed by the debt; with it, 1/16 of 8 is 0.5, which rounds to
    // 1.
    for (int i = 0; i < 200; ++i) a.mover(estado, "organ.db0", -0.01);
    EXPECT_EQ(estado.v("organ.db0"), 0);
    a.mover(estado, "organ.db0", 1.0 / 16);  // the gesture stays at the floor, not 2 below it
    EXPECT_EQ(estado.v("organ.db0"), 1);
}

// Covers the three ways to turn a knob by hand: a drag, a pixel scroll and a wheel notch. Each has
// its own scale from pixels to range.
TEST_F(Controles, KnobArrastaRolaERestaura) {
    auto *k = por(new controles::Knob("organ.drive", 56, tema::ambar));
    const QPointF centro = QRectF(k->rect()).center();
    // dy follows the screen, so a negative value is an upward drag and raises the parameter.
    struct Caso {
        const char *nome;
        double inicio;
        double dy;
        Qt::KeyboardModifiers mods;
        double fim;
    };
    // The range is 0 to 10. A plain drag spans it in 180 px, so 90 px adds 5 and takes 4 to 9;
    // with Shift it takes 1200 px, so 180 px adds 180 / 1200 * 10 = 1.5.
    const Caso casos[] = {
        {"180 px para cima varrem tudo", 0, -180, {}, 10},
        {"180 px para baixo", 10, 180, {}, 0},
        {"90 px", 4, -90, {}, 9},
        {"Shift: 1200 px varrem tudo", 0, -1200, Qt::ShiftModifier, 10},
        {"Shift: 180 px", 0, -180, Qt::ShiftModifier, 1.5},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        estado.set("organ.drive", c.inicio);
        apoio::arrastar(*k, centro, {0, c.dy}, 30, c.mods);
        EXPECT_NEAR(estado.v("organ.drive"), c.fim, 1e-9);
    }
    estado.set("organ.drive", 4);
    apoio::arrastar(*k, centro, {120, 0});  // sideways does nothing
    EXPECT_EQ(estado.v("organ.drive"), 4);

    // Scrolling spans the range in 1500 px, so 150 px is worth 1 here, and the same distance back
    // returns to 4.
    apoio::rolar(*k, {0, 150});  // a trackpad: 150 px up is a tenth of the range
    EXPECT_NEAR(estado.v("organ.drive"), 5, 1e-9);
    apoio::rolar(*k, {0, -150});
    EXPECT_NEAR(estado.v("organ.drive"), 4, 1e-9);
    // The notch arrives with an empty pixel delta and 120 in the second one. Its step is a
    // constant in pixels, converted over the same 1500 px as the trackpad.
    apoio::rolar(*k, {}, {0, 120});  // one notch of a mouse wheel: a fixed step
    EXPECT_NEAR(estado.v("organ.drive"), 4 + 10 * ui::Gestos::pixelsPorPassoRoda / 1500, 1e-9);
    EXPECT_EQ(k->cursor().shape(), Qt::SizeVerCursor);
}

// Three controls share one key, so a double tap on one of them must show in the others through the
// state, with no link between the widgets.
TEST_F(Controles, ToqueDuploRestauraTodoControleDaChave) {
    auto *k1 = por(new controles::Knob("organ.drive", 56, tema::ambar), {10, 10});
    auto *k2 = por(new controles::Knob("organ.drive", 30, tema::ambar), {100, 10});
    auto *valor = por(new controles::Valor("organ.drive"), {200, 10});
    estado.set("organ.drive", 9);
    rodar();
    EXPECT_EQ(valor->texto(), QString::fromStdString(nucleo::params().at("organ.drive").texto(9)));
    // The fake clock stands still between the two taps, so they fall within the double-tap time
    // and bring 9 back to the default of 4.
    apoio::tocar(*k2);
    apoio::tocar(*k2);
    EXPECT_EQ(estado.v("organ.drive"), 4);
    rodar();
    EXPECT_EQ(valor->texto(), QString::fromStdString(nucleo::params().at("organ.drive").texto(4)));
    EXPECT_EQ(k1->pinturas(), k2->pinturas());  // both redrawn to the default

    // Lets the earlier pair of taps expire, so that the next tap starts a new count.
    relogio.avancar(ui::Gestos::tempoDuploMs + 1);
    estado.set("organ.drive", 9);
    apoio::tocar(*k1);
    relogio.avancar(ui::Gestos::tempoDuploMs + 1);  // too slow for a double tap
    apoio::tocar(*k1);
    EXPECT_EQ(estado.v("organ.drive"), 9);
}

// The armed target lives in the state, not in the knob. That is why arming one control can disarm
// another.
TEST_F(Controles, SegurarOuCliqueDireitoArmaOAprendizado) {
    auto *k1 = por(new controles::Knob("organ.drive", 56, tema::ambar), {10, 10});
    auto *k2 = por(new controles::Knob("organ.click", 56, tema::ambar), {100, 10});
    // A reference, so each valor() below reads the current target and not a copy taken here.
    const auto &alvo = estado.midi().alvoAprendendo;
    const QPointF c = QRectF(k1->rect()).center();

    apoio::apertar(*k1, c);
    // Advancing by exactly the hold time is enough: the limit is inclusive, and the target is
    // armed while the button is still down.
    relogio.avancar(ui::Gestos::tempoSegurarMs);
    EXPECT_EQ(alvo.valor(), "organ.drive");
    apoio::soltar(*k1, c);  // the release of a long press is no tap
    EXPECT_EQ(alvo.valor(), "organ.drive");

    // The target armed by the first press must come through this gesture unchanged, although the
    // button stays down for twice the hold time.
    apoio::apertar(*k1, c);
    apoio::mover(*k1, c + QPointF(0, -20));  // past the drag distance: a drag, not a long press
    relogio.avancar(2 * ui::Gestos::tempoSegurarMs);
    apoio::soltar(*k1, c + QPointF(0, -20));
    EXPECT_EQ(alvo.valor(), "organ.drive");

    // The right button acts on the press, with no release sent. On the knob that is already armed
    // it clears the target; on another it moves the target there.
    apoio::apertar(*k1, c, Qt::RightButton);
    EXPECT_EQ(alvo.valor(), std::nullopt);
    apoio::apertar(*k1, c, Qt::RightButton);
    apoio::apertar(*k2, c, Qt::RightButton);  // a second knob disarms the first
    EXPECT_EQ(alvo.valor(), "organ.click");
    rodar();
    // The picture is of the window because the learn ring is painted outside the knob: 28 is half
    // of 56, and 2 more lands beyond its edge, where an image of the knob alone has no pixels.
    const QImage imagem = imagemDe(janela);
    const QPoint anel1 = k1->geometry().center() + QPoint(28 + 2, 0);
    const QPoint anel2 = k2->geometry().center() + QPoint(28 + 2, 0);
    EXPECT_FALSE(perto(imagem.pixel(anel1), tema::ambar, 40));
    EXPECT_TRUE(perto(imagem.pixel(anel2), tema::ambar, 40));  // past the knob's own square
}

// The two knobs differ by one pixel in diameter to pin the limit at which the ring appears: 44 has
// it, 43 does not.
TEST_F(Controles, KnobDesenhaAnelSoA44ArcoSoAcimaDoMinimoEPontoDoControlador) {
    auto *k44 = por(new controles::Knob("organ.drive", 44, tema::ciano), {10, 10});
    auto *k43 = por(new controles::Knob("organ.click", 43, tema::ciano), {100, 10});
    estado.set("organ.drive", 0);
    estado.set("organ.click", 0);
    rodar();
    // The pixels probed below are the middle of the bottom row of each knob, row 43 for the larger
    // and row 42 for the smaller.
    const QImage a = imagemDe(*k44), b = imagemDe(*k43);
    EXPECT_TRUE(perto(a.pixel(22, 43), tema::poco, 8));  // the ring's well at the bottom, between the arc's ends
    EXPECT_FALSE(perto(b.pixel(21, 42), tema::poco, 8));
    // On the track, a sixth of the sweep from its start: grey at the minimum, the knob's colour past it.
    const QPoint trilho(22 - 19, 22);
    EXPECT_FALSE(perto(a.pixel(trilho), tema::ciano, 60));
    // Half the range lights half the sweep, well past the probed point at one sixth.
    estado.set("organ.drive", 5);
    rodar();
    EXPECT_TRUE(perto(imagemDe(*k44).pixel(trilho), tema::ciano, 60));

    // ccDe sees the new map at once, before anything is saved; only the painted knob waits for the
    // change counter.
    estado.cfg.definir("mapa", nucleo::Json::array({{{"alvo", "organ.drive"}, {"cc", 21}, {"ch", 0}}}), false);
    EXPECT_EQ(controles::ccDe("organ.drive"), QStringLiteral("21"));
    EXPECT_EQ(controles::ccDe("organ.click"), std::nullopt);
    // Stored JSON: an entry without a text target or a whole controller number is passed over.
    estado.cfg.definir("mapa",
                       nucleo::Json::array({{{"alvo", "organ.drive"}, {"cc", "21"}},
                                            {{"alvo", "organ.drive"}, {"cc", 21.5}},
                                            {{"alvo", 7}, {"cc", 3}},
                                            "lixo",
                                            {{"alvo", "organ.drive"}, {"cc", 22}, {"ch", 99}}}),
                       false);
    // Four entries fail in turn: cc as text, a fractional cc, a numeric target and a bare string.
    // The fifth is the first usable one, so 22 is returned.
    EXPECT_EQ(controles::ccDe("organ.drive"), QStringLiteral("22"));
    // A ch of 99 does not cost the entry its place; the number is just not kept in the result.
    EXPECT_EQ(controles::entradaDe("organ.drive"), (controles::EntradaMapa{"organ.drive", 22, 0, std::nullopt}));
    estado.salvarCfg();  // the change counter brings the binding in
    rodar();
    // The dot sits in the top right corner and is amber, so it can't be mistaken for the cyan arc
    // of this knob.
    EXPECT_TRUE(perto(imagemDe(*k44).pixel(44 - 3, 3), tema::ambar, 30));
}

// The painted diameter and the touch area are separate: a 24 px disc still gets a 40 by 40 widget.
TEST_F(Controles, KnobPequenoAtendeEm40x40EEApresentadoComoSlider) {
    auto *k = por(new controles::Knob("organ.drive", 24, tema::ciano));
    EXPECT_EQ(k->size(), QSize(40, 40));
    // The whole square takes the press. The value starts from its default of 4, and 90 of 180 px
    // adds 5.
    apoio::arrastar(*k, {2, 38}, {0, -90});  // from a corner, outside the painted disc
    EXPECT_NEAR(estado.v("organ.drive"), 9, 1e-9);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(k);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    // The accessible name is the parameter key itself, while the value is the table's formatted
    // text, the same one that Valor shows.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("organ.drive"));
    EXPECT_EQ(a->text(QAccessible::Value), QString::fromStdString(nucleo::params().at("organ.drive").texto(9)));
}

// Unlike the knob, the fader sets the value from where it is pressed: the top of its 100 px is 10
// and the bottom is 0.
TEST_F(Controles, FaderPulaParaOPonteiroEArrastaPelaAltura) {
    auto *f = por(new controles::BarraV("piano.level", tema::vermelho, 10, 100));
    // The widget is 16 px wider than its 10 px body, so x = 13 in the touches below is the middle.
    EXPECT_EQ(f->size(), QSize(26, 100));
    apoio::tocar(*f, {13, 0});
    EXPECT_EQ(estado.v("piano.level"), 10);
    // Without this pause, the next tap could pair with this one and restore the default instead of
    // jumping.
    relogio.avancar(1000);
    apoio::tocar(*f, {13, 100});
    EXPECT_EQ(estado.v("piano.level"), 0);
    relogio.avancar(1000);
    // The press at the bottom puts the value at 0, and 50 of 100 px then adds half the range,
    // giving 5.
    apoio::arrastar(*f, {13, 100}, {0, -50});  // half the height from the bottom
    EXPECT_NEAR(estado.v("piano.level"), 5, 1e-9);
    relogio.avancar(1000);
    // Here the clock stays still on purpose: the first tap jumps to the pointer and the second
    // restores the default over it.
    apoio::tocar(*f, {13, 20});
    apoio::tocar(*f, {13, 20});
    EXPECT_EQ(estado.v("piano.level"), nucleo::params().at("piano.level").padrao);

    apoio::apertar(*f, {13, 50});
    relogio.avancar(ui::Gestos::tempoSegurarMs);
    apoio::soltar(*f, {13, 50});
    EXPECT_EQ(estado.midi().alvoAprendendo.valor(), "piano.level");
    rodar();
    EXPECT_TRUE(perto(imagemDe(*f).pixel(f->corpo().left() + 0.5, 50), tema::ambar, 40));  // the learn border
}

TEST_F(Controles, NivelDoFaderTemAoMenos3pxECinzaAbaixoDeUmCentesimo) {
    auto *f = por(new controles::BarraV("piano.level", tema::vermelho, 10, 100), {10, 10});
    struct Caso {
        double valor;
        QRgb cor;
        double altura;
    };
    for (const Caso c : {Caso{0, tema::contorno, 3}, Caso{0.05, tema::contorno, 3}, Caso{0.5, tema::vermelho, 4.8},
                         Caso{5, tema::vermelho, 48}, Caso{10, tema::vermelho, 96}}) {
        SCOPED_TRACE(c.valor);
        estado.set("piano.level", c.valor);
        rodar();
        EXPECT_NEAR(f->nivel().height(), c.altura, 1e-9);
        // The foot stays 2 px above the bottom edge whatever the value, so row 97 is inside the
        // level in each case, even at 3 px high.
        EXPECT_EQ(f->nivel().bottom(), 98);
        const QImage imagem = imagemDe(*f);
        EXPECT_EQ(imagem.pixel(13, 97), c.cor);
        // At full level the glow spills over the top, so it is looked for in the window's image, 2
        // px above the fader.
        if (c.valor == 10) {  // and past the fader's own box
            EXPECT_GT(QColor::fromRgba(imagemDe(janela).pixel(f->x() + 13, f->y() - 2)).red(),
                      janela.palette().color(QPalette::Window).red() + 10);
        }
        // Lit, the level glows beside the body; grey, nothing there.
        const QColor fora = QColor::fromRgba(imagemDe(janela).pixel(f->x() + 6, f->y() + 95));
        if (c.cor == tema::contorno) {
            EXPECT_EQ(fora.rgba(), janela.palette().color(QPalette::Window).rgba());
        } else if (c.valor >= 5) {
            EXPECT_GT(fora.red(), janela.palette().color(QPalette::Window).red() + 10);
        }
    }
}

// Guards the cost of a change: a set must repaint the controls bound to that key once and leave
// the others alone.
TEST_F(Controles, UmSetRepintaSoOsControlesDaChave) {
    std::map<QWidget *, int> pinturas;
    // Counts paint events per widget. It returns false so that the events still reach the widgets,
    // and the cast holds because it is installed on widgets only.
    struct Contador : QObject {
        std::map<QWidget *, int> &n;
        explicit Contador(std::map<QWidget *, int> &n) : n(n) {}
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Paint) ++n[static_cast<QWidget *>(o)];
            return false;
        }
    } contador(pinturas);
    std::vector<QWidget *> daChave{por(new controles::Knob("organ.drive", 56, tema::ambar), {10, 10}),
                                   por(new controles::BarraV("organ.drive", tema::ambar, 10, 60), {80, 10}),
                                   por(new controles::Valor("organ.drive"), {120, 10})};
    std::vector<QWidget *> outras{por(new controles::Knob("organ.click", 56, tema::ambar), {10, 100}),
                                  por(new controles::BarraV("organ.db1", tema::ambar, 10, 60), {80, 100}),
                                  por(new controles::Valor("organ.click"), {120, 100}),
                                  por(new controles::Chave("organ.perc", QStringLiteral("PERC")), {200, 100})};
    // The first paints must be over before the filters go in, or they would be counted as an
    // effect of the set.
    rodar();
    for (QWidget *w : daChave) w->installEventFilter(&contador);
    for (QWidget *w : outras) w->installEventFilter(&contador);
    estado.set("organ.drive", 7);
    rodar();
    // Exactly one, not at least one: the change must not cause a second paint over the turns that
    // rodar gives it.
    for (QWidget *w : daChave) EXPECT_EQ(pinturas[w], 1) << w->metaObject()->className();
    for (QWidget *w : outras) EXPECT_EQ(pinturas[w], 0);
}

TEST_F(Controles, ChaveAlternaESeletorArredondaParaLongeDoZero) {
    auto *chave = por(new controles::Chave("organ.perc", QStringLiteral("PERC")), {10, 10});
    // The starting position is read, not assumed, so the test holds whatever the stored default
    // is.
    const bool antes = estado.on("organ.perc");
    EXPECT_EQ(chave->ativo(), antes);
    apoio::tocar(*chave);
    EXPECT_EQ(estado.on("organ.perc"), !antes);
    rodar();
    EXPECT_EQ(chave->ativo(), !antes);

    std::vector<int> escolhidas;
    // With deslocamento 1, a button's index is the rounded value less 1, so the four buttons stand
    // for the values 1 to 4.
    auto *seletor =
        por(new controles::Seletor("organ.drive", {"A", "B", "C", "D"},
                                   {.deslocamento = 1, .aoEscolher = [&](int i) { escolhidas.push_back(i); }}),
            {10, 60});
    struct Caso {
        double valor;
        int ativa;
    };
    // 2.5 rounds to 3, index 2, where rounding to even would give 1. 0 gives -1, and 4.5 rounds to
    // 5, index 4, past the last button; with no button to match, ativa is -1 and none is lit.
    for (const Caso c : {Caso{2.5, 2}, Caso{2.49, 1}, Caso{1, 0}, Caso{0, -1}, Caso{4.5, -1}}) {
        SCOPED_TRACE(c.valor);
        estado.set("organ.drive", c.valor);
        rodar();
        EXPECT_EQ(seletor->ativa(), c.ativa);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(seletor->botoes()[i]->ativo(), i == c.ativa);
    }
    // The tap writes the value 2, but the callback receives the index 1. A single entry in the
    // list also shows that the sets in the loop above did not call it.
    apoio::tocar(*seletor->botoes()[1]);
    EXPECT_EQ(estado.v("organ.drive"), 2);
    EXPECT_EQ(escolhidas, std::vector<int>{1});
}

TEST_F(Controles, SeletorEmLinhaColunaOuDividindoALargura) {
    auto *expandido = por(new controles::Seletor("organ.rotary", {"STOP", "SLOW", "FAST"}, {.expandir = true}), {0, 0});
    // Three buttons of 99 px make 297, and the remaining 4 px are the two gaps of 2.
    expandido->resize(301, 24);
    rodar();
    for (controles::Botao *b : expandido->botoes()) {
        EXPECT_EQ(b->width(), 99);
        EXPECT_TRUE(b->opcoes().centrado);
    }
    auto *vertical = por(new controles::Seletor("organ.rotary", {"STOP", "SLOW", "FAST"}, {.vertical = true}), {0, 40});
    vertical->resize(120, vertical->sizeHint().height());
    rodar();
    // In a column, the second button starts below the first one's 24 px and a gap of 2, and each
    // takes the full width.
    EXPECT_EQ(vertical->botoes()[1]->y(), 24 + 2);
    EXPECT_EQ(vertical->botoes()[1]->width(), 120);
}

TEST_F(Controles, PassoMovePeloPassoSemDarAVolta) {
    auto *passo = por(new controles::Passo("organ.drive"), {10, 10});
    auto *db =
        por(new controles::Passo("organ.db2", tema::ambar, [](double v) { return QStringLiteral("DB %1").arg(v); }),
            {10, 60});
    // One step up would be 10.5, so the result of 10 shows the clamp and not a wrap to the
    // minimum.
    estado.set("organ.drive", 9.5);
    apoio::tocar(*passo->mais());  // a continuous parameter moves by 1
    EXPECT_EQ(estado.v("organ.drive"), 10);
    relogio.avancar(1000);
    apoio::tocar(*passo->mais());  // at the maximum: nothing
    EXPECT_EQ(estado.v("organ.drive"), 10);
    relogio.avancar(1000);
    apoio::tocar(*passo->menos());
    EXPECT_EQ(estado.v("organ.drive"), 9);
    // Two taps on the number between the buttons restore the default, as on a knob.
    apoio::tocar(*passo->valor());
    apoio::tocar(*passo->valor());
    EXPECT_EQ(estado.v("organ.drive"), 4);
    // The custom formatter receives the value after the step, so one step down from 8 reads DB 7.
    apoio::tocar(*db->menos());
    rodar();
    EXPECT_EQ(db->valor()->texto(), QStringLiteral("DB 7"));
    EXPECT_GE(db->valor()->width(), 46);
}

// An unknown key throws in the constructor, so a typo shows up as soon as a screen is built. An
// empty key and a bare prefix such as piano count as unknown too.
TEST_F(Controles, UmaChaveForaDaTabelaFalhaAoConstruir) {
    EXPECT_THROW(controles::Knob("organ.nada", 40, tema::ciano), std::out_of_range);
    EXPECT_THROW(controles::BarraV("", tema::ciano, 10, 60), std::out_of_range);
    EXPECT_THROW(controles::Chave("x.y", QStringLiteral("X")), std::out_of_range);
    EXPECT_THROW(controles::Valor("piano"), std::out_of_range);
}

// Every key written in the screens' code is in the parameter table.
TEST(ChavesDasTelas, TodasEstaoNaTabela) {
    // Captures a string literal that comes first in one of these calls or is assigned to chave. A
    // key joined at run time is looked up by its literal part alone. The raw string needs its re
    // delimiter because the pattern itself contains a closing parenthesis followed by a quote.
    const QRegularExpression uso(QStringLiteral(
        R"re((?:\b(?:Knob|BarraV|Chave|Seletor|Passo|Valor|KnobRotulado|n|v|on|norm|set|setNorm|restaurar|alternar)\s*\(\s*|\bchave\s*=\s*)"([^"]*)")re"));
    int chaves = 0;
    QDirIterator it(QStringLiteral(ORVALIS_FONTE_UI), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        // Tests are skipped because some use unknown keys on purpose, such as organ.nada above.
        if (caminho.contains(QStringLiteral("/tests/"))) continue;
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(arquivo.readAll());
        for (auto m = uso.globalMatch(texto); m.hasNext();) {
            const std::string chave = m.next().captured(1).toStdString();
            ++chaves;
            EXPECT_TRUE(nucleo::params().contem(chave)) << chave << " in " << caminho.toStdString();
        }
    }
    // The number of keys found goes into the test report.
    RecordProperty("chaves", chaves);
}

// Lays the controls out on one page, saves its picture, then checks by pixels and texts that what
// was painted matches the state.
TEST_F(Controles, Galeria) {
    auto *pagina = new QWidget;
    auto *coluna = new QVBoxLayout(pagina);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(14);
    auto *knobs = new QHBoxLayout;
    knobs->setSpacing(16);
    estado.set("organ.drive", 7.3);
    estado.set("organ.click", 0);
    estado.set("synth.cutoff", estado.v("synth.cutoff"));
    knobs->addWidget(new controles::KnobRotulado("organ.drive", QStringLiteral("DRIVE"), 56, tema::ambar));
    knobs->addWidget(new controles::KnobRotulado("organ.click", QStringLiteral("CLICK"), 44, tema::ambar));
    knobs->addWidget(new controles::KnobRotulado("piano.level", QStringLiteral("PIANO"), 36, tema::vermelho));
    knobs->addWidget(
        new controles::KnobRotulado("master.volume", QStringLiteral("MASTER"), 56, tema::ciano, tema::ciano));
    // Arming MASTER and mapping a controller to DRIVE before the first paint puts the learn ring
    // and the controller dot in the picture.
    estado.midi().aprender("master.volume");
    estado.cfg.definir("mapa", nucleo::Json::array({{{"alvo", "organ.drive"}, {"cc", 21}, {"ch", 0}}}), false);
    knobs->addStretch();
    coluna->addLayout(knobs);
    auto *faders = new QHBoxLayout;
    faders->setSpacing(10);
    // Kept apart from the layout so that each drawbar can be measured after painting; the pointers
    // don't own the widgets.
    std::vector<controles::BarraV *> tirantes;
    for (int i = 0; i < 9; ++i)
        faders->addWidget(
            tirantes.emplace_back(new controles::BarraV("organ.db" + std::to_string(i), tema::ambar, 12, 90)));
    faders->addWidget(new controles::BarraV("piano.level", tema::vermelho, 16, 90));
    faders->addStretch();
    coluna->addLayout(faders);
    auto *chaves = new QHBoxLayout;
    chaves->setSpacing(6);
    auto *perc = new controles::Chave("organ.perc", QStringLiteral("PERC"), tema::ambar, tema::textoAmbar, true);
    auto *suave = new controles::Chave("organ.percsoft", QStringLiteral("SOFT"), tema::ambar, tema::textoAmbar, true);
    chaves->addWidget(perc);
    chaves->addWidget(suave);
    chaves->addWidget(new controles::Passo("master.transpose"));
    chaves->addWidget(new controles::Passo("master.tune", tema::ambar));
    chaves->addStretch();
    coluna->addLayout(chaves);
    auto *rotor = new controles::Seletor("organ.rotary", {"STOP", "SLOW", "FAST"}, {.expandir = true});
    auto *reverb = new controles::Seletor("rev.type", {"ROOM", "HALL", "PLATE", "CATHEDRAL"},
                                          {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
    coluna->addWidget(rotor);
    coluna->addWidget(reverb);
    coluna->addStretch();
    // The page joins the window before janela.show(), so it is shown along with it and needs no
    // show of its own.
    pagina->setParent(&janela);
    janela.resize(560, 420);
    pagina->resize(janela.size());
    janela.show();
    estado.salvarCfg();
    rodar();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("controles")).isEmpty());

    // The organ as stored: each drawbar lit up to its stop (three out, five in,
    // the last halfway), percussion on and not soft, the rotor fast; the plate reverb.
    for (int i = 0; i < 9; ++i) {
        const QImage tirante = apoio::imagemDe(*tirantes[std::size_t(i)]);
        // A column one pixel wide through the middle makes the count of amber pixels equal to the
        // lit height: a stop of 8 gives 86, 4 gives 43, and 0 gives none because the minimum level
        // is grey.
        const int aceso = apoio::pixeisPerto(tirante, QRect(tirante.width() / 2, 0, 1, tirante.height()), tema::ambar);
        const double parada = estado.v("organ.db" + std::to_string(i));
        EXPECT_NEAR(aceso, (90 - 4) * parada / 8, 1) << i;  // lit from the foot over its height less the margins
    }
    // A lit button is mostly filled with its colour and an unlit one has almost none, so the two
    // limits leave room for the label and smoothed edges.
    EXPECT_GT(apoio::parteDaCor(*perc, tema::ambar), 0.5);
    EXPECT_LT(apoio::parteDaCor(*suave, tema::ambar), 0.02);
    EXPECT_GT(apoio::parteDaCor(*rotor->botoes()[2], tema::ciano), 0.5);
    EXPECT_LT(apoio::parteDaCor(*rotor->botoes()[0], tema::ciano), 0.02);
    EXPECT_GT(apoio::parteDaCor(*reverb->botoes()[2], tema::ambar), 0.5);
    // The values under the knobs and in the steppers.
    const QStringList textos = apoio::textosVisiveis(janela);
    // The list is searched for whole strings, so the units, signs and spaces must match exactly.
    for (const char *t : {"+7.3dB", "0%", "8.2", "-2.4 dB", "TRANS 0", "440 Hz"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << " in " << textos.join(" | ").toStdString();
}

}  // namespace

namespace {

// The caret of a text field is the theme's cyan, not the text's colour.
TEST(CampoDeTexto, CursorNaCorDoTema) {
    QWidget janela;
    auto *v = new QVBoxLayout(&janela);
    QLineEdit *campo = controles::campoDaPagina(12);
    v->addWidget(campo);
    janela.resize(300, 60);
    janela.show();
    // The caret is drawn only while the field has focus, and focus needs an active window, so both
    // are asserted before the picture is taken.
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(campo->hasFocus());
    const QImage vazio = apoio::imagemDe(*campo);  // no text: only the caret is drawn
    // The field is empty, so cyan pixels can only come from the caret; the next check makes sure
    // that none are in the other colour.
    EXPECT_GT(apoio::pixeisDaCor(vazio, vazio.rect(), tema::ciano), 5);
    EXPECT_EQ(apoio::pixeisDaCor(vazio, vazio.rect(), 0xFFE3E2E6), 0);
}

}  // namespace

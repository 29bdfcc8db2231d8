// The layers and zones page: the keyboard monitor's painting, split learning,
// the synth strip's summary and the two width rules.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "pinturas.h"
#include "rajada_midi.h"
#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/base/transicao.h"
#include "ui/camadas/camadas.h"
#include "ui/camadas/teclado_camadas.h"
#include "ui/controles/botao.h"
#include "ui/controles/chave.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"

namespace {

using camadas::PintorTeclado;

QString q(const char *s) { return QString::fromUtf8(s); }

// The left edge of a white key's slot, w wide each.
double xBranca(int nota, double w) {
    // Counts the white keys from PintorTeclado::primeira up to, but not including, nota. C4 (60)
    // has 23 white keys before it, so with w = 10 its slot starts at 230. A black note gives the
    // left edge of the next white key, which is why the tests pass white notes only.
    int brancas = 0;
    for (int n = PintorTeclado::primeira; n < nota; ++n) brancas += !PintorTeclado::preta(n);
    return brancas * w;
}

// Paints on a black ground so that a translucent colour has a known result. The default width of
// 520 gives each of the 52 white keys exactly 10 px.
QImage pintar(const PintorTeclado &p, QSize tamanho = {520, 58}) {
    QImage img(tamanho, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter pintor(&img);
    p.paint(pintor, tamanho);
    return img;
}

// Compares channel by channel and ignores alpha; the tolerance absorbs rounding and the blending
// at edges.
bool perto(QRgb a, QRgb b, int tolerancia = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerancia && std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia;
}

// A colour at 70% over black.
QRgb aSetenta(QRgb c) { return qRgb(int(qRed(c) * 0.7), int(qGreen(c) * 0.7), int(qBlue(c) * 0.7)); }

// Samples single pixels at heights that belong to one part each: y = 2 in the zone strip, 6 in the
// gap, 20 on the black keys and 50 on the white keys below them. A change to the painter's
// proportions has to move these points too.
TEST(PintorTeclado, FaixaDeZonasNasDivisasETeclasPresas) {
    PintorTeclado p;
    p.split1 = 48;
    p.split2 = 72;
    // The index is the MIDI note and the value its velocity; anything left at zero counts as not
    // held.
    p.presas[60] = 100;  // C4, white
    p.presas[61] = 90;   // C#4, black
    const QImage img = pintar(p);
    const double w = 10;
    struct Caso {
        int nota;
        QRgb zona;
    };
    // The pairs 47/48 and 71/72 pin the boundaries: a split note belongs to the zone above it. 21
    // and 108 are the two ends of the keyboard.
    for (const Caso &c : {Caso{21, tema::ciano}, Caso{47, tema::ciano}, Caso{48, tema::textoSecundario},
                          Caso{71, tema::textoSecundario}, Caso{72, tema::ambar}, Caso{108, tema::ambar}}) {
        SCOPED_TRACE(c.nota);
        EXPECT_TRUE(perto(img.pixel(int(xBranca(c.nota, w) + 4), 2), aSetenta(c.zona)));
    }
    // Held keys in cyan, the others in their own colours.
    EXPECT_TRUE(perto(img.pixel(int(xBranca(60, w) + 4), 50), tema::ciano));
    EXPECT_TRUE(perto(img.pixel(int(xBranca(62, w) + 4), 50), 0xFFD9D9DC));
    // C#4 straddles the line between C4 and D4: 230 + 6.5 + 3.5 = 240, which is where D4's slot
    // begins. The next line does the same from D4 and lands on D#4 at 250, which is not held.
    EXPECT_TRUE(perto(img.pixel(int(xBranca(60, w) + 0.65 * w + 3.5), 20), tema::ciano));
    EXPECT_TRUE(perto(img.pixel(int(xBranca(62, w) + 0.65 * w + 3.5), 20), 0xFF151518));
    // Between the zone strip and the keys, nothing.
    EXPECT_TRUE(perto(img.pixel(int(xBranca(60, w) + 4), 6), qRgb(0, 0, 0)));
}

// 20 and 109 lie one note outside each end of the keyboard. Comparing whole images also catches a
// key drawn at the wrong place, not just a missing one.
TEST(PintorTeclado, NotasForaDas88NaoDesenham) {
    PintorTeclado p;
    const QImage vazio = pintar(p);
    p.presas[20] = 100;
    p.presas[109] = 100;
    EXPECT_EQ(pintar(p), vazio);
}

// Members are destroyed in reverse order, so the window and the page it owns go first, while the
// state and the clock they use still exist. Keep janela declared after them.
class Camadas : public testing::Test {
protected:
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    // The page's constructor takes only a parent, so the test's own state and clock reach it
    // through this swap, which must be in place before the page is built.
    ui::Troca troca{{.estado = &estado, .relogio = &relogio}};
    QWidget janela;
    camadas::Camadas *pagina;

    Camadas() {
        // Set before the page is built and for each test, because the language is shared by the
        // whole run and another test changes it.
        nucleo::Idioma::atual() = "pt";
        janela.resize(1200, 2400);
        pagina = new camadas::Camadas(&janela);
        pagina->resize(janela.size());
        janela.show();
        rodar();
    }
    static void rodar() {
        // Several passes, because handling one event can post others, such as a layout that then
        // asks for a repaint.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    void largura(int w) {
        pagina->resize(w, 2400);
        rodar();
    }
    QString texto(const QString &nome, QWidget *em = nullptr) const {
        auto *t = (em ? em : static_cast<QWidget *>(pagina))->findChild<controles::TextoLinha *>(nome);
        return t ? t->texto() : QStringLiteral("<none>");
    }
    // Passo carries no meta-object of its own: found by its C++ type.
    std::vector<controles::Passo *> passos() const {
        std::vector<controles::Passo *> r;
        for (auto *w : pagina->findChildren<QWidget *>())
            if (auto *p = dynamic_cast<controles::Passo *>(w)) r.push_back(p);
        return r;
    }
    // Finds a step by the state key it edits, and returns null when no step has that key.
    controles::Passo *passo(const std::string &chave) const {
        for (controles::Passo *p : passos())
            if (p->chave() == chave) return p;
        return nullptr;
    }
};

TEST_F(Camadas, ContaAsPresasMesmoForaDoTeclado) {
    EXPECT_EQ(texto(QStringLiteral("presas")), q("aguardando notas…"));
    // Two of the three notes lie outside the 88 keys and each comes on a different channel: the
    // count takes them all, whatever the keyboard can draw.
    estado.midi().noteOn(0, 20, 100);
    estado.midi().noteOn(3, 109, 100);
    estado.midi().noteOn(5, 64, 100);
    rodar();
    EXPECT_EQ(texto(QStringLiteral("presas")), q("3 tecla(s) pressionada(s)"));
    const PintorTeclado p = pagina->findChild<camadas::TecladoCamadas *>()->pintor();
    EXPECT_EQ(p.presas[64], 100);
    EXPECT_EQ(p.split1, 48);
    EXPECT_EQ(p.split2, 72);
}

// A stream of notes and controllers repaints the keyboard monitor and its
// count, nothing else, and at most once per frame: the first at once, the
// last state when the frame is over.
TEST_F(Camadas, NotasRepintamSoOMonitorUmaVezPorQuadro) {
    auto *teclado = pagina->findChild<camadas::TecladoCamadas *>();
    auto *presas = pagina->findChild<controles::TextoLinha *>(QStringLiteral("presas"));
    apoio::Pinturas doTeclado(janela, {teclado}, false);
    apoio::Pinturas daPagina(janela, {pagina});
    apoio::rajadaMidi(estado, 12);
    // The clock has not moved since the stream began, so only the first repaint has happened; the
    // rest waits for the frame to end.
    EXPECT_EQ(doTeclado.vezes, 1);
    EXPECT_EQ(texto(QStringLiteral("presas")), q("1 tecla(s) pressionada(s)"));
    relogio.avancar(ui::Transicao::quadroMs);
    EXPECT_EQ(doTeclado.vezes, 2);
    // The stream ends with every key released, so this text shows that the second repaint carries
    // the final state and not a stale one.
    EXPECT_EQ(texto(QStringLiteral("presas")), q("aguardando notas…"));
    // Whatever the page painted outside the keyboard and the count remains after the subtraction,
    // and must be empty; on failure the message gives its y.
    const QRegion monitor = daPagina.ocupada({teclado, presas});
    EXPECT_TRUE((daPagina.regiao - monitor).isEmpty()) << (daPagina.regiao - monitor).boundingRect().y();
}

// The monitor keeps the keys at rest as a picture and draws only the columns
// of the held keys anew: the same pixels as drawing it all.
TEST_F(Camadas, MonitorComoDesenhoInteiro) {
    auto *teclado = pagina->findChild<camadas::TecladoCamadas *>();
    for (const auto &[split1, split2, notas] : {std::tuple{48, 72, std::vector<int>{}},
                                                {48, 72, std::vector<int>{21, 22, 60, 61, 63, 64, 107, 108}},
                                                {40, 80, std::vector<int>{59, 60, 70}}}) {
        estado.set("split.1", split1);
        estado.set("split.2", split2);
        // Releases what the previous case held, so each case starts from a keyboard at rest.
        for (int n = 0; n < 128; ++n) estado.midi().noteOff(0, n);
        for (int n : notas) estado.midi().noteOn(0, n, 100);
        // Lets the frame limit run out, otherwise the widget could still show an earlier state
        // when it is grabbed.
        relogio.avancar(ui::Transicao::quadroMs);
        const QImage visto = teclado->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QImage inteiro(visto.size(), QImage::Format_ARGB32);
        // The reference starts from the widget's own background, since the painter leaves some
        // areas untouched, such as the gap under the zone strip.
        inteiro.fill(teclado->palette().color(QPalette::Window));
        QPainter p(&inteiro);
        teclado->pintor().paint(p, teclado->size());
        p.end();
        // Keeps the largest grey difference of any pixel, so one wrong column fails the test; up
        // to 2 levels are allowed for rounding.
        int diferenca = 0;
        for (int y = 0; y < visto.height(); ++y)
            for (int x = 0; x < visto.width(); ++x)
                diferenca = std::max(diferenca, std::abs(qGray(visto.pixel(x, y)) - qGray(inteiro.pixel(x, y))));
        EXPECT_LE(diferenca, 2) << notas.size();
    }
}

TEST_F(Camadas, LearnDoSplit1ComE4NaoSoa) {
    apoio::MotorFalso motor;
    estado.porta().ligar();
    auto *learn = pagina->findChild<controles::Botao *>(QStringLiteral("learn1"));
    ASSERT_NE(learn, nullptr);
    apoio::tocar(*learn);
    rodar();
    EXPECT_EQ(estado.midi().aprendendoSplit.valor(), 1);
    EXPECT_EQ(learn->rotulo(), q("TOQUE UMA TECLA…"));
    EXPECT_TRUE(learn->ativo());
    estado.midi().noteOn(0, 64, 100);
    rodar();
    EXPECT_EQ(estado.v("split.1"), 64);
    EXPECT_EQ(learn->rotulo(), q("LEARN"));
    // The note that sets the split is consumed by learn and never reaches the engine as a note on.
    EXPECT_TRUE(motor.de("se_note_on").empty());
    // 64 is E4 because 64 / 12 = 5 with remainder 4, and octaves are numbered one lower; in the
    // same way 48 reads C3.
    EXPECT_EQ(passo("split.1")->valor()->texto(), q("E4"));

    // Tapping the lit button again cancels, the split point as it was.
    apoio::tocar(*learn);
    apoio::tocar(*learn);
    rodar();
    EXPECT_EQ(estado.midi().aprendendoSplit.valor(), 0);
    EXPECT_EQ(estado.v("split.1"), 64);
    // Turned off before the fake engine, a local of this test, is destroyed; the state belongs to
    // the fixture and outlives it.
    estado.porta().desligar();
}

TEST_F(Camadas, PassosComSinalNotaECanal) {
    EXPECT_EQ(passo("split.1")->valor()->texto(), q("C3"));
    EXPECT_EQ(passo("split.2")->valor()->texto(), q("C5"));
    EXPECT_EQ(passo("piano.ch")->valor()->texto(), q("ALL"));
    // Only positive values gain a sign: zero stays bare.
    for (const auto &[v, t] : {std::pair{0, "0"}, {1, "+1"}, {-2, "-2"}}) {
        estado.set("organ.oct", v);
        estado.set("master.transpose", v);
        rodar();
        EXPECT_EQ(passo("organ.oct")->valor()->texto(), q(t));
        EXPECT_EQ(passo("master.transpose")->valor()->texto(), q(t));
    }
}

TEST_F(Camadas, ResumoDoSynth) {
    struct Caso {
        bool osc, a, b;
        const char *refB;
        const char *resumo;
    };
    estado.slot(nucleo::slotSynthA) = nucleo::SlotInfo{"f:ep", "Piano Elétrico", "", false, 0, std::nullopt};
    // The second case has layer B switched on with an empty reference, and B is left out: a layer
    // needs both a sound and its switch. The last case is the reverse, a sound loaded with the
    // switch off.
    const Caso casos[] = {
        {true, true, true, "f:cordas", "OSC + A: PIANO ELÉTRICO + B: CORDAS"},
        {false, true, true, "", "A: PIANO ELÉTRICO"},
        {true, false, false, "", "OSC"},
        {false, false, false, "f:cordas", "NENHUMA CAMADA LIGADA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resumo);
        estado.slot(nucleo::slotSynthB) = nucleo::SlotInfo{c.refB, "Cordas", "", false, 0, std::nullopt};
        estado.set("synth.osc", c.osc);
        estado.set("synth.la.on", c.a);
        estado.set("synth.lb.on", c.b);
        rodar();
        // The function and the label are checked separately, so a right summary that the strip
        // failed to refresh is caught too.
        EXPECT_EQ(camadas::resumoSynth(), q(c.resumo));
        EXPECT_EQ(texto(QStringLiteral("fonte"), pagina->findChild<QWidget *>(QStringLiteral("synth"))), q(c.resumo));
    }
}

// In English the page reads in English from the title down to an engine
// strip's captions, switches and route; values and engine names stay.
TEST_F(Camadas, EmInglesOsTextosDaPagina) {
    nucleo::Idioma::atual() = "en";
    QWidget outra;
    outra.resize(1200, 2400);
    // A second page is built after the language changes; the fixture's own page was built in
    // Portuguese.
    auto *ingles = new camadas::Camadas(&outra);
    ingles->resize(outra.size());
    outra.show();
    rodar();
    const QStringList vistos = apoio::textosVisiveis(*ingles);
    for (const char *esperado :
         {"LAYERS AND ZONES", "MIDI KEYBOARD — 88 KEYS (A0–C8)", "waiting for notes…", "GLOBAL OCTAVE", "TRANSPOSE",
          "MASTER TUNE", "OCTAVE", "MIDI CHANNEL", "ZONES ", "SUSTAIN PEDAL", "ROUTE: FX1 → FX2 → AMP",
          "TONEWHEEL B3 — synthesized", "02 ORGAN", "LEARN"}) {
        EXPECT_TRUE(vistos.contains(q(esperado))) << esperado;
    }
    EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(),
                            [](const QString &s) { return s.startsWith(q("Engines switched on in the SAME zone")); }));
    estado.midi().noteOn(0, 60, 100);
    estado.set("piano.fx", 0);
    estado.set("synth.osc", 0);
    estado.set("synth.la.on", 0);
    estado.set("synth.lb.on", 0);
    // The note's count is limited to one refresh per frame, so time must pass before the label is
    // read.
    relogio.avancar(ui::Transicao::quadroMs);
    rodar();
    auto *situacao = ingles->findChild<controles::TextoLinha *>(QStringLiteral("presas"));
    EXPECT_EQ(situacao->texto(), q("1 key(s) held"));
    auto *piano = ingles->findChild<QWidget *>(QStringLiteral("piano"));
    EXPECT_EQ(piano->findChild<controles::Botao *>(QStringLiteral("rota"))->rotulo(), q("ROUTE: DRY (no FX1/FX2/AMP)"));
    auto *synth = ingles->findChild<QWidget *>(QStringLiteral("synth"));
    EXPECT_EQ(synth->findChild<controles::TextoLinha *>(QStringLiteral("fonte"))->texto(), q("NO LAYER ON"));
    nucleo::Idioma::atual() = "pt";
}

TEST_F(Camadas, RotaEOSlotComErro) {
    auto *rota =
        pagina->findChild<QWidget *>(QStringLiteral("piano"))->findChild<controles::Botao *>(QStringLiteral("rota"));
    EXPECT_EQ(rota->rotulo(), q("ROTA: FX1 → FX2 → AMP"));
    EXPECT_TRUE(rota->ativo());
    apoio::tocar(*rota);
    rodar();
    EXPECT_EQ(estado.v("piano.fx"), 0);
    EXPECT_EQ(rota->rotulo(), q("ROTA: DRY (sem FX1/FX2/AMP)"));
    // The last field carries the slot's error. The source label keeps showing the instrument's
    // name in spite of it.
    estado.slot(nucleo::slotSample) = nucleo::SlotInfo{"u:x", "Harpa", "", false, 0, std::string("sem arquivo")};
    rodar();
    auto *fonte = pagina->findChild<QWidget *>(QStringLiteral("sample"))
                      ->findChild<controles::TextoLinha *>(QStringLiteral("fonte"));
    EXPECT_EQ(fonte->texto(), q("HARPA  ▾"));
}

TEST_F(Camadas, LargurasDasFaixasEDoPainelDeSplit) {
    // No vertical scroll bar: the page is taller than its content.
    largura(999 + 24);
    EXPECT_EQ(pagina->faixasPorLinha(), 1);
    largura(1000 + 24);
    EXPECT_EQ(pagina->faixasPorLinha(), 2);
    largura(759 + 24);
    EXPECT_FALSE(pagina->gradeUnica());
    largura(760 + 24);
    EXPECT_TRUE(pagina->gradeUnica());
    EXPECT_EQ(passos().size(), 5u + 8u);  // nothing lost in the moves
}

TEST_F(Camadas, TelaComDoMiSol) {
    estado.set("synth.on", 1);
    for (int nota : {60, 64, 67}) estado.midi().noteOn(0, nota, 96);
    largura(1200);
    relogio.avancar(controles::Botao::transicaoMs);  // the synth's switch has come on
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("camadas")).isEmpty());

    // C, E and G held: lit in the monitor, its neighbours not, and counted.
    EXPECT_EQ(texto(QStringLiteral("presas")), q("3 tecla(s) pressionada(s)"));
    auto *teclado = pagina->findChild<camadas::TecladoCamadas *>();
    const QImage teclas = apoio::imagemDe(*teclado);
    // The width need not divide evenly by 52, so the key width stays fractional and is rounded
    // only when a pixel is chosen.
    const double w = teclado->width() / 52.0;  // the white keys from A0 to C8
    const auto naTecla = [&](int nota) {
        // Looks at 3 by 4 pixels in the middle of the key near its bottom edge, below the black
        // keys. Of those 12, a held key must have more than 6 in cyan and a free one none.
        return apoio::pixeisPerto(teclas, QRect(int(xBranca(nota, w) + w / 2) - 1, teclas.height() - 10, 3, 4),
                                  tema::ciano);
    };
    for (int nota : {60, 64, 67}) EXPECT_GT(naTecla(nota), 6) << nota;
    for (int nota : {62, 65, 69}) EXPECT_EQ(naTecla(nota), 0) << nota;
    // The piano's and the synth's switches on in their colours, the organ's off.
    const auto chaveDe = [&](int motor) -> controles::Chave & {
        const std::string chave = std::string(tema::motores[std::size_t(motor)].palavra) + ".on";
        for (controles::Chave *c : apoio::filhosDoTipo<controles::Chave>(*pagina))
            if (c->chave() == chave) return *c;
        // Throwing ends the test with the key's name, where a reference could not stand for a
        // missing switch.
        throw std::runtime_error("no switch " + chave);
    };
    EXPECT_GT(apoio::parteDaCor(chaveDe(0), tema::motores[0].cor), 0.5);
    EXPECT_GT(apoio::parteDaCor(chaveDe(2), tema::motores[2].cor), 0.5);
    EXPECT_LT(apoio::parteDaCor(chaveDe(1), tema::motores[1].cor), 0.02);
}

}  // namespace

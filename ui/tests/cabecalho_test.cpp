/*
 * Drives the header widget the way a user and the engine would, then checks the outcome in the
 * state, in the rendered pixels and in the layout geometry. The fixture ties one fake clock to a
 * real state and engine over a faked native side, so every time-dependent look is stepped by hand.
 * Input enters by simulated touches, by direct writes to the state or by fake meter values; the
 * meters and the MIDI lights' going out need a running engine and an advance of the clock to be
 * polled. Changes of visibility and room reach the widgets through posted events, so those tests
 * process events before they read sizes or pixels.
 */
#include "ui/casca/cabecalho.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "apoio.h"
#include "assentar.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/encolhivel.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/casca/botao_trava.h"
#include "ui/casca/casca_state.h"
#include "ui/casca/indicadores.h"
#include "ui/casca/lateral.h"
#include "ui/casca/seletor_preset.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/bater_tempo.h"
#include "ui/palco/resumo.h"
#include "ui/tema/brilho.h"
#include "ui/tema/tema.h"

namespace {

using apoio::falso;

// The header of a 1440 px window over a running fake engine on the fake clock.
class CabecalhoTeste : public apoio::ComSupervisaoFalsa {
protected:
    // Declaration order matters here: the state and engine are built from the clock, and the
    // service set below takes the addresses of all three, so each must exist before the next and
    // be destroyed after it.
    apoio::RelogioFalso relogio{1'000'000};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};
    casca::CascaState casca;
    // Held by pointer so that SetUp can build it after the base class and the language are ready,
    // and TearDown can destroy it before the base goes down.
    std::unique_ptr<casca::Cabecalho> cabecalho;

    void SetUp() override {
        ComSupervisaoFalsa::SetUp();
        // Set before the header is built, since the tests compare labels with their Portuguese
        // text.
        nucleo::Idioma::atual() = "pt";
        casca.irPara(0);
        cabecalho = std::make_unique<casca::Cabecalho>(casca, casca::classeLargura(1440));
        cabecalho->resize(1440, cabecalho->sizeHint().height());
        cabecalho->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The header goes first, while the state, engine and services it was built over still
        // exist.
        cabecalho.reset();
        ComSupervisaoFalsa::TearDown();
    }
    // Polling begins with the engine. Until this has run, tick() moves the clock but no poll reads
    // the meters or turns the MIDI lights off.
    void ligarMotor() { ASSERT_TRUE(motor.ligar()); }
    // 50 ms is one poll period of the engine, so the tests count polls by counting calls.
    void tick() { relogio.avancar(50); }

    // Returns the first descendant of type T, or the first with the given object name when one is
    // passed. A missing piece throws, because a reference cannot be null; gtest reports the
    // exception as a failure of that test.
    template <class T>
    T &peca(const QString &nome = {}) {
        for (T *w : apoio::filhosDoTipo<T>(*cabecalho))
            if (nome.isEmpty() || w->objectName() == nome) return *w;
        throw std::runtime_error("piece missing");
    }
    QWidget &tempo() { return peca<controles::Valor>(QStringLiteral("tempo")); }
    QString foto(const QString &nome) { return apoio::salvarTela(*cabecalho, nome); }
};

// The tempo starts at its default of 124 and moves 0.25 BPM a pixel, so 10 px give 2.5. Each move
// is measured as a whole from the press point, not added to the previous one.
TEST_F(CabecalhoTeste, ArrastarOTempoMoveUmQuartoDeBpmPorPixelSoNaHorizontal) {
    QWidget &valor = tempo();
    const QPointF c = QRectF(valor.rect()).center();
    apoio::apertar(valor, c);
    apoio::mover(valor, c + QPointF(10, 0));  // past the drag distance: counts from the press
    EXPECT_DOUBLE_EQ(estado.v("master.tempo"), 124 + 2.5);
    apoio::mover(valor, c + QPointF(18, 0));
    EXPECT_DOUBLE_EQ(estado.v("master.tempo"), 124 + 2.5 + 2);  // 8 px: +2 BPM
    apoio::mover(valor, c + QPointF(18, 40));
    EXPECT_DOUBLE_EQ(estado.v("master.tempo"), 128.5) << "vertical movement does nothing";
    // 2000 px would ask for 124 + 500 = 624 BPM; the value stops at the upper limit of 240.
    apoio::mover(valor, c + QPointF(2000, 40));
    EXPECT_EQ(estado.v("master.tempo"), 240);
    apoio::soltar(valor, c + QPointF(2000, 40));

    // The clock stands still between these two taps, so they fall within the double-tap time.
    apoio::tocar(valor);
    apoio::tocar(valor);
    EXPECT_EQ(estado.v("master.tempo"), 124) << "a double tap restores the default";

    // One drag of 8 px reaches the drag distance: all of it counts; 7 px is a tap.
    relogio.avancar(1000);
    // The second that has just passed keeps this press from pairing with the taps above, which
    // would make it another double tap.
    apoio::apertar(valor, c);
    apoio::mover(valor, c + QPointF(7, 0));
    apoio::soltar(valor, c + QPointF(7, 0));
    EXPECT_EQ(estado.v("master.tempo"), 124);
    apoio::apertar(valor, c);
    apoio::mover(valor, c + QPointF(8, 0));
    apoio::soltar(valor, c + QPointF(8, 0));
    EXPECT_DOUBLE_EQ(estado.v("master.tempo"), 126);
}

TEST_F(CabecalhoTeste, TapDoCabecalhoEUmToqueNoutroBotaoContamJuntos) {
    // The list of taps is reached through a free function, not through the fixture, so it is
    // emptied here to let just the two taps below count.
    palco::_toques().clear();
    controles::Botao *tap = nullptr;
    for (controles::Botao *b : cabecalho->findChildren<controles::Botao *>())
        if (b->rotulo() == QStringLiteral("TAP")) tap = b;
    ASSERT_NE(tap, nullptr);
    apoio::tocar(*tap);
    relogio.avancar(500);
    palco::baterTempo();  // the delay panel's button
    // Two taps 500 ms apart make 60000 / 500 = 120 BPM. The default is 124, so this value shows
    // that both buttons feed the same list.
    EXPECT_EQ(estado.v("master.tempo"), 120);
}

TEST_F(CabecalhoTeste, UnidadeViraExtComORelogioMidiEVoltaABpmUmSegundoDepois) {
    ligarMotor();
    auto &unidade = peca<casca::UnidadeTempo>();
    estado.cfg.definir("clockIn", false, false);
    estado.midi().tickRelogio();  // clock input off: never EXT
    tick();
    EXPECT_FALSE(unidade.externo());

    // With clock input on, a MIDI clock tick still changes nothing on screen until the next poll
    // compares its time with the present.
    estado.cfg.definir("clockIn", true, false);
    estado.midi().tickRelogio();
    EXPECT_FALSE(unidade.externo()) << "only the poll tick reads it";
    tick();
    EXPECT_TRUE(unidade.externo());
    const QImage ext = apoio::imagemDe(unidade);
    // Text edges are blended with the background, so pixels within a distance of 60 from the green
    // are counted instead of looking for exact matches.
    EXPECT_GT(apoio::pixeisPerto(ext, ext.rect(), tema::verde, 60), 5);
    foto(QStringLiteral("cabecalho_ext"));
    // Counting from the clock's last tick, the poll above ran at 50 ms and this advance ends at
    // 950 ms, still inside the second. The tick that follows lands on 1000 ms and drops EXT.
    relogio.avancar(900);
    EXPECT_TRUE(unidade.externo());
    tick();  // the first poll a second after the clock's last tick
    EXPECT_FALSE(unidade.externo());
}

TEST_F(CabecalhoTeste, LuzDeMidiApagaNoTerceiroTickDepoisDaUltimaMensagem) {
    auto &leds = peca<casca::LedsMidi>();
    // The light comes on from the counter's change itself, with no poll; going out is what takes
    // polls.
    estado.midi().contadorEntrada.incrementar();
    EXPECT_TRUE(leds.entrada());
    EXPECT_FALSE(leds.saida());
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_TRUE(leds.entrada()) << "no poll before the engine starts: the light stays";

    ligarMotor();
    // OUT counts three ticks from here. IN is renewed after the first of them, so at OUT's third
    // tick IN has seen two and stays lit; one more tick puts it out.
    estado.midi().contadorSaida.incrementar();
    tick();
    estado.midi().contadorEntrada.incrementar();  // a stream keeps it on
    tick();
    tick();
    EXPECT_TRUE(leds.entrada());
    EXPECT_FALSE(leds.saida()) << "OUT went off at its third tick";
    tick();
    EXPECT_FALSE(leds.entrada());

    // The lights also act as a button: a tap on them leads to screen 4.
    apoio::tocar(leds);
    EXPECT_EQ(casca.tela(), 4);
    casca.irPara(0);
}

TEST_F(CabecalhoTeste, SalvarPiscaSoEnquantoEditadoEAbreODialogo) {
    auto &salvar = peca<casca::BotaoSalvar>();
    EXPECT_FALSE(salvar.piscando());
    EXPECT_FALSE(salvar.aceso());
    estado.editado = true;
    EXPECT_TRUE(salvar.piscando());
    EXPECT_TRUE(salvar.aceso()) << "starts lit";
    const QImage aceso = apoio::imagemDe(salvar);
    // Row 3 at half width is read as the button's fill, red while lit and the plain surface colour
    // while dark.
    EXPECT_EQ(aceso.pixel(salvar.width() / 2, 3), tema::vermelho);
    foto(QStringLiteral("cabecalho_editado"));
    // Each phase of the blink lasts 450 ms: lit from 0, dark from 450, lit again from 900.
    relogio.avancar(450);
    EXPECT_FALSE(salvar.aceso());
    EXPECT_EQ(apoio::imagemDe(salvar).pixel(salvar.width() / 2, 3), tema::superficie);
    relogio.avancar(450);
    EXPECT_TRUE(salvar.aceso());

    estado.editado = false;  // saved or undone
    EXPECT_FALSE(salvar.piscando());
    EXPECT_FALSE(salvar.aceso());
    EXPECT_EQ(apoio::imagemDe(salvar).pixel(salvar.width() / 2, 3), tema::superficie);

    // Nothing is edited at this point, so this also shows that the dialog opens without pending
    // changes.
    apoio::tocar(salvar);
    QCoreApplication::processEvents();
    const auto abertos = ui::Modal::abertos(cabecalho.get());
    ASSERT_EQ(abertos.size(), 1u);
    // Closed as cancelled and its events handled here, so that the dialog is not left open when
    // TearDown destroys the header.
    abertos.front()->fechar(ui::Modal::cancelado);
    QCoreApplication::processEvents();
}

TEST_F(CabecalhoTeste, BotaoABSoComEdicaoOuComparacao) {
    auto &ab = peca<casca::BotaoAB>();
    EXPECT_FALSE(ab.isVisible());
    // Changing a parameter marks the state as edited, which brings the button in; the events must
    // run before its visibility is read.
    estado.set("organ.drive", 7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(ab.isVisible());
    EXPECT_EQ(ab.rotulo(), QStringLiteral("A/B"));
    EXPECT_EQ(apoio::imagemDe(ab).pixel(3, ab.height() / 2), tema::superficie);

    apoio::tocar(ab);
    // The comparison does not start within the tap itself, so the loop runs until the state
    // reports it.
    apoio::rodarAte([&] { return estado.comparando.valor(); });
    apoio::assentar();  // the button and the label both ask the row for their new room
    ASSERT_TRUE(estado.comparando.valor());
    EXPECT_TRUE(ab.isVisible()) << "comparing: visible whatever the edited flag says";
    EXPECT_EQ(ab.rotulo(), QStringLiteral("SALVO ▸ EDIÇÃO"));
    EXPECT_EQ(apoio::imagemDe(ab).pixel(3, ab.height() / 2), tema::ambar);
    foto(QStringLiteral("cabecalho_comparando"));
}

TEST_F(CabecalhoTeste, SeloDeCargaPorTabela) {
    ligarMotor();
    auto &selo = peca<casca::AvisoCarga>();
    EXPECT_TRUE(selo.texto().isEmpty());
    EXPECT_EQ(selo.width(), 0);  // hidden, it leaves its room to the tempo row
    // The badge sits directly left of the MIDI lights, so their x is where it must end when shown
    // and where it must stand, with no width, when hidden. Looked up anew each time because the
    // lights can move.
    const auto inicioLeds = [&] { return peca<casca::LedsMidi>().x(); };
    // Showing and hiding take the room from the tempo row and give it back; the
    // readings and looks in between never ask the header's row to lay out again.
    struct Pedidos : QObject {
        int n = 0;
        // The comma expression counts the layout requests and then yields false, which lets every
        // event go on to the row.
        bool eventFilter(QObject *, QEvent *e) override { return n += e->type() == QEvent::LayoutRequest, false; }
    } pedidos;
    // The filter sits on the badge's parent because Qt sends the layout request to the parent of a
    // widget whose size hint changed.
    selo.parentWidget()->installEventFilter(&pedidos);
    tick();  // the engine's first readings settle the header
    QCoreApplication::processEvents();
    struct Caso {
        const char *nome;
        // The overloads and late callbacks are running totals, not events per poll. The badge
        // shows their sum, as 2 + 1 = 3 and later 3 + 1 = 4.
        float carga, sobrecargas, atrasos;
        std::int64_t avancoMs;  // before the tick, polling the earlier readings
        std::int64_t paredeMs;  // the wall clock set by hand before the tick
        QString texto;
    };
    // The rows run in order over one badge, and later ones depend on the time and readings of
    // earlier ones. The glitch is seen at the third row's tick; the fourth ends 5900 + 50 = 5950
    // ms after it and still shows it, and the fifth reaches 6000 ms and returns to the load. A
    // peak of 0.8 then decays while the meter reads 0, hence 75% two polls later. Setting the wall
    // clock back ends the glitch notice at once instead of stretching it by an hour.
    const Caso casos[] = {
        {"low load", 0.5f, 0, 0, 0, 0, {}},
        {"70% load", 0.705f, 0, 0, 0, 0, QStringLiteral("CPU 70%")},
        {"two overloads and a late callback", 0.2f, 2, 1, 0, 0, QStringLiteral("ESTALO ×3")},
        {"still within 6 s", 0.2f, 2, 1, 5900, 0, QStringLiteral("ESTALO ×3")},
        {"6 s after it the load again", 0.8f, 2, 1, 0, 0, QStringLiteral("CPU 80%")},
        {"another glitch", 0.f, 3, 1, 0, 0, QStringLiteral("ESTALO ×4")},
        {"clock set back an hour", 0.f, 3, 1, 0, -3'600'000, QStringLiteral("CPU 75%")},
        {"load gone", 0.3f, 3, 1, 7000, 0, {}},
    };
    // The size at the first showing becomes the reference: later texts, short or long, must fit
    // the same box so that the row never shifts under them.
    QSize mostrado;
    bool visivelAntes = false;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        relogio.avancar(c.avancoMs);
        relogio.ajustarParede(c.paredeMs);
        falso.medidores[SE_METER_LOAD_MAX] = c.carga;
        falso.medidores[SE_METER_OVERLOADS] = c.sobrecargas;
        falso.medidores[SE_METER_LATE] = c.atrasos;
        pedidos.n = 0;
        tick();
        QCoreApplication::processEvents();
        const bool visivel = !c.texto.isEmpty();
        // When the badge was shown before and still is, or hidden and still is, the row must not
        // have been asked to lay out at all.
        if (visivel == visivelAntes) {
            EXPECT_EQ(pedidos.n, 0);
        }
        visivelAntes = visivel;
        EXPECT_EQ(selo.texto(), c.texto);
        if (!visivel) {
            EXPECT_EQ(selo.width(), 0);
            EXPECT_EQ(selo.x(), inicioLeds());
            continue;
        }
        if (mostrado.isEmpty()) mostrado = selo.size();
        EXPECT_EQ(selo.size(), mostrado);
        EXPECT_GT(mostrado.width(), 60);
        EXPECT_EQ(selo.x() + mostrado.width(), inicioLeds());
        EXPECT_EQ(apoio::imagemDe(selo).pixel(2, selo.height() / 2),
                  c.texto.startsWith(QStringLiteral("CPU")) ? tema::ambar : tema::vermelhoErro);
        // The glitch total stays in the tooltip even while the label shows the load.
        EXPECT_TRUE(selo.toolTip().contains(QString::number(c.sobrecargas + c.atrasos)));
        foto(QStringLiteral("cabecalho_carga"));
        if (c.texto.startsWith(QStringLiteral("ESTALO"))) foto(QStringLiteral("cabecalho_estalo"));
    }
}

// The lock, the lit save button and the load badge glow past their boxes,
// over the rows around them; dark, they leave the rows as they are.
TEST_F(CabecalhoTeste, BrilhosPassamDasCaixas) {
    ligarMotor();
    // Renders the whole header, since the glow lies outside the widget's own box and an image of
    // the widget alone would miss it.
    const auto fora = [&](QWidget &w, QPoint ponto) {
        return apoio::imagemDe(*cabecalho).pixel(w.mapTo(cabecalho.get(), ponto));
    };
    const auto tingido = [](QRgb pixel, QRgb fundo, QRgb cor) {
        // Nearer the glow's colour than the row's own, in the glow's strongest channel.
        const auto canal = [](QRgb c) { return std::array{qRed(c), qGreen(c), qBlue(c)}; };
        const auto p = canal(pixel), f = canal(fundo), c = canal(cor);
        // Picks the channel where the glow's colour is highest. For a glow of (200, 50, 0) over a
        // row of (20, 20, 20) that is red, and the pixel's red must reach at least 28.
        const std::size_t i = std::size_t(std::max_element(c.begin(), c.end()) - c.begin());
        return p[i] >= f[i] + 8;
    };
    struct Caso {
        const char *nome;
        // A function rather than a reference; the lambdas spell out their return type because a
        // deduced one would drop the reference and try to copy the widget.
        std::function<QWidget &()> peca;
        std::function<void(bool)> acender;
        QRgb cor;
    };
    const Caso casos[] = {
        {"lock", [&]() -> QWidget & { return peca<casca::BotaoTrava>(); }, [&](bool l) { estado.telaTravada = l; },
         tema::ambar},
        {"save", [&]() -> QWidget & { return peca<casca::BotaoSalvar>(); }, [&](bool l) { estado.editado = l; },
         tema::vermelho},
        {"badge", [&]() -> QWidget & { return peca<casca::AvisoCarga>(); },
         [&](bool l) {
             // The badge has no flag to set, so it is lit through the meter. One poll is enough to
             // show 0.9, while going dark takes 2000 ms, or 40 polls, for the held peak to fall.
             falso.medidores[SE_METER_LOAD_MAX] = l ? 0.9f : 0.f;
             relogio.avancar(l ? 50 : 2000);  // the peak falls by a factor a poll
         },
         tema::ambar},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget &w = c.peca();
        // Compared as a std::string, since == between two char pointers would compare addresses.
        const bool embaixo = std::string(c.nome) != "save";  // the header ends 2 px under the selector's row
        // Both points lie outside the box: 3 px above its top edge, and in the third row of pixels
        // below its last one.
        const QPoint acima(8, -3), abaixo(8, w.height() + 2);
        // The dark look is sampled first, as the background that the lit pixels are compared with
        // and must return to exactly.
        c.acender(false);
        QCoreApplication::processEvents();
        const QRgb fundoAcima = fora(w, acima), fundoAbaixo = embaixo ? fora(w, abaixo) : 0;
        c.acender(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(tingido(fora(w, acima), fundoAcima, c.cor)) << std::hex << fora(w, acima);
        if (embaixo) {
            EXPECT_TRUE(tingido(fora(w, abaixo), fundoAbaixo, c.cor)) << std::hex << fora(w, abaixo);
        }
        foto(QStringLiteral("cabecalho_brilho_") + QString::fromLatin1(c.nome));
        c.acender(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(fora(w, acima), fundoAcima);
    }
}

// Each brand mark and the PANIC label are spaced as their place asks, read
// from the font each one is drawn in.
TEST_F(CabecalhoTeste, LetrasEspacadasComoCadaLugarPede) {
    struct Caso {
        const char *nome;
        std::function<QWidget &()> peca;
        QStringList textos;  // the marks draw the name in two spans
        double tamanho, espaco;
    };
    // These two marks live outside the header, so their widgets are built here on their own.
    const std::unique_ptr<QWidget> resumo(new palco::Resumo);
    const std::unique_ptr<QWidget> lateral(new casca::Lateral(casca));
    const QStringList marca = {QStringLiteral("Or"), QStringLiteral("valis")};
    // The spacing is a fraction of the font size: 0.04 at 13 px is 0.52 px, and -0.01 at 14 px
    // pulls the letters 0.14 px closer.
    const Caso casos[] = {
        {"marca do cabeçalho", [&]() -> QWidget & { return peca<controles::Marca>(); }, marca, 13, 0.04},
        {"marca do resumo", [&]() -> QWidget & { return *resumo; }, marca, 14, -0.01},
        {"marca da lateral", [&]() -> QWidget & { return *lateral; }, marca, 15, -0.01},
        {"PANIC",
         [&]() -> QWidget & { return peca<QWidget>(QStringLiteral("panico")); },
         {QStringLiteral("PANIC")},
         11,
         0.1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget &w = c.peca();
        // At least 600 by 40, so that a lack of room does not affect how the text is drawn.
        w.resize(w.sizeHint().expandedTo(QSize(600, 40)));
        for (const QString &texto : c.textos) {
            SCOPED_TRACE(texto.toStdString());
            const auto desenhados = apoio::textosDesenhados(w);
            const auto t = std::find_if(desenhados.begin(), desenhados.end(),
                                        [&](const apoio::TextoDesenhado &d) { return d.texto == texto; });
            ASSERT_NE(t, desenhados.end());
            EXPECT_NEAR(t->tamanhoFonte, c.tamanho, 0.01);
            // In 64ths, 0.52 px is 33.28, kept as 33, or about 0.516 px. The error stays below one
            // 64th, which is the tolerance.
            EXPECT_NEAR(t->espacoLetras, c.espaco * c.tamanho, 1.0 / 64);  // Qt keeps it in 64ths of a pixel
        }
    }
}

// PANIC glows in its red at the theme's own strength, as drawn over the row.
TEST_F(CabecalhoTeste, PanicoBrilhaComoOBrilhoDoTema) {
    QWidget &panico = peca<QWidget>(QStringLiteral("panico"));
    const QPoint origem = panico.mapTo(cabecalho.get(), QPoint(0, 0));
    QImage esperado(cabecalho->size(), QImage::Format_ARGB32);
    // The expected picture is the row's background colour with the theme's own glow painted where
    // PANIC stands; the button itself is left out.
    esperado.fill(tema::poco);
    {
        // The painter has a block of its own so that it has finished with the image before the
        // pixels are read.
        QPainter p(&esperado);
        p.setRenderHint(QPainter::Antialiasing);
        tema::pintarSombras(p, origem, {.tipo = tema::Forma::Tipo::retangulo, .tamanho = panico.size(), .raio = 2},
                            tema::brilho(tema::vermelho));
    }
    const QImage visto = apoio::imagemDe(*cabecalho);
    // Just the two pixels left of the box are compared, at half height: there the glow shows over
    // the row, clear of the button's face and rounded corners.
    for (const QPoint fora : {QPoint(-1, panico.height() / 2), QPoint(-2, panico.height() / 2)}) {
        const QPoint ponto = origem + fora;
        SCOPED_TRACE(std::to_string(fora.x()));
        EXPECT_TRUE(apoio::perto(visto.pixel(ponto), esperado.pixel(ponto), 2))
            << std::hex << visto.pixel(ponto) << " vs " << esperado.pixel(ponto);
    }
    foto(QStringLiteral("cabecalho_panico"));
}

TEST_F(CabecalhoTeste, TravaPorToqueDestravaSegurandoEOKnobTravadoNaoOuve) {
    auto &trava = peca<casca::BotaoTrava>();
    apoio::tocar(trava);
    ASSERT_TRUE(estado.telaTravada.valor());
    QCoreApplication::processEvents();
    EXPECT_EQ(apoio::imagemDe(trava).pixel(2, 2), tema::ambar);
    foto(QStringLiteral("cabecalho_travado"));

    controles::Knob &volume = peca<controles::Knob>();
    const double antes = estado.v("master.volume");
    // The drag goes to whatever widget lies on top at the knob's centre, as a real touch would,
    // and not straight to the knob, which would bypass anything covering it.
    const QPoint centro = volume.mapTo(cabecalho.get(), volume.rect().center());
    QWidget *alvo = cabecalho->childAt(centro);
    ASSERT_NE(alvo, nullptr);
    apoio::arrastar(*alvo, alvo->mapFrom(cabecalho.get(), centro), {0, -60});
    EXPECT_EQ(estado.v("master.volume"), antes) << "the locked knob is deaf";

    // The lock leaves preset stepping available. The arrow is found by its accessible name, and
    // the loop waits because the preset may change after the tap returns.
    const std::string antesPreset = estado.presetAtual.valor();
    QWidget *seta = nullptr;
    for (QWidget *w : peca<casca::SeletorPreset>().findChildren<QWidget *>())
        if (w->accessibleName() == QStringLiteral(">")) seta = w;
    ASSERT_NE(seta, nullptr);
    apoio::tocar(*seta);
    apoio::rodarAte([&] { return estado.presetAtual.valor() != antesPreset; });
    EXPECT_NE(estado.presetAtual.valor(), antesPreset) << "> still steps";

    apoio::tocar(trava);
    EXPECT_TRUE(estado.telaTravada.valor()) << "a tap does not unlock";
    // Held for 500 ms, the press does unlock. The same hold is repeated below from the unlocked
    // state, to show that it does not lock again.
    apoio::apertar(trava, QRectF(trava.rect()).center());
    relogio.avancar(500);
    apoio::soltar(trava, QRectF(trava.rect()).center());
    EXPECT_FALSE(estado.telaTravada.valor());
    apoio::apertar(trava, QRectF(trava.rect()).center());
    relogio.avancar(500);
    apoio::soltar(trava, QRectF(trava.rect()).center());
    EXPECT_FALSE(estado.telaTravada.valor()) << "a long press while unlocked does nothing";
}

TEST_F(CabecalhoTeste, EstreitoSemMarcaSemPaginasEOSeletorEnche) {
    foto(QStringLiteral("cabecalho_largo"));
    // The width class is set before the height is asked for, so that the size hint is the narrow
    // layout's.
    cabecalho->definirClasse(casca::classeLargura(400));
    cabecalho->resize(400, cabecalho->sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(cabecalho->linhaPaginas().isVisibleTo(cabecalho.get()));
    // Asks whether the widget would show within the header, so a piece hidden through one of its
    // parents also counts as hidden.
    auto visivel = [&](QWidget *w) { return w->isVisibleTo(cabecalho.get()); };
    for (controles::Valor *v : apoio::filhosDoTipo<controles::Valor>(*cabecalho)) {
        if (v->chave() == "master.volume") {
            EXPECT_FALSE(visivel(v)) << "no MASTER OUT value";
        }
    }
    for (controles::Passo *p : apoio::filhosDoTipo<controles::Passo>(*cabecalho))
        EXPECT_FALSE(visivel(p)) << p->chave();
    for (controles::Marca *m : apoio::filhosDoTipo<controles::Marca>(*cabecalho)) EXPECT_FALSE(visivel(m));
    for (controles::TextoLinha *t : apoio::filhosDoTipo<controles::TextoLinha>(*cabecalho)) {
        if (t->texto() == QStringLiteral("TEMPO ")) {
            EXPECT_FALSE(visivel(t)) << "the narrow tempo box has no caption";
        }
    }
    // The narrow layout relies on exactly one shrinking container. Its factor may reach 1 but not
    // pass it, and what it draws starts at its left edge.
    const QList<ui::Encolhivel *> encolhidos = apoio::filhosDoTipo<ui::Encolhivel>(*cabecalho);
    ASSERT_EQ(encolhidos.size(), 1);
    EXPECT_TRUE(visivel(encolhidos.front()));
    EXPECT_LE(encolhidos.front()->fator(), 1.0) << "scaled down, never up";
    EXPECT_EQ(encolhidos.front()->areaDesenhada().left(), 0) << "aligned left";
    casca::SeletorPreset &seletor = cabecalho->seletor();
    // The selector takes the room that was freed: more than 300 of the 400 px.
    EXPECT_GT(seletor.width(), 300);
    // PANIC must remain reachable at every width, so it is checked here among the pieces that go
    // away.
    EXPECT_TRUE(peca<QWidget>(QStringLiteral("panico")).isVisible());
    foto(QStringLiteral("cabecalho_estreito"));
}

}  // namespace

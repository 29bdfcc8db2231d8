// The pad strip and the pad panel over a pad of their own, on the fake clock
// and engine, with a library that holds its loads until the test ends them.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apoio.h"
#include "assentar.h"
#include "biblioteca_teste.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/pad.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"
#include "ui/pad/barra_pad.h"
#include "ui/pad/chave_pad.h"
#include "ui/pad/deslizador.h"
#include "ui/pad/painel_pad.h"
#include "ui/programas/programas.h"
#include "ui/seletor_instrumento/modelo_linhas.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/setups/barra_setups.h"

namespace {

// Mixes a colour over an opaque background, channel by channel, to give what a grabbed image holds
// where the strip paints translucently. With alfa 0.5, a channel of 200 over 100 gives 150; with
// 0.2 it gives 120.
QRgb sobre(QRgb cor, double alfa, QRgb fundo) {
    const auto canal = [&](int a, int b) { return int(std::lround(a * alfa + b * (1 - alfa))); };
    return qRgb(canal(qRed(cor), qRed(fundo)), canal(qGreen(cor), qGreen(fundo)), canal(qBlue(cor), qBlue(fundo)));
}

// Member order matters here. The pad is built from the state, the library and the clock, and troca
// holds pointers to all of them, so they must be declared first. Destruction runs the other way:
// the window and its widgets go while the services they use still exist.
class PadTela : public testing::Test {
protected:
    apoio::MotorFalso motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    apoio::BibliotecaDeTeste lib{{{"c", "Cordas", 2}, {"d", "Coro"}}};
    nucleo::Estado estado{relogio};
    nucleo::Pad pad{estado, lib.b, relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &lib.b, .pad = &pad}};
    QWidget janela;
    // Owned by the window, as its layout. Tests that insert widgets by index rely on the strip
    // being its first item and the stretch its second.
    QVBoxLayout *coluna = new QVBoxLayout(&janela);
    pad::BarraPad *barra = nullptr;

    // The timbre reference is stored before the strip is made, so the strip starts with "f:c"
    // already chosen. BarraPad takes no arguments: the state, clock and pad reach it through
    // troca, which is in place by then. The layout then gives it to the window.
    PadTela() {
        nucleo::Idioma::atual() = "pt";
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        estado.porta().ligar();
        estado.cfg.definir("pad", {{"ref", "f:c"}}, false);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        barra = new pad::BarraPad;
        coluna->addWidget(barra);
    }
    void SetUp() override {
        coluna->addStretch(1);
        janela.resize(900, 760);
        janela.show();
        assentar();
    }
    // Runs while the members are still alive. Open sheets close first, then both instruments are
    // let go, and the wait lets a pending load report back before the pad and the state are
    // destroyed.
    ~PadTela() override {
        for (ui::Modal *m : ui::Modal::abertos(&janela)) m->fechar(ui::Modal::cancelado);
        for (const char *id : {"c", "d"}) lib.terminar(id);
        apoio::rodarAte([&] { return !pad.timbre.valor().carregando; });  // no load left behind
        apoio::assentar();
    }

    // Three steps, in this order: queued events run and may start a transition, the fake clock
    // moves 20 ms past the transition's length, and the last state is then delivered and painted.
    // Without the clock step the pixel checks could meet a colour halfway between off and on.
    void assentar() {
        apoio::assentar();
        relogio.avancar(pad::ChavePad::transicaoMs + 20);  // transitions end
        apoio::assentar();
    }
    // The topmost sheet is the last in the list, so with the picker over the panel this is the
    // picker. Null when none is open.
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(&janela);
        return m.empty() ? nullptr : m.back();
    }
    // Opens the panel by tapping the strip. The body returned is a child of the sheet, so the
    // reference is good only while that sheet lives. The check is an EXPECT because ASSERT cannot
    // leave a function that returns a value.
    pad::CorpoPad &abrir() {
        apoio::tocar(barra->faixa());
        EXPECT_TRUE(apoio::rodarAte([&] { return aberto(); }));
        assentar();
        return *aberto()->findChild<pad::CorpoPad *>();
    }
    QImage faixa() { return apoio::imagemDe(*barra); }
    // Pixels near a colour in a part of the strip's tappable area.
    int naFaixa(QRectF area, QRgb cor, int tolerancia = 40) {
        // The area is given in the tappable part's coordinates but the image is of the whole
        // strip, so the corner is mapped across before pixels are counted.
        const QRect r = QRectF(barra->faixa().mapTo(barra, area.topLeft().toPoint()), area.size()).toRect();
        return apoio::pixeisPerto(faixa(), r, cor, tolerancia);
    }
    QRectF icone() const { return {0, 0, pad::FaixaPad::icone, double(barra->faixa().height())}; }
    // Starts 60 px right of the key box and ends 30 px short of the tappable part's right edge.
    // With the box ending at 100 and a width of 600, it covers 160 to 570.
    QRectF linhaDoTimbre() const {
        const QRectF tom = barra->faixa().caixaTom();
        return {tom.right() + 60, 0, barra->faixa().width() - tom.right() - 90, double(barra->faixa().height())};
    }
};

TEST(LinhaTimbre, TextoECorDoEstadoDoTimbre) {
    nucleo::Idioma::atual() = "pt";
    struct Caso {
        nucleo::SlotInfo timbre;
        QString texto;
        QRgb cor;
    };
    // Loading decides the wording and an error decides the colour, so the last row, which has
    // both, reads CARREGANDO in red. Names are upper-cased with their accents, and the detail "2
    // ZONAS" stays out of this line.
    const Caso casos[] = {
        {{"f:c", "Cordas", "2 ZONAS", false, 0, std::nullopt}, "CORDAS", tema::textoSecundario},
        {{"f:c", "órgão suave", "", true, 0.4, std::nullopt}, "CARREGANDO ÓRGÃO SUAVE…", tema::ambar},
        {{"f:c", "Cordas", "", false, 0, "arquivo ruim"}, "CORDAS", tema::vermelhoErro},
        {{"f:c", "Cordas", "", true, 0, "arquivo ruim"}, "CARREGANDO CORDAS…", tema::vermelhoErro},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const pad::LinhaTimbre l = pad::linhaTimbre(c.timbre);
        EXPECT_EQ(l.texto, c.texto);
        EXPECT_EQ(l.cor, c.cor);
    }
    EXPECT_EQ(pad::rotuloVoz("159"), QStringLiteral("1 · 5 · 9"));
    // Not spelled out digit by digit: a stored "157" reads as the 1 · 5 · 8 voicing, as the panel
    // also shows it further down.
    EXPECT_EQ(pad::rotuloVoz("157"), QStringLiteral("1 · 5 · 8"));
}

TEST_F(PadTela, FaixaDesligadaELigadaNasSuasCores) {
    // Under the tappable part: the switch's glow spills over the line's end.
    const QRect linhaDeBaixo(0, barra->height() - 1, barra->faixa().geometry().right() - 20, 1);
    const QRectF tom = barra->faixa().caixaTom();
    // One pixel wide along the key box's left border, cut by 4 px at each end to stay off the
    // corners.
    const QRectF bordaTom(tom.left(), tom.top() + 4, 1, tom.height() - 8);
    pad::ChavePad &chave = barra->chave();
    // A 6 by 6 patch just inside the switch's corner, 36 pixels in all. The checks for more than
    // 30 therefore allow at most five pixels of another colour.
    const QRect meioChave(chave.mapTo(barra, QPoint(2, 2)), QSize(6, 6));

    // The whole row must match, so the count is compared with the width and not with a minimum.
    EXPECT_EQ(apoio::pixeisDaCor(faixa(), linhaDeBaixo, tema::contorno), linhaDeBaixo.width());
    EXPECT_GT(naFaixa(bordaTom, tema::contorno, 6), 5);
    EXPECT_GT(naFaixa(icone(), tema::textoRotulo), 10);
    EXPECT_EQ(naFaixa(icone(), tema::ciano), 0);
    EXPECT_GT(naFaixa(tom, tema::ambarClaro), 5);
    EXPECT_GT(apoio::pixeisPerto(faixa(), meioChave, tema::corpo, 4), 30);
    EXPECT_EQ(chave.accessibleName(), QStringLiteral("PAD OFF"));
    EXPECT_FALSE(apoio::salvarTela(*barra, QStringLiteral("pad_faixa_desligada")).isEmpty());

    apoio::tocar(chave);
    assentar();
    EXPECT_TRUE(pad.ligado());
    EXPECT_TRUE(chave.ligado());
    // When on, the line is cyan at half strength over the strip's surface, so the expected colour
    // has to be mixed first.
    EXPECT_EQ(apoio::pixeisPerto(faixa(), linhaDeBaixo, sobre(tema::ciano, 0.5, tema::superficie), 3),
              linhaDeBaixo.width());
    EXPECT_GT(naFaixa(bordaTom, tema::ambar, 6), 5);
    EXPECT_GT(naFaixa(icone(), tema::ciano), 10);
    EXPECT_GT(naFaixa(tom, tema::ambar, 20), 5);
    EXPECT_GT(apoio::pixeisPerto(faixa(), meioChave, tema::ciano, 4), 30);
    // The switch's glow spills past its box, over the strip.
    EXPECT_GT(apoio::pixeisPerto(faixa(), QRect(chave.mapTo(barra, QPoint(-3, 10)), QSize(2, 8)),
                                 sobre(tema::ciano, 0.2, tema::superficie), 30),
              0);
    // The switch reports itself as a button with a checked state, and its name changes from PAD
    // OFF to PAD ON with it. Both have to follow the tap for a screen reader to tell the truth.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&chave);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("PAD ON"));
    QAccessibleInterface *faixaAcessivel = QAccessible::queryAccessibleInterface(&barra->faixa());
    EXPECT_EQ(faixaAcessivel->role(), QAccessible::Button);
    EXPECT_EQ(faixaAcessivel->text(QAccessible::Name),
              QStringLiteral("Pad infinito: toque para escolher o tom e o timbre"));
    EXPECT_FALSE(apoio::salvarTela(*barra, QStringLiteral("pad_faixa_ligada")).isEmpty());

    apoio::tocar(chave);
    assentar();
    EXPECT_FALSE(pad.ligado());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&chave)->state().checked);
}

// One long pass over a single open panel: each part starts from the key, voicing and octave the
// part before left, so the order of the blocks matters.
TEST_F(PadTela, PainelMudaTomVozEOitavaEAsDuasChavesSaoUma) {
    pad::CorpoPad &corpo = abrir();
    EXPECT_TRUE(aberto()->findChild<QWidget *>(QStringLiteral("painelPad")));
    EXPECT_LE(aberto()->cartao()->width(), 560);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_painel")).isEmpty());
    // Keys are numbered in semitones from C, so 0 is C, 3 is D# and 6 is F#.
    EXPECT_TRUE(corpo.tecla(0).ativo());
    EXPECT_EQ(corpo.tecla(6).rotulo(), QStringLiteral("F#"));

    apoio::tocar(corpo.tecla(3));
    assentar();
    EXPECT_EQ(pad.tom(), 3);
    EXPECT_TRUE(corpo.tecla(3).ativo());
    EXPECT_FALSE(corpo.tecla(0).ativo());

    apoio::tocar(corpo.voz(1));
    assentar();
    EXPECT_EQ(pad.voz(), "159");
    EXPECT_TRUE(corpo.voz(1).ativo());
    EXPECT_EQ(corpo.explicacao().text(),
              QStringLiteral("1 · 5 · 9: fundamental, quinta e nona — mais aberto (sus2 / add9)."));

    apoio::tocar(corpo.chave());
    assentar();
    EXPECT_TRUE(pad.ligado());
    EXPECT_TRUE(barra->chave().ligado()) << "the strip's switch shows the same";
    // A key tapped while the chord sounds moves it on the pad's part: F, C and G (root, fifth, ninth).
    ASSERT_TRUE(apoio::rodarAte([&] { return motor.de("se_note_on").size() >= 3; }));
    // Drops the first chord's calls, so the list read below holds only the notes that the new key
    // starts.
    motor.chamadas.clear();
    apoio::tocar(corpo.tecla(5));
    assentar();
    // Each pair is the part and the note. Key 5 puts the root on F at 53, the fifth at 53 + 7 = 60
    // and the ninth at 53 + 14 = 67, all on part 4.
    std::vector<std::pair<double, double>> notas;
    for (const apoio::Chamada &c : motor.de("se_note_on")) notas.emplace_back(c.args.at(0), c.args.at(1));
    EXPECT_EQ(notas, (std::vector<std::pair<double, double>>{{4, 53}, {4, 60}, {4, 67}}));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_painel_ligado")).isEmpty());

    // A value in the pad's stored map, as a file from before may hold it.
    const auto noPad = [&](const char *chave, const nucleo::Json &v) {
        // Copies the map, changes one key and writes the whole map back, so the timbre, key and
        // volume stored beside it survive. It goes around the pad's own setters, which is how a
        // value out of range gets in.
        nucleo::Json m = estado.cfg.valor("pad");
        m[chave] = v;
        estado.cfg.definirMapa("pad", m, false);
    };
    // The octave's arrows stop at -2 and +1; a stored value out of range shows held.
    struct Caso {
        nucleo::Json guardada;
        QString texto;
        bool menos, mais;
    };
    // The stored 7 behaves like +1 and the stored -9 like -2, in the text and in which arrow still
    // works.
    const Caso casos[] = {{0, "0", true, true},
                          {1, "+1", true, false},
                          {-2, "-2", false, true},
                          {7, "+1", true, false},
                          {-9, "-2", false, true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        noPad("oitava", c.guardada);
        // The value was written straight into the configuration, so the pad's change counter is
        // moved by hand to make the panel read it again.
        pad.contadorPad.incrementar();
        assentar();
        EXPECT_EQ(corpo.oitava().texto(), c.texto);
        EXPECT_EQ(corpo.menos().temAcao(), c.menos);
        EXPECT_EQ(corpo.mais().temAcao(), c.mais);
        // An arrow without its action is drawn in the disabled colour.
        for (const auto &[seta, ativa] : {std::pair{&corpo.menos(), c.menos}, std::pair{&corpo.mais(), c.mais}})
            EXPECT_EQ(apoio::pixeisPerto(apoio::imagemDe(*seta), seta->rect(), tema::textoRotulo, 30) > 0, ativa);
    }
    apoio::tocar(corpo.menos());  // at -2: drawn disabled, does nothing
    assentar();
    // The limit applies to what is read and shown: neither drawing the panel nor tapping the dead
    // arrow writes -2 over the stored -9.
    EXPECT_EQ(estado.cfg.valor("pad")["oitava"], -9);
    apoio::tocar(corpo.mais());
    assentar();
    // The step counts from the limited value: -9 is taken as -2, and -2 + 1 = -1. Counting from
    // the stored number would give -8 and seem to do nothing.
    EXPECT_EQ(pad.oitava(), -1);
    pad.definirOitava(1);
    assentar();
    apoio::tocar(corpo.mais());  // at +1 likewise
    assentar();
    EXPECT_EQ(pad.oitava(), 1);
    apoio::tocar(corpo.menos());
    assentar();
    EXPECT_EQ(pad.oitava(), 0);

    // A stored voicing of another kind shows 1 · 5 · 8.
    noPad("voz", "157");
    pad.contadorPad.incrementar();
    assentar();
    EXPECT_TRUE(corpo.voz(0).ativo());
    EXPECT_FALSE(corpo.voz(1).ativo());

    // FECHAR closes it; so does a tap outside.
    for (controles::Botao *b : corpo.findChildren<controles::Botao *>())
        if (b->rotulo() == QStringLiteral("FECHAR ✕")) apoio::tocar(*b);
    // The body belonged to the panel now closed, so nothing past this point goes through corpo;
    // abrir() finds a new one.
    ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
    abrir();
    // A point 3 px from the sheet's corner lies outside the card, which keeps a margin from the
    // window's edges.
    apoio::tocar(*aberto(), QPointF(3, 3));
    EXPECT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
}

// At the window's least size the whole panel shows; on a shorter screen it scrolls.
TEST_F(PadTela, NumaJanelaBaixaOPainelRola) {
    // The panel may take 88 % of the window's height: 492 px of 560, where all of it fits, and 369
    // px of 420, where it has to scroll.
    for (const auto &[altura, rola] : {std::pair{560, false}, std::pair{420, true}}) {
        SCOPED_TRACE(altura);
        janela.resize(360, altura);
        assentar();
        abrir();
        auto *rolagem = aberto()->findChild<QScrollArea *>(QStringLiteral("painelPad"));
        ASSERT_TRUE(rolagem);
        EXPECT_LE(rolagem->height(), int(altura * 0.88));
        EXPECT_EQ(aberto()->cartao()->geometry().left(), 12);  // 12 px inside the window's edges
        EXPECT_EQ(aberto()->cartao()->width(), 360 - 2 * 12);
        EXPECT_EQ(rolagem->verticalScrollBar()->maximum() > 0, rola);
        EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_painel_%1").arg(altura)).isEmpty());
        aberto()->fechar(ui::Modal::cancelado);
        // The old panel must be gone before the next round, or abrir() would find it at once and
        // measure a panel opened for the other height.
        ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
    }
}

TEST_F(PadTela, ArrastarOVolumeMostraPassosDeUmDecimo) {
    pad::CorpoPad &corpo = abrir();
    pad::Deslizador &volume = corpo.volume();
    EXPECT_EQ(volume.leitura(), QStringLiteral("-6.0 dB"));
    EXPECT_EQ(corpo.fade().leitura(), QStringLiteral("2.5 s"));
    QWidget &trilho = volume.trilho();

    // Pressing where the handle already stands, at -6 dB, starts the drag from the present value.
    apoio::apertar(trilho, volume.pontoDe(-6));
    QStringList leituras;
    // Sixty positions, from -5.9 to 0.0 dB. The event loop runs after each move because the
    // reading is refreshed on a later turn; without that, several steps would collapse into one
    // and the lists would differ.
    for (int k = -59; k <= 0; ++k) {
        apoio::mover(trilho, volume.pontoDe(k / 10.0));
        QCoreApplication::processEvents();
        leituras << volume.leitura();
    }
    EXPECT_TRUE(volume.arrastando());
    EXPECT_FALSE(apoio::salvarTela(*aberto()->cartao(), QStringLiteral("pad_painel_arrastando")).isEmpty());
    apoio::soltar(trilho, volume.pontoDe(0));
    QStringList esperadas;
    for (int k = -59; k <= 0; ++k)
        esperadas << QString::number(k == 0 ? 0.0 : k / 10.0, 'f', 1) + QStringLiteral(" dB");
    EXPECT_EQ(leituras, esperadas);
    EXPECT_EQ(pad.volume(), 0);
    EXPECT_FALSE(volume.arrastando());

    // Past the ends it stops at the limits; the fade the same.
    apoio::apertar(trilho, QPointF(-50, 5));
    // A press and release on the same spot is enough to set the value. The point is 50 px left of
    // the track, and the volume stops at its lower limit of -40 dB.
    apoio::soltar(trilho, QPointF(-50, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(pad.volume(), -40);
    EXPECT_EQ(volume.leitura(), QStringLiteral("-40.0 dB"));
    apoio::tocar(corpo.fade().trilho(), QPointF(corpo.fade().trilho().width() + 30, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(pad.fade(), 10);
    EXPECT_EQ(corpo.fade().leitura(), QStringLiteral("10.0 s"));
}

TEST_F(PadTela, TimbreCarregandoComErroEPronto) {
    pad::CorpoPad &corpo = abrir();
    // Count of clock timers with nothing loading. The ring must add exactly one while it turns and
    // give it back when it hides, or an idle panel would keep waking.
    const int parados = relogio.timersAtivos();
    // The hold comes before the load is asked for; otherwise the load could finish before the
    // loading state is looked at.
    lib.segurar("c");
    pad.carregarTimbre();
    assentar();
    EXPECT_TRUE(corpo.roda().isVisible());
    // The ring turns with the clock while the timbre loads.
    EXPECT_EQ(relogio.timersAtivos(), parados + 1);
    const QImage antes = corpo.roda().grab().toImage();
    // The ring moves by the fake clock alone, so 300 ms pass at once and the two grabs must
    // differ.
    relogio.avancar(300);
    EXPECT_NE(corpo.roda().grab().toImage(), antes);
    EXPECT_EQ(corpo.nomeTimbre().texto(), QStringLiteral("CORDAS"));
    EXPECT_EQ(pad::linhaTimbre(pad.timbre.valor()).texto, QStringLiteral("CARREGANDO CORDAS…"));
    EXPECT_GT(naFaixa(linhaDoTimbre(), tema::ambar, 20), 5);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_timbre_carregando")).isEmpty());

    // Ends the held load with an error. The message takes the detail's place below the name, and
    // the name turns red in the panel and on the strip.
    lib.falhar("c", "arquivo corrompido");
    ASSERT_TRUE(apoio::rodarAte([&] { return !pad.timbre.valor().carregando; }));
    assentar();
    EXPECT_FALSE(corpo.roda().isVisible());
    EXPECT_EQ(relogio.timersAtivos(), parados);
    EXPECT_EQ(corpo.detalheTimbre().texto(), QStringLiteral("arquivo corrompido"));
    EXPECT_TRUE(corpo.detalheTimbre().isVisible());
    EXPECT_GT(
        apoio::pixeisPerto(apoio::imagemDe(corpo.nomeTimbre()), corpo.nomeTimbre().rect(), tema::vermelhoErro, 20), 5);
    EXPECT_GT(naFaixa(linhaDoTimbre(), tema::vermelhoErro, 20), 5);
    EXPECT_EQ(naFaixa(linhaDoTimbre(), tema::ambar, 20), 0);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_timbre_erro")).isEmpty());

    // Asked for again with no hold, the load ends by itself. Success must clear the error: the
    // detail goes back to the zones and the name to cyan.
    pad.carregarTimbre();
    ASSERT_TRUE(apoio::rodarAte([&] { return !pad.timbre.valor().carregando; }));
    assentar();
    EXPECT_EQ(corpo.detalheTimbre().texto(), QString::fromStdString(pad.timbre.valor().detalhe));
    EXPECT_TRUE(corpo.detalheTimbre().texto().startsWith(QStringLiteral("2 ZONAS")));
    EXPECT_GT(apoio::pixeisPerto(apoio::imagemDe(corpo.nomeTimbre()), corpo.nomeTimbre().rect(), tema::ciano, 20), 5);
}

TEST_F(PadTela, TrocarAbreOEscolhedorSobrePainelEEscolherNaoFecha) {
    pad::CorpoPad &corpo = abrir();
    apoio::tocar(corpo.trocar());
    ASSERT_TRUE(apoio::rodarAte([&] { return ui::Modal::abertos(&janela).size() == 2; }));
    auto *lista = aberto()->findChild<seletor_instrumento::ListaInstrumentos *>();
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->titulo()->texto(), QStringLiteral("TIMBRE DO PAD"));
    EXPECT_EQ(lista->campoBusca()->text(), QStringLiteral("pad"));
    EXPECT_LE(aberto()->cartao()->width(), 720);
    // The whole library: the test's holds no General MIDI bank.
    const auto linhaDe = [&](const std::string &ref) {
        for (int i = 0; i < lista->modelo().rowCount(); ++i)
            if (lista->modelo().ref(i) == ref) return i;
        return -1;
    };
    // The picker opens with "pad" in its search field, which is in neither instrument's name. The
    // search is cleared and the whole library chosen, then both rows are awaited, since the list
    // may fill on a later turn.
    const auto bibliotecaInteira = [&] {
        lista->campoBusca()->clear();
        for (controles::Botao *chip : lista->chips())
            if (chip->rotulo() == QStringLiteral("BIBLIOTECA INTEIRA")) apoio::tocar(*chip);
        return apoio::rodarAte([&] { return linhaDe("f:c") >= 0 && linhaDe("f:d") >= 0; });
    };
    ASSERT_TRUE(bibliotecaInteira());
    const int coro = linhaDe("f:d");
    // The row's box is in the viewport's coordinates, so the row has to be scrolled into view
    // before it is tapped. Cutting 40 px off the right end moves the tap 20 px left of the row's
    // centre.
    lista->lista()->scrollTo(lista->modelo().index(coro));
    apoio::tocar(*lista->lista()->viewport(), QRectF(lista->caixaDaLinha(coro)).adjusted(0, 0, -40, 0).center());
    // Both conditions are needed: the reference alone does not show that the new timbre has
    // finished loading.
    ASSERT_TRUE(apoio::rodarAte([&] { return pad.ref() == "f:d" && !pad.timbre.valor().carregando; }));
    EXPECT_EQ(pad.timbre.valor().nome, "Coro");
    EXPECT_EQ(ui::Modal::abertos(&janela).size(), 2u) << "choosing leaves the sheet and the panel open";
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("pad_escolher_timbre")).isEmpty());
    aberto()->fechar(ui::Modal::cancelado);
    ASSERT_TRUE(apoio::rodarAte([&] { return ui::Modal::abertos(&janela).size() == 1; }));

    // A choice that comes after its opener is gone changes nothing.
    auto *abridor = new QWidget(&janela);
    pad::escolherTimbrePad(abridor);
    ASSERT_TRUE(apoio::rodarAte([&] { return ui::Modal::abertos(&janela).size() == 2; }));
    // The first list belonged to the picker just closed.
    lista = aberto()->findChild<seletor_instrumento::ListaInstrumentos *>();
    ASSERT_TRUE(bibliotecaInteira());
    // The opener goes while its picker stays open, so the tap below still reaches a live list. The
    // choice must then be thrown away, and the pad keeps "f:d".
    delete abridor;
    const int cordas = linhaDe("f:c");
    lista->lista()->scrollTo(lista->modelo().index(cordas));
    apoio::tocar(*lista->lista()->viewport(), QRectF(lista->caixaDaLinha(cordas)).adjusted(0, 0, -40, 0).center());
    apoio::assentar();
    EXPECT_EQ(pad.ref(), "f:d");
    aberto()->fechar(ui::Modal::cancelado);
}

// Every pad step saves the configuration, and every save moves the change
// counter that the programs page and the setups bar follow: however many
// steps one turn of the event loop brings, each rebuilds once, and a page
// hidden behind another waits until it shows.
TEST_F(PadTela, PassosDoDeslizadorRefazemPaginaEBarraUmaVezPorVolta) {
    auto *setups = new setups::BarraSetups;
    auto *pilha = new QStackedWidget;
    auto *programas = new programas::Programas;
    pilha->addWidget(programas);
    pilha->addWidget(new QWidget);
    // The layout holds the strip and a stretch. Putting the setups bar at 0 moves the strip to 1,
    // so index 2 sets the page stack between the strip and the stretch.
    coluna->insertWidget(0, setups);
    coluna->insertWidget(2, pilha, 1);
    assentar();
    pad::CorpoPad &corpo = abrir();
    QWidget &trilho = corpo.volume().trilho();

    // Drags the volume between two values given in tenths of a dB, one tenth per move. With
    // voltaAVolta the event loop runs after every move; without it all the moves wait for the
    // single turn after the release. Each call starts where the one before ended, so the press
    // makes no jump.
    const auto passos = [&](int de, int ate, bool voltaAVolta) {
        apoio::apertar(trilho, corpo.volume().pontoDe(de / 10.0));
        for (int k = de + 1; k <= ate; ++k) {
            apoio::mover(trilho, corpo.volume().pontoDe(k / 10.0));
            if (voltaAVolta) QCoreApplication::processEvents();
        }
        apoio::soltar(trilho, corpo.volume().pontoDe(ate / 10.0));
        QCoreApplication::processEvents();
    };
    int paginaAntes = programas->refeitas(), barraAntes = setups->refeitas(), padAntes = barra->refeitas();
    const int painelAntes = corpo.refeitas();
    passos(-60, -40, false);  // twenty steps in one turn
    EXPECT_EQ(pad.volume(), -4);
    // Twenty saves moved the counter twenty times, yet the page, the setups bar, the strip and the
    // panel each rebuild once. A follower that rebuilt on every change would show twenty here.
    EXPECT_EQ(programas->refeitas(), paginaAntes + 1);
    EXPECT_EQ(setups->refeitas(), barraAntes + 1);
    EXPECT_EQ(barra->refeitas(), padAntes + 1);
    EXPECT_EQ(corpo.refeitas(), painelAntes + 1);

    // A turn per step: a rebuild per turn, never more.
    paginaAntes = programas->refeitas();
    barraAntes = setups->refeitas();
    passos(-40, -30, true);
    // Ten steps in ten turns allow at most ten rebuilds. It is an upper limit because a turn may
    // bring nothing new to redraw.
    EXPECT_LE(programas->refeitas(), paginaAntes + 10);
    EXPECT_LE(setups->refeitas(), barraAntes + 10);

    // With the other page in front, twenty steps must leave the hidden page alone. Coming back
    // costs one rebuild that covers them all, not one for each step missed.
    pilha->setCurrentIndex(1);
    paginaAntes = programas->refeitas();
    passos(-30, -10, true);
    EXPECT_EQ(programas->refeitas(), paginaAntes);
    pilha->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(programas->refeitas(), paginaAntes + 1);
}

}  // namespace

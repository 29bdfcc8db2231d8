// The stage page and its cards on a state of their own, the fake clock and
// a fake engine: layouts, what each piece shows and what a tap or a drag does.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/led.h"
#include "ui/controles/linhas.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/chave_motor.h"
#include "ui/palco/oled_slot.h"
#include "ui/palco/palco.h"
#include "ui/palco/resumo.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace {

using apoio::falso;
using nucleo::SlotInfo;

// Four passes, because an event handled in one pass can post others: a state change may queue a
// refresh, which in turn asks for a layout and a paint. Checks made right after a change need this
// call first.
void rodar() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// A window of a given width holding one widget.
class Janela {
public:
    // The widget is parented before the window is shown, so that showing the window shows the
    // widget with it. The window then owns it: tests create the widget with new and must not
    // delete it. No layout is installed, so the geometry is set by hand.
    Janela(QWidget *w, int largura, int altura = 900) : w_(w) {
        w_->setParent(&janela_);
        janela_.resize(largura, altura);
        w_->setGeometry(0, 0, largura, altura);
        janela_.show();
        rodar();
    }
    QWidget &janela() { return janela_; }
    // Changes the width and keeps the height. The widget is resized along with the window because
    // nothing else would do it, and the events run before returning so that the new arrangement
    // can be checked at once.
    void largura(int l) {
        janela_.resize(l, janela_.height());
        w_->setGeometry(0, 0, l, janela_.height());
        rodar();
    }

private:
    QWidget janela_;
    QWidget *w_;
};

// In this file the plain name Palco is this fixture, while the page under test is palco::Palco. A
// test's Janela is a local of the test body, so the widgets in it are destroyed before the state,
// engine and library they were built on.
class Palco : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{5'000'000};
    // The order of these members matters: the state takes the clock, the engine takes both, and
    // troca at the end takes the addresses of all four objects above it. Destruction runs in
    // reverse, so troca goes first, while what it points to still exists.
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio, .biblioteca = &bib}};

    Palco() {
        // The language is a global that the tests share. It is set before a test builds its
        // widgets, since the expected texts are Portuguese, and set again in the destructor so
        // that a test that changes it does not affect the next.
        nucleo::Idioma::atual() = "pt";
        // The budget is in bytes and is shown in binary units: 2e9 / 2^30 = 1.86, which the
        // display writes as 1.9 GB.
        bib.orcamentoRam = 2e9;
        // The one catalogue entry. A slot whose id is "f:grand" is found here and shows its source
        // as PIANOS · KMV; an id that is not here, such as "f:sumiu", falls back to BIBLIOTECA.
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}}};
    }
    ~Palco() override { nucleo::Idioma::atual() = "pt"; }

    template <class W>
    static W *achar(QWidget &raiz, const QString &nome = {}) {
        // Without a name, findChild returns the first descendant of type W. A missing one is
        // reported with EXPECT, as ASSERT cannot be used in a function that returns a value, so
        // the caller still gets the null pointer.
        W *w = raiz.findChild<W *>(nome);
        EXPECT_TRUE(w) << nome.toStdString();
        return w;
    }
    static std::vector<QString> titulos(palco::Palco &p) {
        std::vector<QString> r;
        // Goes by engine, not by place on the page, and keeps the two digits that open each title.
        // A result of 01, 04, 02, 03 therefore says that the second engine, the organ, is now
        // numbered fourth.
        for (int m = 0; m < 4; ++m) r.push_back(p.cartao(m)->titulo()->texto().left(2));
        return r;
    }
    // One poll of the engine with these meters: voices, load, memory, GR, clip.
    void medir(std::array<float, 4> vozes, float carga, float memoria, float gr = 0, bool clip = false) {
        // Clears every meter first, so nothing is left over from an earlier call and the meters
        // not given here read zero.
        falso.medidores = {};
        falso.medidores[SE_METER_COMP_DB] = gr;
        falso.medidores[SE_METER_CLIP] = clip;
        // The voice counts are four meters in a row starting at SE_METER_VOICES, in engine order:
        // piano, organ, synth, sample.
        for (int i = 0; i < 4; ++i) falso.medidores[std::size_t(SE_METER_VOICES + i)] = vozes[std::size_t(i)];
        falso.medidores[SE_METER_LOAD] = carga;
        falso.medidores[SE_METER_MEMORY] = memoria;
        // The meters reach the page through the engine's poll, which runs on the fake clock. The
        // engine has to be on before this is called, and the events then carry the new readings to
        // the widgets.
        relogio.avancar(50);
        rodar();
    }
};

TEST_F(Palco, DuasColunasA900EUmaA899ComOsNumerosDaLeitura) {
    auto *p = new palco::Palco;
    Janela j(p, 900);
    // The limit is inclusive: 900 still gives two columns and 899, one pixel less, gives one.
    EXPECT_TRUE(p->arranjo().duasColunas);
    EXPECT_EQ(titulos(*p), (std::vector<QString>{"01", "02", "03", "04"}));
    EXPECT_LT(p->cartao(0)->geometry().left(), p->cartao(1)->geometry().left());
    j.largura(899);
    EXPECT_FALSE(p->arranjo().duasColunas);
    // In one column the organ moves to the end. Cards are still asked for by engine, so cartao(1)
    // is the organ wherever it stands, and its number changes from 02 to 04.
    EXPECT_EQ(titulos(*p), (std::vector<QString>{"01", "04", "02", "03"}));
    EXPECT_EQ(p->cartao(1)->titulo()->texto(), "04 // ORGAN (TONEWHEEL B3)");
    // Both corners are mapped to the page, so the comparison holds whatever parent each card has.
    // The sample card has to be above the organ's.
    EXPECT_LT(p->cartao(3)->mapTo(p, QPoint()).y(), p->cartao(1)->mapTo(p, QPoint()).y());
}

TEST_F(Palco, ResumoEmTresFormasELinhaDeEstado) {
    auto *r = new palco::Resumo;
    Janela j(r, 1224);
    EXPECT_EQ(r->status()->texto(), "48 kHz · 0 VOZES · CPU 0%");  // before the engine starts
    struct Caso {
        int largura;  // inside the bar's 12 px margins
        palco::FormaResumo forma;
        QString marca;
    };
    // 600 is the narrowest bar that still fits two lines, and 599 the first to need three, where
    // the wheel's mark shrinks from a word to an arrow.
    for (const Caso &c :
         {Caso{1000, palco::FormaResumo::umaLinha, "ASSIGN"}, Caso{600, palco::FormaResumo::duasLinhas, "ASSIGN"},
          Caso{599, palco::FormaResumo::tresLinhas, "▾"}}) {
        // The 24 is the two 12 px margins: a bar of 600 needs a window of 624.
        j.largura(c.largura + 24);
        EXPECT_EQ(r->forma(), c.forma) << c.largura;
        EXPECT_EQ(r->marcaRoda()->texto(), c.marca) << c.largura;
    }
    // The loop ended at the narrowest case, so this is the picture of the three-line form.
    EXPECT_FALSE(apoio::salvarTela(j.janela(), QStringLiteral("resumo_599")).isEmpty());
}

TEST_F(Palco, RodaTransicaoENotas) {
    auto *p = new palco::Palco;
    Janela j(p, 1200);
    palco::Resumo &r = *p->resumo();
    // The summary joins the names of the wheel's targets that are on with plus signs, so three
    // keys set to 1 must give three names.
    for (const char *k : {"wheel.cutoff", "wheel.reverb", "wheel.vibrato"}) estado.set(k, 1);
    rodar();
    EXPECT_EQ(r.roda()->texto(), "LP CUTOFF + REV SEND + VIBRATO");
    apoio::tocar(*r.pecaRoda());
    rodar();
    // Looked up after the tap and the events, as the tap is what opens the menu. The ASSERTs stop
    // the test here if it is missing or has another number of rows, since the lines below index
    // into it.
    auto *menu = r.findChild<QMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction *a : menu->actions()) EXPECT_GE(menu->actionGeometry(a).height(), 48);  // a finger's row
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    // The third row is the vibrato. Triggering it turns off that target alone: the cutoff stays on
    // and the summary loses its last name.
    menu->actions()[2]->trigger();
    rodar();
    EXPECT_FALSE(estado.on("wheel.vibrato"));
    EXPECT_TRUE(estado.on("wheel.cutoff"));
    EXPECT_EQ(r.roda()->texto(), "LP CUTOFF + REV SEND");

    // The starting value is read instead of assumed, so the test holds for either default: one tap
    // must invert it and a second must bring it back.
    const bool antes = estado.cfg.booleano("seamless");
    const auto salvos = estado.contadorCfg.valor();
    apoio::tocar(*r.pecaTransicao());
    rodar();
    EXPECT_EQ(estado.cfg.booleano("seamless"), !antes);
    EXPECT_EQ(r.ledTransicao()->ligado(), !antes);
    apoio::tocar(*r.pecaTransicao());
    rodar();
    EXPECT_EQ(estado.cfg.booleano("seamless"), antes);
    // One count per tap, so each change of the setting is recorded once, including the one that
    // returns to the first value.
    EXPECT_EQ(estado.contadorCfg.valor(), salvos + 2);

    EXPECT_TRUE(r.notas()->isVisible());
    // With no notes the button offers to add them and the strip on the page stays hidden. Once
    // there are notes, the button changes its label and lights, and the strip appears.
    EXPECT_EQ(r.notas()->rotulo(), "+ NOTAS DO SOM");
    EXPECT_FALSE(p->notas()->isVisible());
    // Notes belong to a preset, so they are written under the current one. The tags in the text
    // are there to prove further down that they are shown as typed and not read as markup.
    estado.definirNotas(estado.presetAtual.valor(), "Dm · intro <b>4</b> compassos");
    rodar();
    EXPECT_EQ(r.notas()->rotulo(), "NOTAS");
    EXPECT_TRUE(r.notas()->ativo());
    {
        // Lit: sand text on a grey fill, as the programs page draws it.
        relogio.avancar(1000);
        rodar();
        const QImage lit = apoio::imagemDe(*r.notas());
        // More than half of the button must be the grey fill, some of it the sand text, and none
        // of it the dark text that goes on an amber fill.
        EXPECT_GT(apoio::pixeisDaCor(lit, lit.rect(), tema::contorno), lit.width() * lit.height() / 2);
        EXPECT_GT(apoio::pixeisDaCor(lit, lit.rect(), tema::ambarClaro), 0);
        EXPECT_EQ(apoio::pixeisDaCor(lit, lit.rect(), tema::textoAmbar), 0);
    }
    EXPECT_TRUE(p->notas()->isVisible());
    EXPECT_EQ(p->notas()->texto()->text(), "Dm · intro <b>4</b> compassos");
    EXPECT_EQ(p->notas()->texto()->textFormat(), Qt::PlainText);
    // With this id as the current preset, the button and the strip must both go, even though notes
    // were written for the preset before it.
    estado.presetAtual = "nenhum";
    rodar();
    EXPECT_FALSE(r.notas()->isVisible());
    EXPECT_FALSE(p->notas()->isVisible());
}

TEST_F(Palco, ZonasMostramOsMotoresDeCadaUma) {
    auto *p = new palco::Palco;
    Janela j(p, 1200);
    palco::BarraZonas &z = *p->resumo()->zonas();
    estado.set("organ.on", 1);
    // The organ is turned on but taken out of the low zone, so its amber must be missing from the
    // first zone and present in the second.
    estado.set("organ.zlo", 0);
    rodar();
    const QImage img = apoio::imagemDe(z);
    const auto zonas = z.zonas();
    EXPECT_EQ(z.split()->texto(), "SPLIT [C3 · C5]");
    EXPECT_EQ(apoio::pixeisDaCor(img, zonas[0].toRect(), tema::ambar), 0);  // the organ is off low
    EXPECT_GT(apoio::pixeisDaCor(img, zonas[1].toRect(), tema::ambar), 10);
    // The piano, drawn in red, is still in the low zone. This shows that the zone was painted, so
    // the lack of amber above is not just an empty picture.
    EXPECT_GT(apoio::pixeisDaCor(img, zonas[0].toRect(), tema::vermelho), 10);
}

TEST_F(Palco, CartaoDoPianoTampaEChaveDoMotor) {
    auto *c = palco::cartaoPiano(1);
    Janela j(c, 700);
    // The piano starts on, so the first tap mutes it and the second turns it on again. The state,
    // the label and the light are checked together because all three must follow the same tap.
    apoio::tocar(*c->chave());
    rodar();
    EXPECT_FALSE(estado.on("piano.on"));
    EXPECT_EQ(c->chave()->texto()->texto(), "MUTED");
    EXPECT_FALSE(c->chave()->led()->ligado());
    apoio::tocar(*c->chave());
    rodar();
    EXPECT_EQ(c->chave()->texto()->texto(), "ACTIVE");

    auto *tampa = achar<palco::SeletorTampa>(*c);
    // Cell 1 is HALF. The tap goes to the centre of the cell as drawn, as the three cells are
    // parts of one widget.
    apoio::tocar(*tampa, tampa->celula(1).center());
    rodar();
    EXPECT_EQ(estado.v("piano.lid"), 1);
    // Fill, border and glow move over 80 ms from OPEN to HALF; then the frames stop.
    EXPECT_TRUE(tampa->movendo());
    // No time has passed on the fake clock yet, so the levels still show the old choice: 0 for
    // HALF and 1 for OPEN, although the state already says HALF.
    EXPECT_DOUBLE_EQ(tampa->nivel(1), 0);
    EXPECT_DOUBLE_EQ(tampa->nivel(2), 1);
    // 40 of the 80 ms is halfway, so the two cells that are changing meet at 0.5 while the closed
    // one, which takes no part, stays at 0.
    relogio.avancar(40);
    EXPECT_NEAR(tampa->nivel(1), 0.5, 0.01);
    EXPECT_NEAR(tampa->nivel(2), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(tampa->nivel(0), 0);
    // 40 + 48 = 88 ms, past the end of the fade, so the levels must have landed exactly on 1 and
    // 0.
    relogio.avancar(48);
    EXPECT_FALSE(tampa->movendo());
    EXPECT_DOUBLE_EQ(tampa->nivel(1), 1);
    EXPECT_DOUBLE_EQ(tampa->nivel(2), 0);
    auto *knob = achar<palco::KnobTampa>(*c)->knob();
    EXPECT_EQ(knob->knob()->chave(), "piano.lidcut1");
    const QImage img = apoio::imagemDe(*tampa);
    const QRect borda = tampa->celula(1).toRect();
    // A strip 3 px wide over the cell's left edge, starting 8 px below its top to keep clear of
    // the corner. The wide tolerance accepts the border where it blends with what is around it.
    EXPECT_GT(apoio::pixeisPerto(img, QRect(borda.left() - 1, borda.top() + 8, 3, 20), tema::ciano, 90), 10);
    EXPECT_GT(apoio::pixeisPerto(img, tampa->celula(1).toRect(), tema::cianoClaro), 20);
    EXPECT_EQ(apoio::pixeisPerto(img, tampa->celula(0).toRect(), tema::cianoClaro, 8), 0);
    // Set before the cell is chosen, so that the knob for OPEN has to show the value already in
    // the state when it appears.
    estado.set("piano.lidcut2", 5000);
    apoio::tocar(*tampa, tampa->celula(2).center());
    rodar();
    // The knob is searched for again instead of using the pointer from above, which may no longer
    // be the one on the card after the lid changes. Each lid position has a cutoff of its own.
    EXPECT_EQ(achar<palco::KnobTampa>(*c)->knob()->knob()->chave(), "piano.lidcut2");
    EXPECT_EQ(achar<palco::KnobTampa>(*c)->knob()->knob()->textoValor(),
              QString::fromStdString(nucleo::params().at("piano.lidcut2").texto(5000)));
    // Compared with the value from just before the tap, as the earlier changes may have left a
    // save pending. Choosing the selected cell again must not alter that.
    const bool pendente = estado.salvamentoPendente();
    apoio::tocar(*tampa, tampa->celula(2).center());  // the selected cell again
    EXPECT_EQ(estado.salvamentoPendente(), pendente);
}

// Each lid cell is a button named for its position, over the cell drawn, and
// reports whether it is the selected one.
TEST_F(Palco, CelulasDaTampaSaoBotoesQueDizemQualEstaEscolhida) {
    auto *c = palco::cartaoPiano(1);
    Janela j(c, 700);
    auto *tampa = achar<palco::SeletorTampa>(*c);
    QAccessibleInterface *seletor = QAccessible::queryAccessibleInterface(tampa);
    ASSERT_NE(seletor, nullptr);
    ASSERT_EQ(seletor->childCount(), 3);
    const char *nomes[] = {"LID CLOSED", "LID HALF", "LID OPEN"};
    // Each position is chosen in turn, and all three cells are checked each time, so a cell that
    // stays marked after losing the choice is caught too.
    for (int lid : {2, 0, 1}) {
        SCOPED_TRACE(lid);
        estado.set("piano.lid", lid);
        rodar();
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *a = seletor->child(i);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), QAccessible::Button);
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(nomes[i]));
            EXPECT_TRUE(a->state().selectable);
            EXPECT_EQ(bool(a->state().selected), i == lid) << i;
            const QRect celula = tampa->celula(i).toRect();
            // Accessible rectangles are in screen coordinates, so the drawn cell's corner is
            // mapped to the screen; its size stays as it is.
            EXPECT_EQ(a->rect(), QRect(tampa->mapToGlobal(celula.topLeft()), celula.size()));
        }
    }
}

TEST_F(Palco, VisorDoSlotCarregandoComErroEMemoria) {
    auto *c = palco::cartaoPiano(1);
    Janela j(c, 700);
    auto *visor = achar<palco::OledSlot>(*c);
    // An empty slot shows a dash for its name and the library as its source.
    EXPECT_EQ(visor->nome()->texto(), "—");
    EXPECT_EQ(visor->fonte()->texto(), "BIBLIOTECA");
    // The fraction 0.374 is written as 37% in the text, while the bar keeps the exact value.
    // During the load the progress takes the place of the memory block.
    estado.slot(nucleo::slotPiano) = SlotInfo{"f:grand", "Grand Piano", "amostra 3 de 8", true, 0.374, std::nullopt};
    rodar();
    EXPECT_EQ(visor->fonte()->texto(), "PIANOS · KMV");
    EXPECT_EQ(visor->carregando()->texto(), "CARREGANDO SAMPLES  37%  amostra 3 de 8");
    EXPECT_DOUBLE_EQ(visor->progresso()->fracao(), 0.374);
    EXPECT_FALSE(visor->blocoMemoria()->isVisible());
    EXPECT_FALSE(apoio::salvarTela(*c, QStringLiteral("cartao_piano_37")).isEmpty());

    // The slot still says it is loading, at 0.5, but the error wins: progress and memory are both
    // hidden. The name stays, in capitals, and the tags in the message are shown as written.
    estado.slot(nucleo::slotPiano) = SlotInfo{"f:grand", "Grand Piano", "", true, 0.5, "arquivo <i>danificado</i>"};
    rodar();
    EXPECT_TRUE(visor->erro()->isVisible());
    EXPECT_EQ(visor->erro()->texto(), "arquivo <i>danificado</i>");
    EXPECT_FALSE(visor->progresso()->isVisible());
    EXPECT_FALSE(visor->blocoMemoria()->isVisible());
    EXPECT_EQ(visor->nome()->texto(), "GRAND PIANO");
    EXPECT_FALSE(apoio::salvarTela(*c, QStringLiteral("cartao_piano_erro")).isEmpty());

    estado.slot(nucleo::slotPiano) = SlotInfo{"f:sumiu", "Outro", "KMV · 12 ZONAS · 3 MB", false, 0, std::nullopt};
    rodar();
    EXPECT_EQ(visor->fonte()->texto(), "BIBLIOTECA");
    EXPECT_TRUE(visor->blocoMemoria()->isVisible());
    // No meter was polled in this test, so memory and voices read zero against the budget of 1.9
    // GB.
    EXPECT_EQ(visor->memoria()->texto(), "0 MB / 1.9 GB (0%)   0 VOZES");
    EXPECT_FALSE(apoio::salvarTela(*c, QStringLiteral("cartao_piano_carregado")).isEmpty());
}

// A load that starts, moves on or ends must not move the rows below the
// display: the whole page would be laid out and painted again each time.
TEST_F(Palco, VisorGuardaSuaAlturaDuranteACarga) {
    auto *c = palco::cartaoPiano(1);
    Janela j(c, 700);
    auto *visor = achar<palco::OledSlot>(*c);
    estado.slot(nucleo::slotPiano) =
        SlotInfo{"f:grand", "Grand Piano", "KMV · 12 ZONAS · 3 MB", false, 0, std::nullopt};
    rodar();
    // The reference is the geometry with a sound loaded. The start, middle and end of a load, and
    // then an empty slot, must all give the same rectangle.
    const QRect carregado = visor->geometry();
    for (double f : {0.0, 0.374, 1.0}) {
        estado.slot(nucleo::slotPiano) = SlotInfo{"f:grand", "Grand Piano", "amostra 3 de 8", true, f, std::nullopt};
        rodar();
        EXPECT_EQ(visor->geometry(), carregado) << f;
    }
    estado.slot(nucleo::slotPiano) = SlotInfo{};
    rodar();
    EXPECT_EQ(visor->geometry(), carregado);
}

TEST_F(Palco, CadaTickAtualizaOQueVemDoMotor) {
    // Nothing is polled until the engine is on, so the rest of the test would mean nothing if this
    // failed.
    ASSERT_TRUE(motor.ligar());
    auto *p = new palco::Palco;
    Janela j(p, 1200);
    falso.escopo.assign(256, 0);
    // A sine at half amplitude. One cycle takes 2π × 10, about 63 samples, so the 256 samples hold
    // about four.
    for (int i = 0; i < 256; ++i) falso.escopo[std::size_t(i)] = float(std::sin(i / 10.0) * 0.5);
    auto *escopo = achar<palco::EscopoSynth>(*p);
    rodar();
    EXPECT_FALSE(escopo->aoVivo());
    // Counted after the events have run, so that the first paints of the page are not taken for
    // the one the poll must cause.
    const int pinturas = escopo->pinturas();
    // 3 + 0 + 2 + 1 gives the 6 voices of the status line, and 0.236 rounds to 24%. The memory is
    // in MB of 2^20 bytes: 953.674 of them are 1e9 bytes, half of the 2e9 budget, hence 50%.
    medir({3, 0, 2, 1}, 0.236f, 953.674f);
    EXPECT_EQ(p->resumo()->status()->texto(), "44 kHz · 6 VOZES · CPU 24%");
    auto visores = p->findChildren<palco::OledSlot *>();
    ASSERT_EQ(visores.size(), 2);
    // The memory is the same on both displays, as the engines share it, but the voices are those
    // of the display's own engine: 3 for the piano.
    EXPECT_EQ(visores[0]->memoria()->texto(), "954 MB / 1.9 GB (50%)   3 VOZES");
    EXPECT_EQ(visores[1]->memoria()->texto(), "954 MB / 1.9 GB (50%)   1 VOZES");  // the sample engine's
    EXPECT_GT(escopo->pinturas(), pinturas);
    EXPECT_TRUE(escopo->aoVivo());
    // A pixel of the live line in the synth colour.
    const QImage img = apoio::imagemDe(*escopo);
    EXPECT_GT(apoio::pixeisPerto(img, img.rect(), tema::ciano, 30), 50);
    EXPECT_FALSE(apoio::salvarTela(*p->cartao(2), QStringLiteral("cartao_synth_ao_vivo")).isEmpty());
    // The sine is left in falso.escopo, yet with the meters at zero the scope must leave the live
    // trace.
    medir({0, 0, 0, 0}, 0, 0);
    EXPECT_FALSE(escopo->aoVivo());  // the preview again
    EXPECT_FALSE(apoio::salvarTela(*p->cartao(2), QStringLiteral("cartao_synth_previa")).isEmpty());
}

TEST_F(Palco, CamadasDoSynth) {
    auto *c = palco::cartaoSynth(3);
    Janela j(c, 700);
    auto *a = c->findChild<QWidget *>(QStringLiteral("camadaA"));
    ASSERT_TRUE(a);
    // Both lines are searched for inside this layer and not in the whole card, so a line of the
    // same name elsewhere in the card cannot be picked up.
    controles::TextoLinha *linhas[] = {a->findChild<controles::TextoLinha *>(QStringLiteral("primeira")),
                                       a->findChild<controles::TextoLinha *>(QStringLiteral("segunda"))};
    ASSERT_TRUE(linhas[0] && linhas[1]);
    const auto texto = [&](int i) { return linhas[i]->texto(); };
    EXPECT_EQ(texto(0), "ESCOLHER TIMBRE ▾");
    EXPECT_EQ(texto(1), "GM SEM PIANOS OU BIBLIOTECA");
    // An error takes the second line, where the hint about the sounds on offer stood, while the
    // first line goes on naming the sound.
    estado.slot(nucleo::slotSynthA) = SlotInfo{"f:gm#0:48", "Strings", "", false, 0, "sem memória"};
    rodar();
    EXPECT_EQ(texto(0), "STRINGS  ▾");
    EXPECT_EQ(texto(1), "sem memória");
    EXPECT_FALSE(apoio::salvarTela(*c, QStringLiteral("cartao_synth_camada_erro")).isEmpty());
}

TEST_F(Palco, CartoesTemSombraForaDaCaixa) {
    auto *p = new palco::Palco;
    // Tall enough for the cards and for a stretch of bare page below them, where the background is
    // sampled.
    Janela j(p, 1200, 2400);
    const QImage img = apoio::imagemDe(j.janela());
    // The picture is of the whole window, so each card's rectangle is mapped to window coordinates
    // before pixels are read by it.
    const auto caixa = [&](int motor) {
        QWidget *c = p->cartao(motor);
        return QRect(c->mapTo(&j.janela(), QPoint()), c->size());
    };
    // Under the piano card, in the gap above the synth card, against the bare
    // page below the last card of the other column, which the shadow does not reach.
    const QRgb sombra = img.pixel(caixa(0).center().x(), caixa(0).bottom() + 3);
    const QRgb fundo = img.pixel(caixa(3).center().x(), caixa(3).bottom() + 60);
    // Two points 30 px apart with the same colour show that this is the flat page and not the tail
    // of a shadow, which would fade between them.
    EXPECT_EQ(fundo, img.pixel(caixa(3).center().x(), caixa(3).bottom() + 30));
    // The shadow must be darker by more than 2 grey levels, so a rounding difference does not pass
    // for one.
    EXPECT_LT(qGray(sombra) + 2, qGray(fundo));
}

// The page at each width, written for a person to look at and checked for
// what each card draws: its title and badge, its title bar (the piano's red),
// the engine's dot in it and the card's dark border.
TEST_F(Palco, PNGsDaPaginaECartoes) {
    struct Visto {
        const char *titulo, *selo;
        QRgb barra, ponto;
    };
    // In engine order, as cartao(m) and numeros are indexed, whatever order the cards take on the
    // page.
    const Visto vistos[] = {
        {"PIANO ENGINE", "MULTI-SAMPLE", tema::vermelho, tema::textoVermelho},
        {"ORGAN (TONEWHEEL B3)", "SINTETIZADO", tema::contorno, tema::ambar},
        {"SYNTH (ANALOG VIRTUAL & FM)", "DUAL OSC", tema::contorno, tema::ciano},
        {"SAMPLE SYNTH ENGINE", "IMPORT · SFZ · SF2", tema::contorno, tema::ambarClaro},
    };
    auto *p = new palco::Palco;
    Janela j(p, 1200, 2400);
    for (const int largura : {1200, 800, 500}) {
        SCOPED_TRACE(largura);
        j.largura(largura);
        // Lets any fade end before the picture is taken, so the colours compared below are the
        // final ones.
        relogio.avancar(200);
        EXPECT_FALSE(apoio::salvarTela(j.janela(), QStringLiteral("palco_%1").arg(largura)).isEmpty());
        EXPECT_EQ(p->arranjo().duasColunas, largura >= 900);
        for (int m = 0; m < 4; ++m) {
            SCOPED_TRACE(vistos[m].titulo);
            palco::Cartao &c = *p->cartao(m);
            const QStringList textos = apoio::textosVisiveis(c);
            // The number is padded to two digits, 4 becoming 04, and is read from the arrangement
            // because it depends on the width.
            const QString numero = QStringLiteral("%1").arg(p->arranjo().numeros[std::size_t(m)], 2, 10, QChar('0'));
            EXPECT_TRUE(textos.contains(numero + " // " + vistos[m].titulo)) << textos.join(" | ").toStdString();
            EXPECT_TRUE(textos.contains(vistos[m].selo)) << textos.join(" | ").toStdString();
            const QImage img = apoio::imagemDe(c);
            // The bar's top rows past its rounded corners, the dot beside the title.
            const QRect topoDaBarra(6, 1, img.width() - 12, 3);
            // Every pixel of the strip must have the bar's colour. It starts at row 1, below the
            // card's border, and leaves 6 px out at each side for the corners.
            EXPECT_EQ(apoio::pixeisDaCor(img, topoDaBarra, vistos[m].barra),
                      topoDaBarra.width() * topoDaBarra.height());
            EXPECT_GT(apoio::pixeisDaCor(img, QRect(0, 0, 30, 40), vistos[m].ponto), 4);
            // The first column of the card without its top and bottom 60 px, which keeps the
            // corners out; the border must run unbroken along the rest.
            const QRect borda(0, 60, 1, img.height() - 120);
            EXPECT_EQ(apoio::pixeisDaCor(img, borda, tema::bordaVisor), borda.height());
        }
    }
}

}  // namespace

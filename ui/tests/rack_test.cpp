// The master effects rack on a state of its own, the fake clock and the fake
// engine's meters.
#include <gtest/gtest.h>
#include <QApplication>
#include <set>

#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/linhas.h"
#include "ui/controles/seletor.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/bater_tempo.h"
#include "ui/palco/rack.h"

namespace {

using apoio::falso;

// More than one pass, so that work queued while handling one event, such as a layout or a repaint,
// is done before the test looks.
void rodar() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// The order of the members matters: state and engine take the clock, and troca hands all three to
// the widgets. Destruction runs the other way, so janela goes first and takes the rack, its child,
// while the services still exist.
class Rack : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{9'000'000};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};
    QWidget janela;
    palco::RackFx *rack = nullptr;

    // The rack is built here and not in a constructor, so a test can start the engine or set the
    // state before the rack first reads them.
    void abrir(int largura) {
        rack = new palco::RackFx(&janela);
        janela.resize(largura, 1200);
        rack->setGeometry(0, 0, largura, 1200);
        janela.show();
        rodar();
    }
    // Plants one reading in the fake engine and moves the clock by 50 ms, so the rack's periodic
    // read picks it up. Clearing the meters first keeps values of an earlier call out.
    void medir(float gr, bool clip) {
        falso.medidores = {};
        falso.medidores[SE_METER_COMP_DB] = gr;
        falso.medidores[SE_METER_CLIP] = clip;
        relogio.avancar(50);
        rodar();
    }
};

// The number of columns follows the rack's own width: six from 1340, three at 1339, one at 399.
// Rows are told apart by y: with three columns module 2 is still on the first row and module 3
// starts the next.
TEST_F(Rack, ColunasPelaLargura) {
    abrir(1340);
    EXPECT_EQ(rack->colunas(), 6);
    const auto &m = rack->modulos();
    EXPECT_EQ(m[0]->y(), m[5]->y());
    rack->setGeometry(0, 0, 1339, 1200);
    rodar();
    EXPECT_EQ(rack->colunas(), 3);
    EXPECT_EQ(m[0]->y(), m[2]->y());
    EXPECT_LT(m[0]->y(), m[3]->y());
    // Two gaps of 8 lie between three columns: (1339 - 16) / 3 = 441.
    EXPECT_EQ(m[0]->width(), (1339 - 2 * 8) / 3);
    rack->setGeometry(0, 0, 399, 1200);
    rodar();
    EXPECT_EQ(rack->colunas(), 1);
}

// The reduction meter has five segments and fills from the right. 5 dB lights segments 2 to 4 and
// leaves 0 and 1 in the outline colour; 12 dB reaches segment 0, which lights in amber.
TEST_F(Rack, ReducaoDeGanhoEClipACadaLeitura) {
    ASSERT_TRUE(motor.ligar());
    abrir(1340);
    estado.set("comp.on", 1);
    medir(5, true);
    EXPECT_TRUE(rack->clip()->ligado());
    const QImage img = apoio::imagemDe(*rack->reducao());
    const int w = rack->reducao()->width();
    // Samples the middle of a segment, clear of its edges: on a meter 100 wide, segment 2 is read
    // at x = 50.
    const auto cor = [&](int segmento) { return img.pixel(int((segmento + 0.5) * w / 5), 4); };
    EXPECT_EQ(cor(0), tema::contorno);
    EXPECT_EQ(cor(1), tema::contorno);
    EXPECT_EQ(cor(2), tema::ciano);
    EXPECT_EQ(cor(4), tema::ciano);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("rack_1340")).isEmpty());
    medir(12, false);
    EXPECT_FALSE(rack->clip()->ligado());
    EXPECT_EQ(apoio::imagemDe(*rack->reducao()).pixel(int(0.5 * w / 5), 4), tema::ambar);
}

// The reverb types keep their own widths and wrap onto a second line when the
// module is narrow, instead of squeezing into one row.
TEST_F(Rack, TiposDeReverbQuebramALinhaQuandoNaoCabem) {
    abrir(1340);
    auto *tipo = dynamic_cast<controles::Seletor *>(rack->findChild<QWidget *>(QStringLiteral("tipoReverb")));
    ASSERT_TRUE(tipo);
    struct Caso {
        int largura;
        int linhas;
    };
    // At 1340 the buttons fit on one line and at 150 they need two. The distinct y values of the
    // buttons count the lines.
    for (const Caso c : {Caso{1340, 1}, Caso{150, 2}}) {
        SCOPED_TRACE(c.largura);
        rack->setGeometry(0, 0, c.largura, 1200);
        rodar();
        std::set<int> linhas;
        for (controles::Botao *b : tipo->botoes()) {
            linhas.insert(b->y());
            // A button squeezed to fit would be narrower than its size hint.
            EXPECT_EQ(b->width(), b->sizeHint().width()) << b->rotulo().toStdString();
            // QRect::right() is the last pixel inside the rectangle, hence the width less one.
            EXPECT_LE(b->geometry().right(), tipo->width() - 1);
        }
        EXPECT_EQ(int(linhas.size()), c.linhas);
        apoio::salvarTela(*rack->modulos()[4], QStringLiteral("reverb_%1").arg(c.largura));
    }
}

// Taps write to the state, and the buttons follow the state on a later turn of the event loop.
// That is why rodar() comes before a check of how a button looks but not before a check of a state
// value.
TEST_F(Rack, TiposReverbChoraleRotaETap) {
    abrir(1340);
    EXPECT_TRUE(rack->tiposFx1()[2]->ativo());
    apoio::tocar(*rack->tiposFx1()[2]);
    EXPECT_EQ(estado.v("fx1.type"), 2);
    apoio::tocar(*rack->tiposFx1()[4]);
    rodar();
    EXPECT_TRUE(rack->tiposFx1()[4]->ativo());
    EXPECT_FALSE(rack->tiposFx1()[2]->ativo());

    // A decay far from the one that type 1 brings, so the 1.0 below can only come from the tap on
    // the type.
    estado.set("rev.decay", 5);
    auto *tipo = dynamic_cast<controles::Seletor *>(rack->findChild<QWidget *>(QStringLiteral("tipoReverb")));
    ASSERT_TRUE(tipo);
    apoio::tocar(*tipo->botoes()[1]);
    EXPECT_EQ(estado.v("rev.type"), 1);
    EXPECT_EQ(estado.v("rev.decay"), 1.0);
    // It works one way only: changing the decay by hand leaves the chosen type alone.
    estado.set("rev.decay", 3);
    EXPECT_EQ(estado.v("rev.type"), 1);

    apoio::tocar(*rack->chorale());
    rodar();
    EXPECT_EQ(rack->chorale()->rotulo(), "CHORALE MOD: ON");
    EXPECT_TRUE(rack->chorale()->ativo());

    // With its effects off, the piano leaves the FX1 chain in the routing text and gets a DRY path
    // of its own.
    estado.set("piano.fx", 0);
    rodar();
    EXPECT_EQ(rack->roteamento()->texto(),
              "ROUTING: ORGAN+SYNTH+SAMPLE → FX1 → FX2 → AMP  |  PIANO → DRY  |  → COMP → REVERB → EQ DE SALA");
    // Wide, beside the title on one line; narrow, under it on two, the second cut with an ellipsis.
    EXPECT_EQ(rack->roteamento()->visiveis().join(""), rack->roteamento()->texto());
    EXPECT_EQ(rack->roteamento()->visiveis().size(), 1);
    rack->setGeometry(0, 0, 300, 1200);
    rodar();
    const QStringList linhas = rack->roteamento()->visiveis();
    EXPECT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas.back().endsWith(QChar(0x2026))) << linhas.back().toStdString();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("rack_300")).isEmpty());
    rack->setGeometry(0, 0, 1340, 1200);
    rodar();

    // The list of taps lives outside the rack and outlasts it, so taps left by other tests would
    // count towards this tempo.
    palco::_toques().clear();
    apoio::tocar(*rack->tap());
    // Two taps 500 ms apart make 60000 / 500 = 120 beats a minute.
    relogio.avancar(500);
    apoio::tocar(*rack->tap());
    rodar();
    EXPECT_EQ(estado.v("master.tempo"), 120);
    EXPECT_EQ(rack->tap()->rotulo(), "TAP TEMPO (120)");
    EXPECT_FALSE(rack->tap()->ativo());
}

}  // namespace

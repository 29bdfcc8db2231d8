// The footer, the level meter and the side panel, and what an engine tick
// repaints in the whole window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cmath>

#include "apoio.h"
#include "casa_temporaria.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "pinturas.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/encolhivel.h"
#include "ui/base/servicos.h"
#include "ui/casca/cabecalho.h"
#include "ui/casca/casca.h"
#include "ui/casca/lateral.h"
#include "ui/casca/peca_viva.h"
#include "ui/casca/rodape.h"
#include "ui/casca/vu.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/passo.h"
#include "ui/tema/tema.h"

namespace {

using apoio::falso;

// The thresholds are inclusive. A peak of exactly -42 dBFS lights one segment, while 0.999 of it,
// about 0.009 dB lower, lights none. Likewise a peak just under -1.5 dBFS stops at six of the
// seven. A peak of 0.5 is about -6.02 dBFS and lights five, and anything over full scale, such as
// 4.0, still lights seven.
TEST(Vu, SegmentosPorLimiar) {
    struct Caso {
        double pico;
        int acesos;
    };
    const Caso casos[] = {
        {0, 0},
        {0.000001, 0},  // silence: -120 dBFS
        {std::pow(10.0, -42.0 / 20), 1},
        {std::pow(10.0, -42.0 / 20) * 0.999, 0},
        {std::pow(10.0, -30.0 / 20), 2},
        {0.5, 5},
        {std::pow(10.0, -1.5 / 20) * 0.999, 6},
        {1.0, 7},
        {4.0, 7},
    };
    // A logarithm of zero would be minus infinity, so silence has a floor of -120 that the meter
    // can compare like any other level.
    EXPECT_EQ(casca::nivelDb(0), -120);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.pico);
        EXPECT_EQ(casca::segmentosAcesos(c.pico), c.acesos);
    }
}

// The motor keeps working with this estado and this relogio, so the order of the members matters:
// each is built after what it uses. The troca comes last, so it stops pointing at the others
// before they are destroyed.
class BarrasTeste : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{1'000'000};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};

    void SetUp() override {
        ComSupervisaoFalsa::SetUp();
        // The tests compare whole Portuguese texts, and the language is one setting for the
        // process, so each test sets it again.
        nucleo::Idioma::atual() = "pt";
        // The side panel test reads three of these back: 48000 and 256 become "48kHz | 256 qd",
        // and 5.3 becomes "5.3 ms".
        falso.info = {48000, 256, 2, 5.3f, 1, 376, 0, 0};
    }
    // One tick is 50 ms of the fake clock. No real time passes, so a test decides exactly how many
    // polls the widgets have seen.
    void tick() { relogio.avancar(50); }

    // Whether w's window comes to show a notice reading texto.
    static bool mostraAviso(QWidget &w, const QString &texto) {
        // A notice is a QLabel named "aviso" anywhere under the window, not always under w, so the
        // search starts at w.window(). It is repeated while events run, since the notice may come
        // in a later turn of the event loop.
        return apoio::rodarAte([&] {
            for (QLabel *l : w.window()->findChildren<QLabel *>(QStringLiteral("aviso")))
                if (l->text() == texto) return true;
            return false;
        });
    }
};

TEST_F(BarrasTeste, VuAcendeAsCoresPorSegmento) {
    casca::Vu vu;
    vu.show();
    falso.medidores[SE_METER_PEAK_L] = 0.5f;
    falso.medidores[SE_METER_PEAK_R] = 1.0f;
    tick();
    EXPECT_EQ(vu.acesosE(), 0) << "no poll before the engine starts";
    ASSERT_TRUE(motor.ligar());
    tick();
    EXPECT_EQ(vu.acesosE(), 5);
    EXPECT_EQ(vu.acesosD(), 7);
    const QImage img = apoio::imagemDe(vu);
    // Row 0 is the left channel and row 1 the right. The centre of a segment is read to stay clear
    // of its edges.
    auto cor = [&](int linha, int i) { return img.pixel(vu.areaDoSegmento(linha, i).center()); };
    EXPECT_EQ(cor(0, 0), tema::ciano);
    EXPECT_EQ(cor(0, 4), tema::ambar);
    // Five lit segments are the indexes 0 to 4, so index 5 is the first unlit one on the left. The
    // same index on the right, where seven are lit, is amber.
    EXPECT_EQ(cor(0, 5), tema::contorno);
    EXPECT_EQ(cor(1, 5), tema::ambar);
    EXPECT_EQ(cor(1, 6), tema::vermelhoErro);
}

TEST_F(BarrasTeste, SplitMostraAsNotasEAprende) {
    casca::Rodape rodape(false, false);
    rodape.resize(1200, rodape.sizeHint().height());
    rodape.show();
    // The pieces are read again at each call, because learning and a new split point change their
    // texts. Indexes 1 and 3 are the two split points.
    auto textos = [&] {
        QStringList r;
        for (const auto &p : rodape.split().pecas()) r << p.texto;
        return r;
    };
    EXPECT_EQ(textos(), (QStringList{"LO: A0–B2", "SPLIT 1: C3", "MID", "SPLIT 2: C5", "HI: C5–C8"}));
    apoio::salvarTela(rodape, QStringLiteral("rodape_largo"));

    auto tocarPonto = [&](int ponto) {
        for (const auto &p : rodape.split().pecas())
            if (p.ponto == ponto) apoio::tocar(rodape.split(), QRectF(p.area).center());
        QCoreApplication::processEvents();
    };
    // Holds the number of the split point that waits for a key, or 0 when none does.
    nucleo::Observavel<int> &aprendendo = estado.midi().aprendendoSplit;
    tocarPonto(1);
    EXPECT_EQ(aprendendo.valor(), 1);
    EXPECT_EQ(textos()[1], QStringLiteral("TOQUE UMA TECLA…"));
    EXPECT_EQ(rodape.split().pecas()[1].fundo, tema::ambar);
    const QImage img = apoio::imagemDe(rodape.split());
    // Two pixels in from the corner is background, away from the letters, so this shows that the
    // colour is really painted and not only reported by the piece.
    EXPECT_EQ(img.pixel(rodape.split().pecas()[1].area.topLeft() + QPoint(2, 2)), tema::ambar);
    apoio::salvarTela(rodape, QStringLiteral("rodape_aprendendo"));
    tocarPonto(1);
    EXPECT_EQ(aprendendo.valor(), 0) << "a second tap cancels";
    tocarPonto(1);
    tocarPonto(2);
    EXPECT_EQ(aprendendo.valor(), 2) << "the other point takes over";
    // Note 67 is G4 where 60 is C4. The first note on while point 2 waits becomes its value and
    // ends the wait.
    estado.midi().noteOn(0, 67, 100);
    EXPECT_EQ(aprendendo.valor(), 0);
    EXPECT_EQ(estado.v("split.2"), 67);
    QCoreApplication::processEvents();
    EXPECT_EQ(textos()[3], QStringLiteral("SPLIT 2: G4"));
}

TEST_F(BarrasTeste, RodapeCompactoEEstreito) {
    casca::Rodape rodape(true, false);
    rodape.resize(700, rodape.sizeHint().height());
    rodape.show();
    QCoreApplication::processEvents();
    QStringList textos;
    for (const auto &p : rodape.split().pecas()) textos << p.texto;
    EXPECT_EQ(textos, (QStringList{"SPLIT 1: C3", "SPLIT 2: C5"}));
    // Finds a stepper by its parameter key, visible or not, so the same search works before and
    // after the footer changes class.
    auto passoDe = [&](const std::string &chave) -> controles::Passo * {
        for (controles::Passo *p : apoio::filhosDoTipo<controles::Passo>(rodape))
            if (p->chave() == chave) return p;
        return nullptr;
    };
    EXPECT_TRUE(passoDe("master.octave")->isVisible());
    // The narrow transposition stands scaled down to fit, in a group of its own.
    ASSERT_EQ(apoio::filhosDoTipo<ui::Encolhivel>(rodape).size(), 1);
    ui::Encolhivel &transposicao = *apoio::filhosDoTipo<ui::Encolhivel>(rodape).front();
    ASSERT_NE(dynamic_cast<controles::Passo *>(transposicao.conteudo()), nullptr);
    EXPECT_EQ(static_cast<controles::Passo *>(transposicao.conteudo())->chave(), "master.transpose");
    EXPECT_FALSE(transposicao.isVisible());
    EXPECT_EQ(rodape.snapshot().rotulo(), QStringLiteral("SNAPSHOT"));
    apoio::salvarTela(rodape, QStringLiteral("rodape_compacto"));

    // The footer changes class in place. The reference transposicao is used again below, so the
    // same widgets must be shown and hidden, not built anew.
    rodape.definirClasse(true, true);
    rodape.resize(400, rodape.sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(rodape.split().isVisible());
    EXPECT_FALSE(passoDe("master.octave")->isVisible());
    EXPECT_TRUE(transposicao.isVisible());
    EXPECT_EQ(rodape.snapshot().rotulo(), QStringLiteral("SNAP"));
    EXPECT_TRUE(rodape.gravar().isVisible());
    apoio::salvarTela(rodape, QStringLiteral("rodape_estreito"));
}

TEST_F(BarrasTeste, SnapshotsContamOsExistentes) {
    casca::Rodape rodape(false, false);
    rodape.show();
    apoio::tocar(rodape.snapshot());
    const nucleo::Preset *primeiro = estado.preset(estado.presetAtual.valor());
    ASSERT_NE(primeiro, nullptr);
    EXPECT_EQ(primeiro->nome, "SNAP 01");
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_TRUE(mostraAviso(rodape, QStringLiteral("Estado atual salvo como \"SNAP 01\" (está em SETLIST MANAGER).")));
    // The id is copied out, so the deletion below does not depend on what primeiro points at after
    // another save.
    const std::string id1 = primeiro->id;
    apoio::tocar(rodape.snapshot());
    EXPECT_EQ(estado.preset(estado.presetAtual.valor())->nome, "SNAP 02");
    estado.apagarPreset(id1);
    // The name is the count plus one. With 01 and 02 saved and 01 deleted, one snapshot is kept,
    // so the next name is "SNAP 02" again even though that one exists: names may repeat and ids
    // tell presets apart.
    EXPECT_EQ(casca::Rodape::nomeSnapshot(), "SNAP 02") << "the count of the snapshots kept";
    // One kept plus 98 more is 99, so the next is 100: the two digits are a minimum width, not a
    // limit.
    for (int i = 0; i < 98; ++i) estado.salvarComo(casca::Rodape::nomeSnapshot());
    EXPECT_EQ(casca::Rodape::nomeSnapshot(), "SNAP 100");
}

TEST_F(BarrasTeste, GravacaoAoVivoAvisaOArquivoSoAoParar) {
    // Recordings go under this temporary home, which the path check below relies on. It must exist
    // before the first tap.
    apoio::CasaTemporaria casa;
    casca::Rodape rodape(false, false);
    rodape.show();
    controles::Botao &rec = rodape.gravar();

    apoio::tocar(rec);  // engine off
    EXPECT_TRUE(mostraAviso(rodape, QStringLiteral("Não foi possível gravar: o motor de áudio está desligado")));

    ASSERT_TRUE(motor.ligar());
    apoio::tocar(rec);
    ASSERT_TRUE(apoio::rodarAte([&] { return motor.gravando().valor(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.rotulo(), QStringLiteral("■ STOP REC"));
    EXPECT_EQ(rec.opcoes().cor, tema::vermelhoErro);
    apoio::salvarTela(rodape, QStringLiteral("rodape_gravando"));

    falso.capturar(std::vector<float>(960, 0.1f));
    apoio::tocar(rec);
    // The stop ends only after the recorder has drained, and that runs on the fake clock. Waiting
    // in real time alone would never get there, so each try moves the clock too.
    ASSERT_TRUE(apoio::rodarAte([&] {
        relogio.avancar(120);  // the recorder's last drain
        return !motor.gravando().valor();
    }));
    ASSERT_TRUE(motor.ultimaGravacao().valor());
    const QString caminho = QString::fromStdString(*motor.ultimaGravacao().valor());
    EXPECT_TRUE(caminho.startsWith(casa.caminho()));
    EXPECT_TRUE(mostraAviso(rodape, QStringLiteral("Gravação salva em: ") + caminho));
    EXPECT_EQ(rec.rotulo(), QStringLiteral("LIVE REC"));

    // The last recording still names the file saved above. A failed start must report only the
    // failure and leave no notice of that file in the queue.
    falso.resultadoRecStart = 0;  // the engine refuses the capture
    apoio::tocar(rec);
    EXPECT_TRUE(mostraAviso(rodape, QStringLiteral("Não foi possível gravar: o motor de áudio recusou a captura")));
    EXPECT_EQ(controles::avisosEsperando(&rodape), 0) << "never the older file after it";
}

TEST_F(BarrasTeste, LateralMostraMotorProgramaEPaginas) {
    casca::CascaState casca;
    casca.irPara(0);
    casca::Lateral lateral(casca);
    lateral.resize(casca::Lateral::largura, 800);
    lateral.show();
    auto &bloco = *lateral.findChild<casca::BlocoMotor *>();
    auto &luz = *lateral.findChild<casca::LuzMotor *>();
    auto &dsp = *lateral.findChild<casca::ChipDsp *>();
    EXPECT_FALSE(luz.acesa());
    EXPECT_EQ(dsp.texto(), QStringLiteral("DSP 0%"));
    ASSERT_TRUE(motor.ligar());
    EXPECT_FALSE(luz.acesa()) << "only the tick reads it";
    falso.medidores[SE_METER_LOAD] = 0.24f;
    tick();
    EXPECT_TRUE(luz.acesa());
    EXPECT_EQ(dsp.texto(), QStringLiteral("DSP 24%"));
    EXPECT_EQ(bloco.formato(), QStringLiteral("48kHz | 256 qd"));
    EXPECT_EQ(bloco.tempoBloco(), QStringLiteral("5.3 ms"));

    auto &rapido = *lateral.findChild<casca::PresetRapido *>();
    // Only the end is compared: two spaces and the name of the current preset.
    EXPECT_TRUE(rapido.nome().endsWith(QString::fromStdString("  " + estado.preset(estado.presetAtual.valor())->nome)));
    apoio::salvarTela(lateral, QStringLiteral("lateral"));

    auto &lista = *lateral.findChild<casca::ListaPaginas *>();
    apoio::tocar(lista, QRectF(lista.areaDaPagina(2)).center());
    EXPECT_EQ(casca.tela(), 2);
    const QImage img = apoio::imagemDe(lista);
    // The corner of a page's row shows its background without the text, and only the current page
    // has the contorno colour.
    EXPECT_EQ(img.pixel(lista.areaDaPagina(2).topLeft() + QPoint(2, 2)), tema::contorno);
    EXPECT_NE(img.pixel(lista.areaDaPagina(0).topLeft() + QPoint(2, 2)), tema::contorno);
    casca.irPara(0);
}

TEST_F(BarrasTeste, UmTickRepintaSoAsPecasVivas) {
    casca::CascaState estadoCasca;
    estadoCasca.irPara(0);
    casca::Casca casca(estadoCasca);
    casca.resize(1440, 900);
    casca.show();
    ASSERT_TRUE(motor.ligar());
    // This first tick and the events after it bring the window to rest, so the first painting is
    // not counted once the watch on the bars begins.
    tick();
    estado.midi().contadorEntrada.incrementar();  // a light goes on: it goes off at a tick below
    QCoreApplication::processEvents();
    apoio::salvarTela(casca, QStringLiteral("janela_1440"));

    // The union of the live pieces' boxes, moved into window coordinates so it can be subtracted
    // from the painted region.
    QRegion vivas;
    const QList<casca::PecaViva *> pecas = casca.findChildren<casca::PecaViva *>();
    EXPECT_GE(pecas.size(), 7);
    for (casca::PecaViva *p : pecas) {
        // A timer inside a piece would repaint it apart from the engine's tick.
        EXPECT_TRUE(p->findChildren<QTimer *>().isEmpty()) << p->metaObject()->className();
        vivas += QRect(p->mapTo(&casca, QPoint(0, 0)), p->size());
    }
    // The pages have live readings of their own; the bars are the header, the footer and the side panel.
    apoio::Pinturas pinturas(casca, {&casca.cabecalho(), &casca.rodape(), &casca.lateral()});
    // Peaks of 0.5 and their fall of one poll light the same five segments.
    falso.medidores[SE_METER_PEAK_L] = falso.medidores[SE_METER_PEAK_R] = 0.5f;
    falso.medidores[SE_METER_LOAD] = 0.5f;
    // (The load badge stays away: coming or going, its glow repaints around its box.)
    falso.info[SE_INFO_RATE] = 44100;  // read only at the start: nothing changes
    for (int i = 0; i < 4; ++i) tick();
    QCoreApplication::processEvents();
    EXPECT_GT(pinturas.vezes, 0);
    // An empty difference means every painted pixel lay in some live piece. The count above must
    // be greater than zero, or this would pass with nothing painted.
    EXPECT_TRUE((pinturas.regiao - vivas).isEmpty()) << "painted outside the live pieces";
    const int antes = pinturas.vezes;
    // The readings are the same as in the last four ticks, so a piece that repaints without
    // comparing its new value to the old one fails here.
    for (int i = 0; i < 4; ++i) tick();  // nothing changes
    QCoreApplication::processEvents();
    EXPECT_EQ(pinturas.vezes, antes);
}

}  // namespace

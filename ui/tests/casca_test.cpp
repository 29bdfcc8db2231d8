#include "ui/casca/casca.h"
#include "ui/casca/pilha.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "analytics_falso.h"
#include "apoio.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "nucleo/servicos/medicao.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/encolhivel.h"
#include "ui/base/gestos.h"
#include "ui/base/modal.h"
#include "ui/base/ociosas.h"
#include "ui/base/servicos.h"
#include "ui/casca/abas_inferiores.h"
#include "ui/casca/aviso_sem_som.h"
#include "ui/casca/cabecalho.h"
#include "ui/casca/fatias.h"
#include "ui/casca/lateral.h"
#include "ui/casca/rodape.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao_texto.h"
#include "ui/pad/barra_pad.h"
#include "ui/palco/cartoes.h"
#include "ui/setups/barra_setups.h"
#include "ui/tema/tema.h"

namespace {

TEST(ClasseLargura, MudaNasLargurasDoLayout) {
    struct Caso {
        int largura;
        casca::ClasseLargura classe;
    };
    const Caso casos[] = {
        {360, {.larga = false, .estreita = true, .rodapeCompacto = true}},
        {599, {.larga = false, .estreita = true, .rodapeCompacto = true}},
        {600, {.larga = false, .estreita = false, .rodapeCompacto = true}},
        {759, {.larga = false, .estreita = false, .rodapeCompacto = true}},
        {760, {.larga = false, .estreita = false, .rodapeCompacto = false}},
        {1099, {.larga = false, .estreita = false, .rodapeCompacto = false}},
        {1100, {.larga = true, .estreita = false, .rodapeCompacto = false}},
        {1920, {.larga = true, .estreita = false, .rodapeCompacto = false}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.largura);
        EXPECT_EQ(casca::classeLargura(c.largura), c.classe);
    }
}

TEST(CascaState, AnunciaSoUmaMudancaRealDePaginaEMostraTodaVez) {
    casca::CascaState estado;
    estado.irPara(0);
    QSignalSpy novas(&estado, &casca::CascaState::novaTela);
    QSignalSpy mostradas(&estado, &casca::CascaState::mostrar);

    estado.irPara(3);
    estado.irPara(3);  // the page already shown: nothing to log
    estado.irPara(5);  // no such page
    estado.irPara(-1);
    estado.irPara(1);

    ASSERT_EQ(novas.count(), 2);
    EXPECT_EQ(novas[0][0].toInt(), 3);
    EXPECT_EQ(novas[1][0].toInt(), 1);
    EXPECT_EQ(mostradas.count(), 3);
    EXPECT_EQ(estado.tela(), 1);
}

TEST(CascaState, UmEstadoNovoAbreNaUltimaPaginaDaExecucao) {
    casca::CascaState primeiro;
    primeiro.irPara(4);
    casca::CascaState segundo;
    EXPECT_EQ(segundo.tela(), 4);
    segundo.irPara(0);
}

TEST(Casca, TemAsCincoPaginasEMostraAAtual) {
    casca::CascaState estado;
    estado.irPara(2);
    casca::Casca casca(estado);
    casca::PilhaPaginas &pilha = casca.pilha();
    ASSERT_EQ(pilha.count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pilha.widget(i)->objectName(), QString::fromLatin1(casca::paginas[i].nome));
    EXPECT_EQ(pilha.currentIndex(), 2);
    QWidget *biblioteca = pilha.widget(2);
    estado.irPara(4);
    EXPECT_EQ(pilha.currentIndex(), 4);
    EXPECT_EQ(pilha.widget(2), biblioteca);  // hidden pages live on
    estado.irPara(0);
}

// A switch to the stage or the layers page, cut into pieces shown over
// several turns, brings the page asked for on top only once it is whole: at
// every turn it is on top, every widget of it shows but those hidden by their
// own rule and what they hold.
TEST(Casca, APaginaSoVemParaOTopoInteira) {
    casca::CascaState estado;
    estado.irPara(4);
    casca::Casca casca(estado);
    casca.resize(1200, 800);
    casca.show();
    casca::PilhaPaginas &pilha = casca.pilha();
    ASSERT_TRUE(apoio::rodarAte([&] { return pilha.assentada(); }));
    // The widgets of the page that do not show.
    const auto faltam = [](QWidget *pagina) {
        QStringList r;
        for (QWidget *w : pagina->findChildren<QWidget *>()) {
            bool escondido = false;
            for (QWidget *a = w; a != pagina && !escondido; a = a->parentWidget()) escondido = ui::escondidoPorSi(a);
            if (!escondido && !w->isVisible()) r << QString::fromLatin1(w->metaObject()->className());
        }
        return r;
    };
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        estado.irPara(i);
        QWidget *nova = pilha.widget(i);
        int noTopo = 0;
        ASSERT_TRUE(apoio::rodarAte(
            [&] {
                if (pilha.paginaNoTopo() == nova) {
                    ++noTopo;
                    const QStringList f = faltam(nova);
                    EXPECT_TRUE(f.isEmpty()) << "on top at turn " << noTopo << " without " << f.size() << ": "
                                             << f.mid(0, 5).join(QStringLiteral(", ")).toStdString();
                }
                return pilha.assentada();
            },
            20000));
        EXPECT_GT(noTopo, 0);
        EXPECT_GT(nova->findChildren<QWidget *>().size(), casca::Fatias::limite);
    }
    estado.irPara(0);
}

// A failed write is told each time, in the player's language; the stored
// texts a damaged start kept aside are told once, with where they are.
TEST(Casca, AvisaEscritaQueFalhouETextosDanificados) {
    nucleo::Estado &e = ui::estado();
    nucleo::Idioma::definir(std::string_view("en"));
    e.copiasDanificadas = {"presets.backup.2"};
    casca::CascaState estado;
    casca::Casca casca(estado);
    casca.resize(1200, 800);
    casca.show();
    const auto avisado = [&](const QString &trecho) {
        for (QLabel *l : casca.findChildren<QLabel *>(QStringLiteral("aviso")))
            if (l->text().contains(trecho)) return true;
        for (const auto &[texto, erro] : controles::avisosNaFila(&casca))
            if (erro && texto.contains(trecho)) return true;
        return false;
    };
    EXPECT_TRUE(
        apoio::rodarAte([&] { return avisado(QStringLiteral("Some stored programs or settings could not be read")); }));
    EXPECT_TRUE(avisado(QStringLiteral("(presets.backup.2)")));
    // The store gives its reason in Portuguese: it is shown translated, every part of it.
    e.erroAoGravar = std::string("não foi possível gravar /x/Orvalis.ini (disco cheio)");
    e.falhasAoGravar.incrementar();
    EXPECT_TRUE(apoio::rodarAte(
        [&] { return avisado(QStringLiteral("Could not save: could not write /x/Orvalis.ini (disk full).")); }));
    e.copiasDanificadas.clear();
    e.erroAoGravar = std::nullopt;
    nucleo::Idioma::definir(std::string_view("pt"));
}

TEST(Casca, RedimensionarEntreAsClassesGuardaAPaginaEMostraAbasSoQuandoEstreita) {
    casca::CascaState estado;
    estado.irPara(3);
    casca::Casca casca(estado);
    casca.show();
    for (int largura : {1400, 1100, 1099, 760, 759, 600, 599, 400, 600}) {
        SCOPED_TRACE(largura);
        casca.resize(largura, 700);
        EXPECT_EQ(casca.classe(), casca::classeLargura(largura));
        EXPECT_EQ(casca.abas().isVisible(), largura < 600);
        EXPECT_EQ(casca.pilha().currentIndex(), 3);
    }
    estado.irPara(0);
}

TEST(AbasInferiores, UmToqueVaiParaAPaginaESoAAbaAtualAcende) {
    casca::CascaState estado;
    estado.irPara(0);
    casca::Casca casca(estado);
    casca.resize(400, 700);
    casca.show();
    casca::AbasInferiores &abas = casca.abas();
    ASSERT_TRUE(abas.isVisible());

    QTest::mouseClick(&abas, Qt::LeftButton, {}, abas.areaDaAba(3).center());
    EXPECT_EQ(estado.tela(), 3);
    EXPECT_EQ(casca.pilha().currentIndex(), 3);

    QImage imagem = abas.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(imagem.pixel(1, 1), tema::superficie);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int ciano = apoio::pixeisDaCor(imagem, abas.areaDaAba(i), tema::ciano);
        if (i == 3)
            EXPECT_GT(ciano, 20);
        else
            EXPECT_EQ(ciano, 0);
    }
    estado.irPara(0);
}

}  // namespace

namespace {

using apoio::falso;

class CascaComMotor : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .relogio = &relogio}};
};

TEST_F(CascaComMotor, AvisoSemSomSoDepoisDaPrimeiraTentativaEOToqueReliga) {
    casca::CascaState estadoCasca;
    casca::Casca casca(estadoCasca);
    casca.resize(900, 600);
    casca.show();
    casca::AvisoSemSom &aviso = casca.avisoSemSom();
    EXPECT_FALSE(aviso.isVisible());  // the output is off, but nobody tried to start it yet

    falso.resultadosInit = {-2};
    EXPECT_FALSE(motor.tentarLigar());
    QCoreApplication::processEvents();
    ASSERT_TRUE(aviso.isVisible());
    EXPECT_EQ(aviso.texto(), QStringLiteral("SEM SAÍDA DE ÁUDIO — TOQUE AQUI PARA RELIGAR  ·  ") +
                                 QString::fromStdString(*motor.erroMotor()));
    EXPECT_GE(aviso.height(), aviso.heightForWidth(aviso.width()));
    EXPECT_EQ(apoio::imagemDe(aviso).pixel(2, 2), tema::vermelho);
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_sem_som")).isEmpty());

    apoio::tocar(aviso);
    EXPECT_EQ(falso.blocosPedidos.size(), 2u);  // Motor::retomar tried again
    EXPECT_TRUE(motor.ligado());
    QCoreApplication::processEvents();
    EXPECT_FALSE(aviso.isVisible());
}

}  // namespace

namespace {

class CascaComMedicao : public testing::Test {
protected:
    nucleo::Configuracao cfg;
    apoio::NucleoAnalyticsFalso nucleoFalso;
    apoio::ClienteAnalyticsFalso cliente;
    nucleo::Medicao medicao{{
        [this]() -> nucleo::Configuracao & { return cfg; },
        [this]() -> nucleo::NucleoAnalytics & { return nucleoFalso; },
        [this]() -> nucleo::ClienteAnalytics & { return cliente; },
        [](const std::string &) -> std::optional<nucleo::ItemBiblioteca> { return std::nullopt; },
    }};
    ui::Troca troca{{.medicao = &medicao}};

    CascaComMedicao() {
        nucleo::Idioma::atual() = "pt";
        medicao.cliente = &cliente;
    }
    ~CascaComMedicao() override { casca::CascaState().irPara(0); }
    std::vector<std::string> telas() const {
        std::vector<std::string> r;
        for (const auto &n : cliente.nomes())
            if (n.starts_with("tela:")) r.push_back(n);
        return r;
    }
};

TEST_F(CascaComMedicao, IrParaLogaUmaMudancaUmaVez) {
    medicao.ativa = true;
    casca::CascaState estado;
    estado.irPara(0);
    cliente.registros.clear();
    estado.irPara(3);
    estado.irPara(3);
    estado.irPara(1);
    EXPECT_EQ(telas(), (std::vector<std::string>{"tela:setlist", "tela:layers"}));
}

TEST_F(CascaComMedicao, APaginaMostradaQuandoAMedicaoLigaELogadaUmaVez) {
    casca::CascaState estado;
    estado.irPara(2);
    cliente.registros.clear();
    casca::Casca casca(estado);
    EXPECT_TRUE(telas().empty());  // not active yet
    medicao.ativa = true;
    medicao.ativa = false;
    medicao.ativa = true;
    EXPECT_EQ(telas(), std::vector<std::string>{"tela:library"});
}

TEST_F(CascaComMedicao, UmPedidoDeConsentimentoSoFechaPelosSeusBotoes) {
    medicao.pedirConsentimento = true;
    casca::CascaState estado;
    casca::Casca casca(estado);
    casca.resize(900, 640);
    casca.show();
    EXPECT_TRUE(ui::Modal::abertos(&casca).empty());  // after the first frame, not before
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::Modal::abertos(&casca).size(), 1u);
    ui::Modal *m = ui::Modal::abertos(&casca).front();
    EXPECT_TRUE(estado.consentimentoAberto());

    medicao.pedirConsentimento = false;
    medicao.pedirConsentimento = true;  // asked again while open: no second prompt
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    apoio::tocar(*m, {3, 3});  // outside the card
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::Modal::abertos(&casca).size(), 1u);
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_consentimento")).isEmpty());

    controles::BotaoTexto *permitir = nullptr;
    for (auto *b : m->findChildren<controles::BotaoTexto *>())
        if (b->rotulo() == QStringLiteral("PERMITIR")) permitir = b;
    ASSERT_NE(permitir, nullptr);
    apoio::tocar(*permitir);
    EXPECT_TRUE(apoio::rodarAte([&] { return !estado.consentimentoAberto(); }));
    EXPECT_EQ(cfg.valor("medir"), true);  // the answer reached Medicao::responder
    EXPECT_FALSE(medicao.pedirConsentimento.valor());
    EXPECT_TRUE(ui::Modal::abertos(&casca).empty());
}

TEST_F(CascaComMedicao, NaoPermitirTambemResponde) {
    casca::CascaState estado;
    casca::Casca casca(estado);
    casca.resize(500, 640);
    casca.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::Modal::abertos(&casca).empty());  // nothing asked
    medicao.pedirConsentimento = true;
    ASSERT_EQ(ui::Modal::abertos(&casca).size(), 1u);
    for (auto *b : ui::Modal::abertos(&casca).front()->findChildren<controles::BotaoTexto *>())
        if (b->rotulo() == QStringLiteral("NÃO PERMITIR")) apoio::tocar(*b);
    EXPECT_TRUE(apoio::rodarAte([&] { return !estado.consentimentoAberto(); }));
    EXPECT_EQ(cfg.valor("medir"), false);
}

}  // namespace

namespace {

TEST(CascaTelas, NasQuatroLargurasETravada) {
    casca::CascaState estado;
    estado.irPara(0);
    casca::Casca casca(estado);
    for (int largura : {1440, 900, 700, 500}) {
        casca.resize(largura, 900);
        casca.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(casca.abas().isVisible(), largura < 600);
        EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_%1").arg(largura)).isEmpty());
    }
    casca.resize(900, 700);
    nucleo::Estado::i().telaTravada = true;
    QWidget *pagina = casca.pilha().currentWidget();
    const QPoint centro = pagina->mapTo(&casca, pagina->rect().center());
    QTest::mouseClick(casca.childAt(centro), Qt::LeftButton);
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_travada")).isEmpty());
    nucleo::Estado::i().telaTravada = false;
}

}  // namespace

namespace {

struct NaPrimeiraPagina {
    NaPrimeiraPagina() { estado.irPara(0); }
    casca::CascaState estado;
};

// The window on its first page at one size, shown and laid out.
struct CascaAberta : NaPrimeiraPagina {
    explicit CascaAberta(QSize tamanho) : casca(estado) {
        casca.resize(tamanho);
        casca.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    casca::Casca casca;
};

// A window of 800 px cuts no caption of the header's or the footer's rows
// short: the rows scroll instead.
TEST(CascaTelas, Em800FileirasRolamSemCortarTextos) {
    CascaAberta aberta({800, 700});
    casca::Casca &casca = aberta.casca;
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_800")).isEmpty());
    QStringList cortados;
    for (QWidget *fileira : {static_cast<QWidget *>(&casca.rodape()), static_cast<QWidget *>(&casca.cabecalho())})
        for (const QString &texto : apoio::textosVisiveis(*fileira))
            if (texto.endsWith(QChar(0x2026))) cortados << texto;
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(" | ").toStdString();
}

// A picture of the whole window, taken as the screenshot tour takes it, shows
// the organ's drawbars as the card itself draws them.
TEST(CascaTelas, UmRetratoDaJanelaMostraAsDrawbars) {
    CascaAberta aberta({1440, 1400});
    casca::Casca &casca = aberta.casca;
    auto *barras = casca.findChild<palco::Drawbars *>();
    ASSERT_NE(barras, nullptr);
    ASSERT_TRUE(barras->isVisibleTo(&casca));
    QImage janela(casca.size(), QImage::Format_RGB32);
    casca.render(&janela);
    const QImage proprias = barras->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origem = barras->mapTo(&casca, QPoint(0, 0));
    int diferentes = 0;
    for (int y = 0; y < proprias.height(); ++y)
        for (int x = 0; x < proprias.width(); ++x)
            diferentes += janela.pixel(origem + QPoint(x, y)) != proprias.pixel(x, y);
    EXPECT_LT(diferentes, proprias.width() * proprias.height() / 100);
}

}  // namespace

namespace {

TEST(CascaAtalho, CtrlSAbreOSalvarSemCliqueETambemTravada) {
    nucleo::Idioma::atual() = "pt";
    for (bool travada : {false, true}) {
        SCOPED_TRACE(travada);
        nucleo::Estado::i().telaTravada = travada;
        casca::CascaState estado;
        casca::Casca casca(estado);
        casca.resize(900, 640);
        casca.show();
        casca.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&casca));
        QTest::keyClick(&casca, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(ui::Modal::abertos(&casca).size(), 1u);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);  // the dialog blocks a second
        EXPECT_EQ(ui::Modal::abertos(&casca).size(), 1u);
        if (!travada) {
            EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_salvar")).isEmpty());
        }
        ui::Modal::abertos(&casca).front()->fechar(ui::Modal::cancelado);
        QCoreApplication::processEvents();  // the dialog's task finishes
        QTest::keyClick(&casca, Qt::Key_S, Qt::MetaModifier);
        EXPECT_EQ(ui::Modal::abertos(&casca).size(), 1u);
        ui::Modal::abertos(&casca).front()->fechar(ui::Modal::cancelado);
        QCoreApplication::processEvents();  // the dialog's task finishes
    }
    nucleo::Estado::i().telaTravada = false;
}

}  // namespace
namespace {

// At the smallest window a player uses on stage, nothing is drawn below its own
// size: a strip whose controls do not fit beside its level puts them under it.
// And a row cut at the window's edge fades there, so it reads as one that scrolls.
TEST(CascaTelas, Em1024x640NadaEncolheEAsFileirasCortadasMostramQueRolam) {
    CascaAberta aberta({1024, 640});
    casca::Casca &casca = aberta.casca;
    int grupos = 0;
    for (auto *w : casca.findChildren<QWidget *>())
        if (auto *e = dynamic_cast<ui::Encolhivel *>(w); e && e->isVisibleTo(&casca)) {
            ++grupos;
            EXPECT_GE(e->fator(), 0.95) << e->parentWidget()->metaObject()->className();
        }
    EXPECT_GE(grupos, 4);  // the engine strips and the synth's controls are among them
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_1024x640")).isEmpty());

    auto *barra = casca.findChild<setups::BarraSetups *>();
    ASSERT_NE(barra, nullptr);
    QScrollBar *rolar = barra->findChild<QScrollArea *>()->horizontalScrollBar();
    auto *sinal = barra->findChild<QWidget *>(QStringLiteral("maisAosLados"));
    ASSERT_NE(sinal, nullptr);
    ASSERT_GT(rolar->maximum(), 0);
    // Which edges the sign changes, against the same row drawn without it.
    const auto bordasMudadas = [&] {
        const QImage com = barra->grab().toImage();
        sinal->hide();
        const QImage sem = barra->grab().toImage();
        sinal->show();
        const auto muda = [&](int x0) {
            for (int x = x0; x < x0 + 20; ++x)
                for (int y = 0; y < com.height(); ++y)
                    if (com.pixel(x, y) != sem.pixel(x, y)) return true;
            return false;
        };
        return std::pair{muda(0), muda(com.width() - 20)};
    };
    EXPECT_EQ(bordasMudadas(), std::pair(false, true));  // only the cut end fades
    const QImage inicio = barra->grab().toImage();
    const QRgb ultima = inicio.pixel(inicio.width() - 1, inicio.height() / 2);
    EXPECT_LE(std::abs(qRed(ultima) - qRed(tema::poco)) + std::abs(qBlue(ultima) - qBlue(tema::poco)), 2);
    rolar->setValue(rolar->maximum() / 2);
    EXPECT_EQ(bordasMudadas(), std::pair(true, true));
    rolar->setValue(rolar->maximum());
    EXPECT_EQ(bordasMudadas(), std::pair(true, false));
}

// Where the side panel is gone, the header is the one place that names the
// program: a long name gets the room it needs there, in every language.
TEST(CascaTelas, Em1024x640OCabecalhoMostraONomeDoProgramaInteiro) {
    nucleo::Estado &e = ui::estado();
    const std::string antes = e.presetAtual.valor();
    const QString nome = QStringLiteral("GIG OPENER BALLAD");
    for (const char *lingua : {"pt", "en", "es"}) {
        SCOPED_TRACE(lingua);
        nucleo::Idioma::atual() = lingua;
        CascaAberta aberta({1024, 640});
        ASSERT_FALSE(aberta.casca.findChild<casca::Lateral *>()->isVisible());
        const std::string id = e.salvarComo(nome.toStdString()).id;  // chosen after the window is up
        casca::Cabecalho &cabecalho = aberta.casca.cabecalho();
        EXPECT_TRUE(apoio::rodarAte([&] { return apoio::textosVisiveis(cabecalho).contains(nome); }))
            << apoio::textosVisiveis(cabecalho).join(" | ").toStdString();
        EXPECT_FALSE(
            apoio::salvarTela(aberta.casca, QStringLiteral("casca_1024x640_nome_%1").arg(QLatin1String(lingua)))
                .isEmpty());
        e.apagarPreset(id);
    }
    e.presetAtual = antes;
    nucleo::Idioma::atual() = std::string("pt");
}

// Where a row is cut at the window's edge a chevron says so, and a tap on it
// brings the rest into view instead of acting on what lies under it.
void tocarNaSeta(casca::Casca &casca, QWidget &sinal) {
    const QPoint borda = sinal.mapTo(&casca, QPoint(sinal.width() - 10, sinal.height() / 2));
    QWidget *alvo = casca.childAt(borda);
    ASSERT_NE(alvo, nullptr);
    QTest::mouseClick(alvo, Qt::LeftButton, {}, alvo->mapFrom(&casca, borda));
}

// The chevron's pixels at one edge of a scrolling row (-1 left, 1 right).
int pixeisDaSeta(QScrollArea &area, int lado) {
    const QImage imagem = apoio::imagemDe(area);
    const int x = lado < 0 ? 0 : area.viewport()->width() - 28;
    return apoio::pixeisPerto(imagem, QRect(x, 0, 28, area.viewport()->height()), tema::texto, 30);
}

// Whether w lies whole inside the visible part of a scrolling row.
bool inteiroNaArea(QWidget &w, QScrollArea &area) {
    return area.viewport()->rect().contains(QRect(w.mapTo(area.viewport(), QPoint(0, 0)), w.size()));
}

TEST(CascaTelas, ABarraDeSetupsCortadaMostraQueRolaEASetaLevaAoUltimo) {
    for (const QSize tamanho : {QSize(1024, 640), QSize(1440, 900)}) {
        SCOPED_TRACE(tamanho.width());
        CascaAberta aberta(tamanho);
        casca::Casca &casca = aberta.casca;
        auto *barra = casca.findChild<setups::BarraSetups *>();
        auto *area = barra->findChild<QScrollArea *>();
        auto *sinal = area->findChild<QWidget *>(QStringLiteral("maisAosLados"));
        ASSERT_NE(sinal, nullptr);
        ASSERT_FALSE(inteiroNaArea(*barra->botao(9), *area));
        EXPECT_GT(pixeisDaSeta(*area, 1), 6);
        EXPECT_EQ(pixeisDaSeta(*area, -1), 0);
        EXPECT_FALSE(apoio::salvarTela(*barra, QStringLiteral("setups_cortada_%1").arg(tamanho.width())).isEmpty());

        tocarNaSeta(casca, *sinal);
        EXPECT_TRUE(inteiroNaArea(*barra->botao(9), *area));
        EXPECT_TRUE(casca.findChildren<QLabel *>(QStringLiteral("aviso")).isEmpty()) << "no setup was tapped";
        EXPECT_EQ(pixeisDaSeta(*area, 1), 0);
        EXPECT_GT(pixeisDaSeta(*area, -1), 6);  // and the way back
        EXPECT_FALSE(apoio::salvarTela(*barra, QStringLiteral("setups_rolada_%1").arg(tamanho.width())).isEmpty());
    }
}

// The mixer's strips at the smallest window: the last one, DELAY, is reached
// by the chevron at the card's edge.
TEST(CascaTelas, Em1024x640OMixerAlcancaAFaixaDoDelay) {
    CascaAberta aberta({1024, 640});
    casca::Casca &casca = aberta.casca;
    aberta.estado.irPara(4);
    ASSERT_TRUE(apoio::rodarAte([&] { return casca.pilha().assentada(); }));
    auto *delay = casca.pilha().currentWidget()->findChild<QWidget *>(QStringLiteral("DELAY"));
    ASSERT_NE(delay, nullptr);
    const auto acima = [](QWidget *w) {
        while (w && !qobject_cast<QScrollArea *>(w)) w = w->parentWidget();
        return static_cast<QScrollArea *>(w);
    };
    QScrollArea *faixas = acima(delay);
    QScrollArea *pagina = acima(faixas->parentWidget());
    ASSERT_TRUE(faixas && pagina);
    ASSERT_FALSE(inteiroNaArea(*delay, *faixas));
    auto *sinal = faixas->findChild<QWidget *>(QStringLiteral("maisAosLados"));
    ASSERT_NE(sinal, nullptr);
    // The page brought down to the strips, as a player scrolls it.
    const QPoint meio = sinal->mapTo(pagina->widget(), QPoint(sinal->width() - 10, sinal->height() / 2));
    pagina->ensureVisible(meio.x(), meio.y());
    EXPECT_GT(pixeisDaSeta(*faixas, 1), 6);
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_1024x640_mixer")).isEmpty());

    tocarNaSeta(casca, *sinal);
    EXPECT_TRUE(inteiroNaArea(*delay, *faixas));
    EXPECT_GT(pixeisDaSeta(*faixas, -1), 6);
    EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("casca_1024x640_mixer_rolado")).isEmpty());
    aberta.estado.irPara(0);
}

// Where the pages would get less room than they need, the header and the
// footer give them their padding; the bars between keep the heights they have
// everywhere, and a roomy window keeps its looks. A keyboard dragged tall
// takes the room as a low window does.
TEST(CascaTelas, NumaJanelaBaixaAsMargensDoCabecalhoEDoRodapeVaoParaAsPaginas) {
    struct Caso {
        QSize tamanho;
        std::optional<int> alturaTeclas;
        bool apertada;
        int cabecalho, rodape, pagina;
    };
    const Caso casos[] = {
        {{1024, 640}, {}, true, 68, 24, 285},
        {{1440, 900}, {}, false, 84, 36, 538},
        {{1440, 900}, 405, true, 68, 24, 281},
        {{900, 700}, {}, false, 84, 36, 308},
    };
    nucleo::Configuracao &cfg = ui::estado().cfg;
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.tamanho.width() << "x" << c.tamanho.height());
        if (c.alturaTeclas) cfg.definir("tecladoAltura", *c.alturaTeclas, false);
        CascaAberta aberta(c.tamanho);
        casca::Casca &casca = aberta.casca;
        // The keyboard takes its stored height at its first layout; the bars follow a turn later.
        EXPECT_TRUE(apoio::rodarAte([&] { return casca.pilha().height() == c.pagina; })) << casca.pilha().height();
        EXPECT_EQ(casca.apertada(), c.apertada);
        EXPECT_EQ(casca.cabecalho().height(), c.cabecalho);
        EXPECT_EQ(casca.rodape().height(), c.rodape);
        EXPECT_EQ(casca.findChild<setups::BarraSetups *>()->height(), 52);
        EXPECT_EQ(casca.findChild<pad::BarraPad *>()->height(), 36);
        cfg.apagar("tecladoAltura", false);
    }
}

// Tight and back: a window made roomy again looks as one that always was.
TEST(CascaTelas, DeBaixaParaAltaVoltaAoMesmoLayout) {
    CascaAberta sempre({1440, 900});
    const QImage esperada = sempre.casca.grab().toImage();
    CascaAberta aberta({1024, 640});
    ASSERT_TRUE(aberta.casca.apertada());
    EXPECT_FALSE(apoio::salvarTela(aberta.casca, QStringLiteral("casca_apertada_1024x640")).isEmpty());
    aberta.casca.resize(1440, 900);
    EXPECT_TRUE(apoio::rodarAte([&] { return !aberta.casca.apertada(); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(aberta.casca.grab().toImage(), esperada);
}

// Every widget shown in raiz with the scale it is drawn at: the content of a
// group shown scaled lives on a stage of its own, outside the window.
void mostrados(QWidget &raiz, double escala, std::vector<std::pair<QWidget *, double>> &r) {
    for (QWidget *w : raiz.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&raiz)) continue;
        r.emplace_back(w, escala);
        if (auto *grupo = dynamic_cast<ui::Encolhivel *>(w)) mostrados(*grupo->conteudo(), escala * grupo->fator(), r);
    }
}

bool eControle(const QWidget *w) {
    const QObjectList &filhos = w->children();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QLineEdit *>(w) ||
           std::any_of(filhos.begin(), filhos.end(), [](QObject *o) { return dynamic_cast<ui::Gestos *>(o); });
}

// The texts of the window and the whole content of each scrolling area, not
// only the part in view.
std::vector<apoio::TextoDesenhado> textosDaJanela(QWidget &janela) {
    std::vector<apoio::TextoDesenhado> r = apoio::textosDesenhados(janela);
    for (auto *area : janela.findChildren<QScrollArea *>())
        if (area->isVisibleTo(&janela) && area->widget()) {
            const std::vector<apoio::TextoDesenhado> dentro = apoio::textosDesenhados(*area->widget());
            r.insert(r.end(), dentro.begin(), dentro.end());
        }
    return r;
}

// Every page at the smallest window a player uses on stage, in each language:
// no text is drawn under 10 px and no control under 28 px a side, except
// where its own size is smaller, and then it is drawn at that size: what does
// not fit goes to another line rather than being scaled down.
TEST(CascaTelas, Em1024x640NenhumTextoNemControleFicaAbaixoDoLegivel) {
    constexpr double textoMinimo = 10, alvoMinimo = 28, folga = 0.01;
    for (const char *lingua : {"pt", "en", "es"}) {
        nucleo::Idioma::atual() = lingua;
        CascaAberta aberta({1024, 640});
        casca::Casca &casca = aberta.casca;
        for (int pagina = 0; pagina < int(casca::paginas.size()); ++pagina) {
            SCOPED_TRACE(std::string(lingua) + " " + casca::paginas[std::size_t(pagina)].rotulo);
            aberta.estado.irPara(pagina);
            ASSERT_TRUE(apoio::rodarAte([&] { return casca.pilha().assentada(); }));
            for (const apoio::TextoDesenhado &t : textosDaJanela(casca))
                EXPECT_GE(t.tamanhoNaTela, std::min(t.tamanhoFonte, textoMinimo) - folga) << t.texto.toStdString();
            std::vector<std::pair<QWidget *, double>> widgets;
            mostrados(casca, 1, widgets);
            for (const auto &[w, escala] : widgets) {
                if (!eControle(w)) continue;
                // Its own size: what its layout gave it, or what it asks for when it got less.
                const QSize proprio = w->size().expandedTo(w->sizeHint());
                const QSizeF desenhado = QSizeF(w->size()) * escala;
                const std::string nome = w->metaObject()->className() + (" " + w->accessibleName().toStdString());
                EXPECT_GE(desenhado.width(), std::min<double>(proprio.width(), alvoMinimo) - folga) << nome;
                EXPECT_GE(desenhado.height(), std::min<double>(proprio.height(), alvoMinimo) - folga) << nome;
            }
            EXPECT_FALSE(
                apoio::salvarTela(casca, QStringLiteral("casca_1024x640_%1_%2").arg(QLatin1String(lingua)).arg(pagina))
                    .isEmpty());
        }
        aberta.estado.irPara(0);  // the next window of the run opens on the stage again
    }
    nucleo::Idioma::atual() = std::string("pt");
}

}  // namespace

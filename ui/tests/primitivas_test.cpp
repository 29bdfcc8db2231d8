// The display pieces: glow, button, panel, display face, light, group,
// fraction bar and brand mark.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"
#include "ui/tema/brilho.h"

namespace {

using apoio::imagemDe;

// A widget on a window-coloured background, so glows show against it.
struct Palco {
    QWidget janela;
    explicit Palco(QSize tamanho = {200, 120}) {
        // The fill paints the palette's Window colour, so a spot that no glow reaches has exactly
        // tema::fundo and can be compared for equality.
        janela.setAutoFillBackground(true);
        QPalette p = janela.palette();
        p.setColor(QPalette::Window, QColor::fromRgba(tema::fundo));
        janela.setPalette(p);
        janela.resize(tamanho);
    }
    template <class W>
    W *por(W *w, QPoint onde) {
        // Parent first, then position: setParent hides the widget and puts it at the parent's
        // origin, so a move made before it would be lost and show is needed after it. The window
        // owns the widget from here on.
        w->setParent(&janela);
        w->move(onde);
        w->show();
        return w;
    }
};

TEST(Desfoque, GuardaAImagemESomaOQueOFormatoCobre) {
    // A disc 20 px across. Blurred with 3, the image gains 3 × 3 = 9 px on each side and becomes
    // 38 x 38, with the disc over pixels 9 to 28 on both axes.
    const tema::Forma disco{.tipo = tema::Forma::Tipo::elipse, .tamanho = {20, 20}};
    const QImage a = tema::desfocado(disco, Qt::white, 3);
    const QImage b = tema::desfocado(disco, Qt::white, 3);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());  // the cached image, not a second blur
    EXPECT_NE(tema::desfocado(disco, Qt::white, 2).cacheKey(), a.cacheKey());
    EXPECT_EQ(a.size(), QSize(20 + 2 * 9, 20 + 2 * 9));

    // A blur moves coverage around without adding any: the disc's area stays.
    double soma = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) soma += qAlpha(a.pixel(x, y)) / 255.0;
    // The area of a disc of radius 10 is π × 100, about 314. The 12 of slack, near 4%, covers the
    // jagged edge and the rounding of each alpha to 8 bits.
    EXPECT_NEAR(soma, 3.14159 * 100, 12);
    // Softer at the edge than in the middle, nothing at the far corner.
    EXPECT_GT(qAlpha(a.pixel(19, 19)), 240);
    // Row 8 is the first one above the disc, so what is there came from the blur alone: some
    // coverage, but less than half.
    EXPECT_GT(qAlpha(a.pixel(19, 8)), 0);
    EXPECT_LT(qAlpha(a.pixel(19, 8)), 128);
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
}

TEST(Botao, DesativadoEAtivoNasCoresDoTema) {
    struct Caso {
        const char *nome;
        bool ativo, comAcao;
        QRgb fundo, texto;
    };
    // The order of precedence: an active button has the same colours with or without an action,
    // and the lack of an action dims the text only when the button is inactive.
    const Caso casos[] = {
        {"inativo", false, true, tema::corpo, tema::textoRotulo},
        {"sem ação", false, false, tema::corpo, tema::textoDesativado},
        {"ativo sem ação", true, false, tema::ciano, tema::textoCiano},
        {"ativo", true, true, tema::ciano, tema::textoCiano},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // An empty function counts as no action, while one that does nothing is still an action;
        // that is what tells the first two cases apart.
        controles::Botao b(QStringLiteral("MMMMMMMM"), c.ativo, c.comAcao ? std::function<void()>([] {}) : nullptr);
        b.resize(b.sizeHint());
        const QImage imagem = imagemDe(b);
        // A point 3 px from the right edge at mid height, inside the border and past the end of
        // the label, so it shows the plain fill.
        EXPECT_EQ(imagem.pixel(b.width() - 3, b.height() / 2), c.fundo);
        EXPECT_GT(apoio::pixeisPerto(imagem, imagem.rect(), c.texto), 10);
    }
    // A label of one letter still has to give a button at least 24 px high.
    controles::Botao b(QStringLiteral("X"));
    EXPECT_GE(b.sizeHint().height(), 24);
}

// In a box taller than its line the label stays at the top left inside the
// margin, or in the middle when centred.
TEST(Botao, RotuloNoCantoOuNoMeio) {
    struct Caso {
        const char *nome;
        bool centrado;
        QRect faixa;  // where every pixel of the label lies, in a 200 x 60 box
    };
    // In the 200 x 60 box the centred range spans x 80 to 119 and y 22 to 37, around the middle at
    // (100, 30). The other starts at the left margin, near the top.
    const Caso casos[] = {
        {"no início", false, QRect(7, 4, 40, 16)},
        {"centrado", true, QRect(80, 22, 40, 16)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        controles::Botao b(QStringLiteral("MMMM"), false, [] {}, {.centrado = c.centrado});
        b.resize(200, 60);
        // Saved before the checks, so a case that fails still leaves its picture to look at.
        apoio::salvarTela(b, QStringLiteral("botao_rotulo_") + (c.centrado ? "meio" : "inicio"));
        const QImage imagem = imagemDe(b);
        // The smallest rectangle around the pixels close to the label's colour. The tolerance
        // takes in letter edges that blend with the fill.
        const QRect rotulo = apoio::caixaPerto(imagem, tema::textoRotulo, 40);
        // Without this, a label that was not drawn would reach the range check as an empty
        // rectangle instead of failing as a missing one.
        ASSERT_FALSE(rotulo.isEmpty());
        EXPECT_TRUE(c.faixa.contains(rotulo))
            << rotulo.x() << "," << rotulo.y() << " " << rotulo.width() << "x" << rotulo.height();
    }
}

TEST(Botao, OToqueChamaAAcaoEDoisToquesRapidosSaoDois) {
    int toques = 0;
    controles::Botao b(QStringLiteral("SALVAR"), false, [&] { ++toques; });
    b.resize(b.sizeHint());
    // Two taps with no time between them, which could be taken for a double click, must still run
    // the action twice.
    apoio::tocar(b);
    apoio::tocar(b);
    EXPECT_EQ(toques, 2);
    apoio::apertar(b, {2, 2});
    // The press was inside but the release is 20 px left of the button, so the count stays at 2. A
    // finger can slide off to give up a tap.
    apoio::soltar(b, {-20, 2});  // let go outside: no tap
    EXPECT_EQ(toques, 2);
    controles::Botao semAcao(QStringLiteral("NADA"), true);
    semAcao.resize(semAcao.sizeHint());
    apoio::tocar(semAcao);  // nothing to call, nothing breaks
}

TEST(Botao, AcenderDesbotaEm80msMasOTextoMudaDeUmaVez) {
    apoio::RelogioFalso relogio(0);
    // The fake clock has to be in place before the button is lit, as it is what moves the fade on
    // from here.
    ui::Troca troca({.relogio = &relogio});
    controles::Botao b(QStringLiteral("MMMMMMMM"), false, [] {});
    b.resize(b.sizeHint());
    b.show();  // hidden, it would change at once
    b.definirAtivo(true);
    const QPoint fundo(b.width() - 3, b.height() / 2);
    // Taken with no time gone by: the fill still has the old colour while the label already has
    // the new one, so the text does not wait for the fade.
    QImage imagem = imagemDe(b);
    EXPECT_EQ(imagem.pixel(fundo), tema::corpo);
    EXPECT_GT(apoio::pixeisPerto(imagem, imagem.rect(), tema::textoCiano), 10);  // the label at once
    relogio.avancar(40);
    const QColor meio = QColor::fromRgba(imagemDe(b).pixel(fundo));
    // Blue goes from 0x2D to 0xFD, that is from 45 to 253, so halfway it is near 149. The bounds
    // of 85 and 213 ask for a colour clearly between the two ends without fixing the curve.
    EXPECT_GT(meio.blue(), 0x2D + 40);
    EXPECT_LT(meio.blue(), 0xFD - 40);
    // 40 + 48 = 88 ms, past the 80 of the fade, so the fill must be exactly the final colour.
    relogio.avancar(48);
    EXPECT_EQ(imagemDe(b).pixel(fundo), tema::ciano);
    EXPECT_EQ(relogio.timersAtivos(), 0);  // no frames once it stands still
}

TEST(Botao, ApresentadoComoBotaoComEstadoMarcado) {
    controles::Botao b(QStringLiteral("A/B"), true, [] {});
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("A/B"));
    // The lit state is exposed as a check mark, so a screen reader can tell it without the colour.
    EXPECT_TRUE(a->state().checkable);
    EXPECT_TRUE(a->state().checked);
    // The same interface is asked again after the change: it has to read the button as it is now
    // and not a copy made when it was obtained.
    b.definirAtivo(false);
    EXPECT_FALSE(a->state().checked);
}

TEST(Led, ApagadoECinzaDeQualquerCorEAcesoBrilhaForaDoDisco) {
    Palco palco;
    // The two lights are 80 px apart, so the glow of the lit one does not reach the points checked
    // around the other.
    auto *apagado = palco.por(new controles::Led(tema::verde, false, 10), {20, 20});
    auto *aceso = palco.por(new controles::Led(tema::verde, true, 10), {100, 20});
    palco.janela.show();
    const QImage imagem = imagemDe(palco.janela);
    // The unlit light was given green and must still come out in this neutral grey: the colour
    // counts only while it is lit.
    EXPECT_EQ(imagem.pixel(apagado->geometry().center()), 0xFF343538u);
    EXPECT_EQ(imagem.pixel(apagado->geometry().center() + QPoint(0, 9)), tema::fundo);  // no glow
    EXPECT_EQ(imagem.pixel(aceso->geometry().center()), tema::verde);
    // A light of 10 px reaches about 5 px from its centre, so a point 9 px below is outside its
    // box. That is why the picture is of the window and not of the light.
    const QColor fora = QColor::fromRgba(imagem.pixel(aceso->geometry().center() + QPoint(0, 9)));
    EXPECT_GT(fora.green(), QColor::fromRgba(tema::fundo).green() + 20);  // the glow spills past the light's box
    aceso->definir(tema::verde, false);
    // Turning the light off must clear the glow around it too, back to the exact background.
    EXPECT_EQ(imagemDe(palco.janela).pixel(aceso->geometry().center() + QPoint(0, 9)), tema::fundo);
}

TEST(Barra, AFracaoFicaEntreZeroEUm) {
    // Values on both sides of the range: -0.5 must draw as empty and 3.0 as full, the same as 0
    // and 1.
    for (double fracao : {-0.5, 0.0, 0.5, 1.0, 3.0}) {
        SCOPED_TRACE(fracao);
        controles::Barra b(fracao, tema::ciano, 6);
        b.resize(100, 6);
        const QImage imagem = imagemDe(b);
        // Counts the filled pixels along one row at mid height. The bar is 100 px wide, so 0.5
        // should give about 50; the 4 px of slack allow for the ends of the fill.
        const int cheios = apoio::pixeisDaCor(imagem, QRect(0, 3, 100, 1), tema::ciano);
        const double esperado = std::clamp(fracao, 0.0, 1.0) * 100;
        EXPECT_NEAR(cheios, esperado, 4);
        if (fracao <= 0) {
            // With nothing filled, the middle of the bar shows the colour of its track.
            EXPECT_EQ(imagem.pixel(50, 3), tema::contorno);
        }
    }
}

TEST(Painel, PainelEVisorNasSuasCores) {
    Palco palco;
    // Both pieces are built with no content, so the pixel at the centre is their own fill with
    // nothing drawn over it.
    auto *painel = palco.por(new controles::Painel(nullptr, {8, 8, 8, 8}, tema::elevado), {10, 10});
    painel->resize(60, 40);
    auto *oled = palco.por(new controles::Oled(nullptr), {100, 10});
    oled->resize(80, 40);
    palco.janela.show();
    const QImage imagem = imagemDe(palco.janela);
    EXPECT_EQ(imagem.pixel(painel->geometry().center()), tema::elevado);
    EXPECT_EQ(imagem.pixel(oled->geometry().center()), tema::visor);
    // The face is recessed: darker just under its top edge than in the middle, lit as usual at the bottom.
    const QColor topo = QColor::fromRgba(imagem.pixel(oled->geometry().center().x(), oled->y() + 2));
    EXPECT_LT(topo.lightness(), QColor::fromRgba(tema::visor).lightness());
}

// A text of the same size repaints its line only; a longer one or a new font
// asks the page's layout again.
TEST(TextoLinha, SoUmTamanhoNovoRefazOLayout) {
    QWidget pagina;
    auto *coluna = new QVBoxLayout(&pagina);
    auto *linha = new controles::TextoLinha(QStringLiteral("1 tecla(s)"), tema::mono(10));
    coluna->addWidget(linha);
    pagina.show();
    // Delivers the layout requests of the first show, so they are gone before the counting filter
    // is installed.
    QCoreApplication::processEvents();
    struct Pedidos : QObject {
        int n = 0;
        // Adds one for each layout request that reaches the page, then returns false by the comma
        // operator, so the event goes on to the page and its layout still works.
        bool eventFilter(QObject *, QEvent *e) override { return n += e->type() == QEvent::LayoutRequest, false; }
    } pedidos;
    pagina.installEventFilter(&pedidos);
    // The cases run in order on the same line, each starting from what the one before left. The
    // first swaps one digit for another in a fixed-width font, so the size holds; "12 tecla(s)" is
    // one character longer and does not fit the old size.
    const struct {
        std::function<void()> mudar;
        int pedidos;
    } casos[] = {
        {[&] { linha->definirTexto(QStringLiteral("2 tecla(s)")); }, 0},
        {[&] { linha->definirEstilo(tema::mono(10)); }, 0},
        {[&] { linha->definirEstilo(tema::mono(10, {.cor = tema::ciano})); }, 0},
        {[&] { linha->definirTexto(QStringLiteral("12 tecla(s)")); }, 1},
        {[&] { linha->definirEstilo(tema::mono(14, {.cor = tema::ciano})); }, 1},
    };
    for (std::size_t k = 0; k < std::size(casos); ++k) {
        // The count starts again for each case. The request is posted and not sent directly, so it
        // is seen only after the events run.
        pedidos.n = 0;
        casos[k].mudar();
        QCoreApplication::processEvents();
        EXPECT_EQ(pedidos.n, casos[k].pedidos) << k;
    }
    // The two style changes must have left the text alone.
    EXPECT_EQ(linha->texto(), QStringLiteral("12 tecla(s)"));
}

TEST(Galeria, PrimitivasNumaTela) {
    apoio::RelogioFalso relogio(0);
    // The clock stands at 0 for the whole test, so the picture does not depend on how long it
    // takes to run.
    ui::Troca troca({.relogio = &relogio});
    QWidget janela;
    janela.setAutoFillBackground(true);
    auto *coluna = new QVBoxLayout(&janela);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(12);
    coluna->addWidget(new controles::Marca(13, 0.04));
    coluna->addWidget(new controles::Marca(15, -0.01));
    auto *botoes = new QHBoxLayout;
    botoes->setSpacing(8);
    auto *inativo = new controles::Botao(QStringLiteral("INATIVO"), false, [] {});
    auto *ativo = new controles::Botao(QStringLiteral("ATIVO"), true, [] {});
    auto *ambar = new controles::Botao(QStringLiteral("ÂMBAR"), true, [] {},
                                       {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
    for (controles::Botao *b : {inativo, ativo, ambar}) botoes->addWidget(b);
    botoes->addWidget(new controles::Botao(QStringLiteral("SEM AÇÃO"), false));
    botoes->addWidget(new controles::Botao(QStringLiteral("CENTRADO"), false, [] {}, {.centrado = true}));
    botoes->addStretch();
    coluna->addLayout(botoes);
    auto *luzes = new QHBoxLayout;
    luzes->setSpacing(14);
    const QRgb cores[] = {tema::verde, tema::ciano, tema::ambar, tema::vermelho};
    std::vector<controles::Led *> acesos;
    // emplace_back returns the pointer it stored, so one expression creates the light, keeps it
    // and puts it in the row. The lights are kept in the order of cores, and the check below uses
    // one index for both.
    for (QRgb cor : cores) luzes->addWidget(acesos.emplace_back(new controles::Led(cor, true)));
    auto *apagado = new controles::Led(tema::verde, false);
    luzes->addWidget(apagado);
    luzes->addStretch();
    coluna->addLayout(luzes);
    auto *memoria = new controles::Barra(0.62, tema::ciano, 4);
    coluna->addWidget(new controles::Grupo(QStringLiteral("MEMÓRIA"), memoria));
    // The tags in this text must appear as typed; the list of visible texts at the end looks for
    // them.
    coluna->addWidget(
        new controles::Painel(new controles::TextoLinha(QStringLiteral("Painel <b>sem marcação</b>"), tema::sans(13))));
    coluna->addWidget(new controles::Oled(new controles::TextoLinha(QStringLiteral("GRAND PIANO · 88 ZONAS · 412 MB"),
                                                                    tema::mono(11, {.cor = tema::ambar}))));
    janela.resize(480, 300);
    janela.show();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("primitivas")).isEmpty());

    // The lit buttons in their colours, the unlit one in none of them.
    EXPECT_GT(apoio::parteDaCor(*ativo, tema::ciano), 0.5);
    EXPECT_GT(apoio::parteDaCor(*ambar, tema::ambar), 0.5);
    EXPECT_EQ(apoio::parteDaCor(*inativo, tema::ciano), 0);
    // A small share is enough here, as the disc takes up little of the light's picture.
    for (std::size_t i = 0; i < acesos.size(); ++i) EXPECT_GT(apoio::parteDaCor(*acesos[i], cores[i]), 0.05) << i;
    // The tolerance of 60 makes this stricter: not even a shade near green may be left in the
    // unlit light.
    EXPECT_EQ(apoio::parteDaCor(*apagado, tema::verde, 60), 0);
    // The bar full to 62%.
    const QImage barra = apoio::imagemDe(*memoria);
    // Measured along the middle row against the width the layout gave the bar: one 200 px wide
    // would need 124 px filled, give or take 2.
    EXPECT_NEAR(apoio::pixeisPerto(barra, QRect(0, barra.height() / 2, barra.width(), 1), tema::ciano),
                0.62 * barra.width(), 2);
    // Texts as written, markup and all.
    const QStringList textos = apoio::textosVisiveis(janela);
    for (const char *t :
         {"INATIVO", "SEM AÇÃO", "MEMÓRIA", "Painel <b>sem marcação</b>", "GRAND PIANO · 88 ZONAS · 412 MB"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << " in " << textos.join(" | ").toStdString();
}

}  // namespace

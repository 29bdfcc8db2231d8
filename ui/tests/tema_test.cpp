/*
 * Checks the app's theme: its colours, fonts, text styles, kept text drawing, glow and engine
 * table. Plain values are compared with literals, while text cutting and drawing are compared with
 * what Qt gives for the same input. Those two checks run their whole list twice, so the second
 * pass meets whatever the first one left kept. Installing the theme changes the application itself
 * and nothing here undoes it, so a QApplication must exist first and tests that run later in the
 * same process see the installed theme.
 */
#include "ui/tema/tema.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <vector>

#include "ui/tema/fontes.h"

namespace {

TEST(Tema, TemAsCoresEAFamiliaDoApp) {
    tema::Tema t = tema::temaApp();
    // rgba() packs a colour as 0xAARRGGBB, so these literals pin the opacity too. selecao, for
    // one, is the RGB of primaria with alpha 0x55, that is 85/255 or one third opaque.
    EXPECT_EQ(t.fundo.rgba(), 0xFF121316u);
    EXPECT_EQ(t.primaria.rgba(), 0xFF00E3FDu);
    EXPECT_EQ(t.secundaria.rgba(), 0xFFFFBA38u);
    EXPECT_EQ(t.erro.rgba(), 0xFFFF3B30u);
    EXPECT_EQ(t.superficie.rgba(), 0xFF1B1B1Fu);
    EXPECT_EQ(t.textoPrimaria, QColor(Qt::black));
    EXPECT_EQ(t.textoSuperficie, QColor(Qt::white));
    EXPECT_EQ(t.cursor.rgba(), 0xFF00E3FDu);
    EXPECT_EQ(t.selecao.rgba(), 0x5500E3FDu);
    EXPECT_EQ(t.polegarRolagem.rgba(), 0xFF343538u);
    EXPECT_EQ(t.espessuraRolagem, 5);
    EXPECT_EQ(t.fundoDialogo.rgba(), 0xFF1B1B1Fu);
    EXPECT_EQ(t.raioDialogo, 4);
    EXPECT_EQ(t.esperaDicaMs, 1000);
    EXPECT_EQ(t.familia, QStringLiteral("Inter"));
    EXPECT_LT(t.paleta().color(QPalette::Window).lightness(), 128);  // dark
}

TEST(Tema, InstaladoDesenhaTodoWidget) {
    tema::instalar(tema::temaApp());
    QScrollArea area;
    area.resize(100, 100);
    // setWidget hands this object to the scroll area, which deletes it. At 400 by 400 inside 100
    // by 100 it overflows both ways, giving both bars something to scroll.
    auto *conteudo = new QWidget;
    conteudo->setMinimumSize(400, 400);
    area.setWidget(conteudo);
    area.show();
    EXPECT_EQ(area.verticalScrollBar()->sizeHint().width(), 5);
    EXPECT_EQ(area.horizontalScrollBar()->sizeHint().height(), 5);
    EXPECT_EQ(area.palette().color(QPalette::Window).rgba(), 0xFF121316u);
    // QFontInfo describes the font Qt matched, not the one asked for, so a missing Inter would
    // show up here as another family's name.
    EXPECT_EQ(QFontInfo(area.font()).family(), QStringLiteral("Inter"));
    // Qt wakes a tooltip after the application style's delay.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &area), 1000);
}

TEST(Tema, AsDuasFamiliasVemComOPrograma) {
    EXPECT_EQ(tema::registrarFontes(), QStringList());
    EXPECT_EQ(QFontInfo(tema::fonteMono(12)).family(), QString::fromLatin1(tema::familiaMono));
    EXPECT_EQ(QFontInfo(tema::fonteSans(12)).family(), QString::fromLatin1(tema::familiaSans));
    // The weights the screens use are real faces, not synthesised.
    for (int peso : {500, 600, 700, 800}) {
        SCOPED_TRACE(peso);
        EXPECT_EQ(QFontInfo(tema::fonteMono(12, peso)).weight(), peso);
        EXPECT_EQ(QFontInfo(tema::fonteSans(12, peso)).weight(), peso);
    }
}

TEST(Tema, EstilosDeTexto) {
    struct Caso {
        const char *nome;
        tema::Estilo estilo;
        // In pixels, like alturaLinha, while espaco is a fraction of this size. Line heights
        // follow from it: 1.25 times in the mono and rot rows (10 gives 12.5, 9.5 gives 11.875)
        // and 1.3 times in the sans rows (13 gives 16.9).
        double tamanho;
        int peso;
        double espaco;
        QRgb cor;
        double alturaLinha;
    };
    const Caso casos[] = {
        {"mono", tema::mono(10), 10, 500, 0.06, 0xFFE3E2E6, 12.5},
        {"mono com tudo", tema::mono(12, {.cor = tema::ambar, .espaco = 0.1, .peso = 700}), 12, 700, 0.1, 0xFFFFBA38,
         15},
        {"sans", tema::sans(13), 13, 600, 0.02, 0xFFE3E2E6, 16.9},
        {"sans de espaço negativo", tema::sans(15, {.espaco = -0.01, .peso = 800}), 15, 800, -0.01, 0xFFE3E2E6, 19.5},
        {"rot", tema::rot(), 9.5, 500, 0.08, 0xFFAB8985, 11.875},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The font carries a point size, and 72 points span 96 pixels at the reference density: a
        // 10 px style holds 7.5 pt, and 7.5 * 96 / 72 gives 10 back.
        EXPECT_DOUBLE_EQ(c.estilo.fonte.pointSizeF() * 96 / 72, c.tamanho);
        EXPECT_EQ(c.estilo.fonte.weight(), c.peso);
        // 0.06 of a 10 px font is 0.6 px, which in steps of 1/64 becomes 38/64, or 0.59375. A
        // tolerance of one step absorbs that loss.
        EXPECT_NEAR(c.estilo.fonte.letterSpacing(), c.espaco * c.tamanho, 1.0 / 64);  // Qt keeps 26.6 fixed point
        EXPECT_EQ(c.estilo.cor.rgba(), c.cor);
        EXPECT_DOUBLE_EQ(c.estilo.alturaLinha, c.alturaLinha);
    }
}

// The desktop's text size counts only between 90% and 115%: at 50% the app's
// 9.5 px captions would be under 5 px.
TEST(Tema, TamanhoDoTextoDoSistemaLimitado) {
    // Each pair is a dpi and its expected scale, dpi / 96 held between 0.9 and 1.15. So 48 gives
    // 0.5 and is raised to 0.9, 105.6 gives 1.1 and passes unchanged, and 192 gives 2 and is
    // lowered to 1.15; 86.4 and 110.4 land on the limits themselves.
    const std::pair<double, double> casos[] = {{48, 0.9},    {86.4, 0.9},   {96, 1.0},
                                               {105.6, 1.1}, {110.4, 1.15}, {192, 1.15}};
    for (const auto &[dpi, escala] : casos) EXPECT_DOUBLE_EQ(tema::escalaTexto(dpi), escala) << dpi;
    // Here, at the reference 96 dpi, a 10 px text is drawn 10 px high.
    EXPECT_EQ(QFontInfo(tema::fonteMono(10)).pixelSize(), 10);
}

TEST(Tema, NumerosEmMonoTemLarguraFixa) {
    const QFontMetricsF m(tema::fonteMono(11));
    // The strings have five characters each, so equal advances mean a changing reading keeps its
    // width, sign included.
    for (const char *numero : {"111.1", "888.8", "-12.5", "+47.0"})
        EXPECT_DOUBLE_EQ(m.horizontalAdvance(QString::fromLatin1(numero)), m.horizontalAdvance(QStringLiteral("000.0")))
            << numero;
}

// A line cut once is kept by text and width: the same text at another width,
// or another text at the same width, is cut anew, as Qt cuts it.
TEST(Tema, LinhaQueCabeCortadaComoOQtCorta) {
    const QFont fonte = tema::fonteMono(12);
    const QString longo = QStringLiteral("PROGRAMA DO SHOW 1234 COM UM NOME LONGO"), curto = QStringLiteral("PIANO");
    const int inteiro = tema::larguraTexto(fonte, longo);
    struct Caso {
        QString texto;
        int largura;
    };
    // Both texts are asked for at inteiro / 3, where the 5 characters of PIANO fit and the 39 of
    // the long text do not, so an answer kept by width alone would be wrong for one of them.
    for (int vez = 0; vez < 2; ++vez)
        for (const Caso &c : {Caso{longo, inteiro + 1}, Caso{longo, inteiro / 2}, Caso{longo, inteiro / 3},
                              Caso{curto, inteiro / 3}, Caso{longo, 0}}) {
            // The comparison is strict: a text exactly as wide as the limit goes to elidedText
            // instead of coming back as it is. That is why the uncut case uses inteiro + 1.
            const QString esperado = tema::larguraTexto(fonte, c.texto) < c.largura
                                         ? c.texto
                                         : QFontMetrics(fonte).elidedText(c.texto, Qt::ElideRight, c.largura);
            EXPECT_EQ(tema::linhaQueCabe(fonte, c.texto, c.largura), esperado)
                << c.texto.toStdString() << " " << c.largura;
        }
    EXPECT_EQ(tema::linhaQueCabe(fonte, longo, inteiro + 1), longo);
    EXPECT_NE(tema::linhaQueCabe(fonte, longo, inteiro / 2), longo);
}

// A text laid out once draws the very pixels drawText draws, in every
// alignment, wrapped or cut, moved by fractions and scaled; drawn again from
// what was kept, and after another text, width or colour took the same place.
TEST(Tema, TextoDesenhadoComoODrawText) {
    struct Caso {
        QString texto;
        QFont fonte;
        QRectF area;
        int flags;
    };
    const QString longo = QStringLiteral("Escolha o teclado MIDI e o canal que tocam cada camada; o resto fica mudo.");
    const QFont mono = tema::fonteMono(10.5), sans = tema::fonteSans(13);
    const std::vector<Caso> casos{
        {longo, mono, {4, 3, 180, 80}, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap},
        {longo, mono, {4, 3, 141.5, 80}, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap},  // another width
        {longo, sans, {4.25, 3.5, 150, 200}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap},
        {longo, mono, {4, 3, 150, 30}, Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap},  // cut below
        {longo, mono, {4, 3, 150, 30}, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip},
        {longo, mono, {4, 3, 150, 24}, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},  // cut aside
        {QStringLiteral("‹"), mono, {10, 10, 24, 24}, Qt::AlignCenter},
        {QStringLiteral("›"), mono, {10.5, 10.25, 23, 23}, Qt::AlignCenter},
        {QStringLiteral("DUAS\nLINHAS\tE\rTAB "), sans, {2, 2, 120, 60}, Qt::AlignCenter},
        {QStringLiteral("DUAS\nLINHAS "), sans, {2, 2, 120, 60}, Qt::AlignRight | Qt::TextSingleLine},
        {QStringLiteral("A&B"), mono, {2, 2, 120, 40}, Qt::AlignLeft | Qt::AlignTop},
        {QStringLiteral("P&ARA"), mono, {2, 2, 120, 40}, Qt::AlignLeft | Qt::TextShowMnemonic},  // left to Qt
        {QStringLiteral("مرحبا بالعالم"), sans, {2, 2, 120, 40}, Qt::AlignLeft},                 // left to Qt
    };
    const auto desenhar = [](const Caso &c, QRgb cor, double escala, QPointF desvio, bool guardado) {
        // The image grows with escala while the pixel ratio keeps coordinates logical. At 2 it has
        // 400 by 440 pixels, yet areas are still placed in 200 by 220, and an offset of 0.25 moves
        // the text half a device pixel.
        QImage img(QSize(200, 220) * escala, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(escala);
        img.fill(QColor::fromRgba(tema::superficie));
        QPainter p(&img);
        p.translate(desvio);
        p.setFont(c.fonte);
        p.setPen(QColor::fromRgba(cor));
        if (guardado)
            tema::desenharTexto(p, c.area, c.flags, c.texto);
        else
            p.drawText(c.area, c.flags, c.texto);
        return img;
    };
    for (int vez = 0; vez < 2; ++vez)
        for (const Caso &c : casos)
            for (const QRgb cor : {tema::texto, tema::ambar})
                for (const double escala : {1.0, 2.0})
                    for (const QPointF desvio : {QPointF(0, 0), QPointF(0.5, 0.25)}) {
                        const QImage guardado = desenhar(c, cor, escala, desvio, true);
                        EXPECT_TRUE(guardado == desenhar(c, cor, escala, desvio, false))
                            << c.texto.toStdString() << " " << c.area.width() << " flags " << c.flags << " escala "
                            << escala << " desvio " << desvio.x();
                        // An empty case paints only the background. Without this check, two images
                        // with no text at all would pass the comparison above.
                        EXPECT_FALSE(guardado == desenhar({}, cor, escala, desvio, false)) << c.texto.toStdString();
                    }
}

TEST(Tema, BrilhoEUmaSombraDaCorSemDeslocamento) {
    const auto sombras = tema::brilho(tema::ciano, 0.45);
    // Ends the test on a wrong count, since the lines below index the first shadow.
    ASSERT_EQ(sombras.size(), 1u);
    EXPECT_EQ(sombras[0].cor.rgb(), QColor::fromRgba(tema::ciano).rgb());
    EXPECT_NEAR(sombras[0].cor.alphaF(), 0.45, 1e-3);
    EXPECT_EQ(sombras[0].raio, 8);
    EXPECT_EQ(sombras[0].deslocamento, QPointF(0, 0));
    EXPECT_EQ(sombras[0].espalhamento, 0);
    // Without a strength the glow is half opaque. The tolerance asks for more than 8 bits of
    // alpha: 127/255 is about 0.498 and 128/255 about 0.502, both too far from 0.5.
    EXPECT_NEAR(tema::brilho(tema::verde)[0].cor.alphaF(), 0.5, 1e-3);
}

TEST(Tema, MotoresNaOrdemComCorETag) {
    // The four arrays run in parallel, position i describing one engine, so two swapped entries in
    // motores fail even when each is right in itself.
    const char *palavras[] = {"piano", "organ", "synth", "sample"};
    const char *tags[] = {"PNO", "B3", "SYN", "SMP"};
    const QRgb cores[] = {0xFFD32F2F, 0xFFFFBA38, 0xFF00E3FD, 0xFFFFDEAC};
    const QRgb textos[] = {0xFFFFF2F0, 0xFF432C00, 0xFF432C00, 0xFF432C00};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(tema::motores[i].palavra, palavras[i]);
        EXPECT_STREQ(tema::motores[i].tag, tags[i]);
        EXPECT_EQ(tema::motores[i].cor, cores[i]);
        EXPECT_EQ(tema::motores[i].textoSobre, textos[i]);
    }
}

}  // namespace

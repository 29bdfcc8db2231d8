#pragma once
// The application's one dark look: palette, engine colours, the text styles
// and the glow of lit things.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace tema {

// ---- Palette ----
inline constexpr QRgb fundo = 0xFF121316;       // window background
inline constexpr QRgb superficie = 0xFF1B1B1F;  // panels, bars, dialogs, sheets
inline constexpr QRgb elevado = 0xFF1F1F23;     // a panel standing on a panel
inline constexpr QRgb corpo = 0xFF292A2D;       // inactive button, stepper arrow, fader track
inline constexpr QRgb contorno = 0xFF343538;    // outlines, inactive tracks, light off, scroll bar thumb
inline constexpr QRgb poco = 0xFF0D0E11;        // knob ring, setups bar, text field fill
inline constexpr QRgb visor = 0xFF08090B;       // display face
inline constexpr QRgb bordaVisor = 0xFF0A0B0D;
inline constexpr QRgb texto = 0xFFE3E2E6;
inline constexpr QRgb textoSecundario = 0xFFE4BEBA;  // hints
inline constexpr QRgb textoRotulo = 0xFFAB8985;      // labels, inactive button text
inline constexpr QRgb textoDesativado = 0xFF5B403D;
inline constexpr QRgb ciano = 0xFF00E3FD;  // current, active
inline constexpr QRgb textoCiano = 0xFF00363D;
inline constexpr QRgb cianoClaro = 0xFFBDF4FF;
inline constexpr QRgb ambar = 0xFFFFBA38;  // MIDI learn, values
inline constexpr QRgb textoAmbar = 0xFF432C00;
inline constexpr QRgb ambarClaro = 0xFFFFDEAC;
inline constexpr QRgb vermelho = 0xFFD32F2F;  // piano, edited, destructive
inline constexpr QRgb textoVermelho = 0xFFFFF2F0;
inline constexpr QRgb vermelhoClaro = 0xFFFFB3AC;
inline constexpr QRgb vermelhoErro = 0xFFFF3B30;  // error text and state
inline constexpr QRgb fundoAvisoErro = 0xFF93000A;
inline constexpr QRgb textoAvisoErro = 0xFFFFDAD6;
inline constexpr QRgb verde = 0xFF39FF14;  // ready, MIDI output

// ---- Engines, always in this order: indexed by nucleo::Camada ----
struct Motor {
    const char *palavra;  // prefix of the engine's parameter keys
    const char *tag;
    QRgb cor;
    QRgb textoSobre;  // text drawn on the colour
};
inline constexpr std::array<Motor, 4> motores{{
    {"piano", "PNO", vermelho, textoVermelho},
    {"organ", "B3", ambar, textoAmbar},
    {"synth", "SYN", ciano, textoAmbar},
    {"sample", "SMP", ambarClaro, textoAmbar},
}};

// ---- Text styles: a font plus its colour and line height ----
struct Estilo {
    QFont fonte;
    QColor cor;
    double alturaLinha;  // logical pixels
};

struct OpcoesTexto {
    QRgb cor = texto;
    std::optional<double> espaco = std::nullopt;  // letter spacing × size; none: the style's own
    std::optional<int> peso = std::nullopt;       // none: the style's own
};

// The monospaced face of numbers, labels and most text. Digits keep one width.
Estilo mono(double tamanho, OpcoesTexto opcoes = {});
// The proportional face of headings.
Estilo sans(double tamanho, OpcoesTexto opcoes = {});
// Captions above controls.
Estilo rot(QRgb cor = textoRotulo);

// The fonts alone, for painters that set their own colour.
QFont fonteMono(double tamanho, int peso = 500, double espaco = 0.06);
QFont fonteSans(double tamanho, int peso = 600, double espaco = 0.02);

// The advance of texto in fonte (QFontMetrics::horizontalAdvance), shaped
// once per text and font: layouts ask for the same labels' sizes again and
// again. UI thread only.
int larguraTexto(const QFont &fonte, const QString &texto);
// The same unrounded (QFontMetricsF::horizontalAdvance).
double larguraTextoExata(const QFont &fonte, const QString &texto);
// The whole width one line of text takes in a style: the unrounded advance rounded up.
int larguraLinha(const QString &texto, const Estilo &estilo);

// texto as one line of at most largura in fonte: whole when it fits, else cut
// with an ellipsis (QFontMetrics::elidedText); cut once per text, font and
// width, not at every paint. UI thread only.
QString linhaQueCabe(const QFont &fonte, const QString &texto, int largura);
// Where a line of text of the size given starts in area, as QPainter::drawText places it.
QPointF origemDaLinha(const QRectF &area, Qt::Alignment alinhamento, QSizeF tamanho);
// One line of text in area with the painter's font and pen, placed as
// drawText places it; shaped once per text and font, not at every paint.
void desenharLinha(QPainter &p, const QRectF &area, Qt::Alignment alinhamento, const QString &texto);
// texto in area with the painter's font and pen, exactly as
// QPainter::drawText(area, flags, texto) draws it (wrapped, aligned, clipped
// alike), laid out once per text, font, area size and flags and not again at
// every paint. Flags beyond alignment, single line, word wrap, no clip and
// left to right are left to drawText. UI thread only.
void desenharTexto(QPainter &p, const QRectF &area, int flags, const QString &texto);

// One shadow of a glow.
struct Sombra {
    QColor cor;
    double raio;  // blur radius in the usual sense: sigma = raio × 0.57735 + 0.5
    QPointF deslocamento;
    double espalhamento;
    double sigma() const { return raio > 0 ? raio * 0.57735 + 0.5 : 0; }
};

// The glow of lit and active things: the colour at alfa, blur radius 8.
std::vector<Sombra> brilho(QRgb cor, double alfa = 0.5);

// The colour t of the way from de to para (0..1), every channel with alpha.
QColor misturar(QRgb de, QRgb para, double t);

// ---- Application theme ----
struct Tema {
    QColor fundo;
    QColor primaria, textoPrimaria;
    QColor secundaria, textoSecundaria;
    QColor erro, textoErro;
    QColor superficie, textoSuperficie;
    QColor cursor, selecao;
    QString familia;
    int espessuraRolagem;
    QColor polegarRolagem;
    QColor fundoDialogo;
    int raioDialogo;
    int esperaDicaMs;  // the pointer's rest before a tooltip shows

    QPalette paleta() const;
};

// The same theme every time; building it changes nothing.
Tema temaApp();

// Registers the shipped fonts (once) and makes the theme the look of every
// window of the running application.
void instalar(const Tema &tema);

}  // namespace tema

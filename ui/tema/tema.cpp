#include "ui/tema/tema.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QStaticText>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ui/tema/estilo.h"
#include "ui/tema/fontes.h"

namespace tema {
namespace {

// The primary screen's, read once at start-up.
double dpiLogico() {
    static const double dpi = [] {
        const QScreen *tela = QGuiApplication::primaryScreen();
        const double d = tela ? tela->logicalDotsPerInchY() : 96.0;
        return std::isfinite(d) && d > 0 ? d : 96.0;
    }();
    return dpi;
}

// Sizes in logical pixels at Qt's reference 96 dpi, times the desktop's text size within its range.
double escalaDoApp() { return escalaTexto(dpiLogico()); }

QFont fonte(const QStringList &familias, double tamanho, int peso, double espaco) {
    QFont f;
    f.setFamilies(familias);
    f.setPointSizeF(tamanho * escalaDoApp() * 72.0 / dpiLogico());
    f.setWeight(QFont::Weight(peso));
    f.setLetterSpacing(QFont::AbsoluteSpacing, espaco * tamanho);
    f.setKerning(true);
    return f;
}

}  // namespace

double escalaTexto(double dpiLogico) { return std::clamp(dpiLogico / 96.0, 0.9, 1.15); }

QFont fonteMono(double tamanho, int peso, double espaco) {
    return fonte({QString::fromLatin1(familiaMono), QStringLiteral("JetBrainsMono")}, tamanho, peso, espaco);
}

QFont fonteSans(double tamanho, int peso, double espaco) {
    return fonte({QString::fromLatin1(familiaSans)}, tamanho, peso, espaco);
}

namespace {

// A text's measure in a font, kept: bounded, as names typed by the user come and go.
template <class K, class T, class Medir>
T guardada(QHash<QFont, QHash<K, T>> &medidas, const QFont &fonte, const K &chave, Medir medir) {
    constexpr qsizetype limite = 4096;
    QHash<K, T> &daFonte = medidas[fonte];
    if (const auto it = daFonte.constFind(chave); it != daFonte.constEnd()) return *it;
    if (daFonte.size() >= limite) daFonte.clear();
    return daFonte.insert(chave, medir()).value();
}

}  // namespace

int larguraTexto(const QFont &fonte, const QString &texto) {
    static QHash<QFont, QHash<QString, int>> medidas;
    return guardada(medidas, fonte, texto, [&] { return QFontMetrics(fonte).horizontalAdvance(texto); });
}

double larguraTextoExata(const QFont &fonte, const QString &texto) {
    static QHash<QFont, QHash<QString, double>> medidas;
    return guardada(medidas, fonte, texto, [&] { return QFontMetricsF(fonte).horizontalAdvance(texto); });
}

int larguraLinha(const QString &texto, const Estilo &estilo) {
    return int(std::ceil(larguraTextoExata(estilo.fonte, texto)));
}

QString linhaQueCabe(const QFont &fonte, const QString &texto, int largura) {
    if (larguraTexto(fonte, texto) < largura) return texto;  // the width is rounded: strictly less surely fits
    static QHash<QFont, QHash<std::pair<QString, int>, QString>> cortadas;
    return guardada(cortadas, fonte, std::pair(texto, largura),
                    [&] { return QFontMetrics(fonte).elidedText(texto, Qt::ElideRight, largura); });
}

QPointF origemDaLinha(const QRectF &area, Qt::Alignment alinhamento, QSizeF tamanho) {
    const double x = alinhamento & Qt::AlignRight     ? area.right() - tamanho.width()
                     : alinhamento & Qt::AlignHCenter ? area.left() + (area.width() - tamanho.width()) / 2
                                                      : area.left();
    const double y = alinhamento & Qt::AlignBottom    ? area.bottom() - tamanho.height()
                     : alinhamento & Qt::AlignVCenter ? area.top() + (area.height() - tamanho.height()) / 2
                                                      : area.top();
    return {x, y};
}

void desenharLinha(QPainter &p, const QRectF &area, Qt::Alignment alinhamento, const QString &texto) {
    static QHash<QFont, QHash<QString, QStaticText>> linhas;
    const QFont &fonte = p.font();
    const QStaticText linha = guardada(linhas, fonte, texto, [&] {
        QString umaLinha = texto;
        for (QChar &c : umaLinha)
            if (c.isSpace()) c = QLatin1Char(' ');  // one line, as typed
        QStaticText s(umaLinha);
        s.setTextFormat(Qt::PlainText);
        s.prepare(QTransform(), fonte);
        return s;
    });
    // Unrounded, as drawText places it.
    const QSizeF tamanho(larguraTextoExata(fonte, texto), QFontMetricsF(fonte).height());
    p.drawStaticText(origemDaLinha(area, alinhamento, tamanho), linha);
}

namespace {

struct Arrumacao {
    QString texto;
    int flags;
    double largura, altura;
    bool operator==(const Arrumacao &) const = default;
};

size_t qHash(const Arrumacao &a, size_t semente = 0) {
    return qHashMulti(semente, a.texto, a.flags, a.largura, a.altura);
}

// A text's lines as drawText lays them out, stacked from the top, and the box they take.
struct Arrumado {
    std::shared_ptr<const QTextLayout> linhas;
    QSizeF tamanho;
};

constexpr int flagsArrumadas = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignAbsolute |
                               Qt::AlignVertical_Mask | Qt::TextSingleLine | Qt::TextWordWrap | Qt::TextDontClip |
                               Qt::TextForceLeftToRight;

bool daEsquerda(const QPainter &p, int flags, const QString &texto) {
    if (flags & Qt::TextForceLeftToRight) return true;
    const Qt::LayoutDirection d = p.layoutDirection();
    return d == Qt::LeftToRight || (d == Qt::LayoutDirectionAuto && !texto.isRightToLeft());
}

bool arrumavel(const QPainter &p, int flags, const QString &texto) {
    const QFont &f = p.font();
    return !(flags & ~flagsArrumadas) && daEsquerda(p, flags, texto) && !f.underline() && !f.overline() &&
           !f.strikeOut() && !texto.contains(QChar(0x9c));
}

Arrumado arrumar(const QFont &fonte, QString texto, int flags, QSizeF area) {
    const bool umaLinha = flags & Qt::TextSingleLine;
    for (QChar &c : texto) {
        if (c == u'\r' || c == u'\t' || (umaLinha && c == u'\n'))
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    auto layout = std::make_shared<QTextLayout>(texto, fonte);
    QTextOption opcao;
    opcao.setTextDirection(Qt::LeftToRight);
    opcao.setAlignment(Qt::AlignLeft);  // each line is placed when drawn
    layout->setTextOption(opcao);
    layout->setCacheEnabled(true);
    const QFontMetricsF m(fonte);
    const double largura = flags & Qt::TextWordWrap ? std::max(0.0, area.width()) : double(0x01000000);
    double altura = -m.leading(), maisLarga = 0;
    layout->beginLayout();
    for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
        l.setLineWidth(largura);
        altura = std::ceil(altura + m.leading());  // each line on a whole pixel
        l.setPosition({0, altura});
        altura += l.ascent() + l.descent();  // unrounded, unlike height()
        maisLarga = std::max(maisLarga, l.naturalTextWidth());
        if (!(flags & Qt::TextDontClip) && altura >= area.height()) break;  // the rest would be cut away
    }
    layout->endLayout();
    return {std::move(layout), {maisLarga, altura}};
}

}  // namespace

void desenharTexto(QPainter &p, const QRectF &area, int flags, const QString &texto) {
    if (texto.isEmpty() || p.pen().style() == Qt::NoPen) return;
    if (!arrumavel(p, flags, texto)) {
        p.drawText(area, flags, texto);
        return;
    }
    static QHash<QFont, QHash<Arrumacao, Arrumado>> arrumados;
    const QFont &fonte = p.font();
    const Arrumado a = guardada(arrumados, fonte, Arrumacao{texto, flags, area.width(), area.height()},
                                [&] { return arrumar(fonte, texto, flags, area.size()); });
    double y = 0, x = 0;
    if (flags & Qt::AlignBottom)
        y = area.height() - a.tamanho.height();
    else if (flags & Qt::AlignVCenter)
        y = (area.height() - a.tamanho.height()) / 2;
    if (flags & Qt::AlignRight)
        x = area.width() - a.tamanho.width();
    else if (flags & Qt::AlignHCenter)
        x = (area.width() - a.tamanho.width()) / 2;
    const bool recorta =
        !(flags & Qt::TextDontClip) && !area.contains(QRectF(area.topLeft() + QPointF(x, y), a.tamanho));
    if (recorta) {
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < a.linhas->lineCount(); ++i) {
        const QTextLine l = a.linhas->lineAt(i);
        const double avanco = l.horizontalAdvance();
        const double dx = flags & Qt::AlignRight     ? area.width() - avanco
                          : flags & Qt::AlignHCenter ? (area.width() - avanco) / 2
                                                     : 0;
        l.draw(&p, area.topLeft() + QPointF(dx, y));
    }
    if (recorta) p.restore();
}

Estilo mono(double tamanho, OpcoesTexto o) {
    return {fonteMono(tamanho, o.peso.value_or(500), o.espaco.value_or(0.06)), QColor::fromRgba(o.cor),
            1.25 * tamanho * escalaDoApp()};
}

Estilo sans(double tamanho, OpcoesTexto o) {
    return {fonteSans(tamanho, o.peso.value_or(600), o.espaco.value_or(0.02)), QColor::fromRgba(o.cor),
            1.3 * tamanho * escalaDoApp()};
}

Estilo rot(QRgb cor) { return mono(9.5, {.cor = cor, .espaco = 0.08, .peso = 500}); }

std::vector<Sombra> brilho(QRgb cor, double alfa) {
    QColor c = QColor::fromRgba(cor);
    c.setAlphaF(float(alfa));
    return {Sombra{c, 8, {0, 0}, 0}};
}

QColor misturar(QRgb de, QRgb para, double t) {
    const auto canal = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(canal(qRed(de), qRed(para)), canal(qGreen(de), qGreen(para)), canal(qBlue(de), qBlue(para)),
                  canal(qAlpha(de), qAlpha(para)));
}

Tema temaApp() {
    return Tema{
        .fundo = QColor::fromRgba(fundo),
        .primaria = QColor::fromRgba(ciano),
        .textoPrimaria = Qt::black,
        .secundaria = QColor::fromRgba(ambar),
        .textoSecundaria = Qt::black,
        .erro = QColor::fromRgba(vermelhoErro),
        .textoErro = Qt::black,
        .superficie = QColor::fromRgba(superficie),
        .textoSuperficie = Qt::white,
        .cursor = QColor::fromRgba(ciano),
        .selecao = QColor::fromRgba(0x5500E3FD),
        .familia = QString::fromLatin1(familiaSans),
        .espessuraRolagem = 5,
        .polegarRolagem = QColor::fromRgba(contorno),
        .fundoDialogo = QColor::fromRgba(superficie),
        .raioDialogo = 4,
        .esperaDicaMs = 1000,
    };
}

QPalette Tema::paleta() const {
    QPalette p;
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, textoSuperficie);
    p.setColor(QPalette::Base, QColor::fromRgba(poco));
    p.setColor(QPalette::AlternateBase, superficie);
    p.setColor(QPalette::Text, textoSuperficie);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(textoRotulo));
    p.setColor(QPalette::Button, superficie);
    p.setColor(QPalette::ButtonText, textoSuperficie);
    p.setColor(QPalette::Highlight, selecao);
    p.setColor(QPalette::HighlightedText, textoSuperficie);
    p.setColor(QPalette::Link, primaria);
    p.setColor(QPalette::LinkVisited, primaria);
    p.setColor(QPalette::ToolTipBase, superficie);
    p.setColor(QPalette::ToolTipText, textoSuperficie);
    return p;
}

void instalar(const Tema &tema) {
    registrarFontes();
    // Fusion draws from the palette alone, whatever the desktop's theme.
    QApplication::setStyle(new EstiloApp(tema));
    QApplication::setPalette(tema.paleta());
    QFont f = QApplication::font();
    f.setFamilies({tema.familia});
    QApplication::setFont(f);
}

}  // namespace tema

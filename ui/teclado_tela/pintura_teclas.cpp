#include "ui/teclado_tela/pintura_teclas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <map>

#include "nucleo/util.h"
#include "ui/tema/brilho.h"
#include "ui/tema/tema.h"

namespace {

using G = GeometriaTeclado;

constexpr QRgb brancaTopo = 0xFFF6F5F8, brancaBase = 0xFFCDCCD2, labio = 0xFFA8A7AD;
constexpr QRgb pretaTopo = 0xFF3B3B40, pretaBase = 0xFF0F0F12;
constexpr QRgb corRotulo = 0xFF85848B;
constexpr double afundamento = 2.5;  // how far a lit key sinks
constexpr double raioBranca = 3, raioPreta = 2.5;
constexpr double alturaLabio = 5;
constexpr double larguraRotulo = 18;  // narrower keys carry no octave label
// The glow above a key: a halo 1.5 key widths wide from y = 2 to 18, blurred
// by sigma 7, and a ring around (centre, 10) that grows to 1.5 key widths.
constexpr double sigmaHalo = 7, topoHalo = 2, baseHalo = 18, raioHalo = 8;
constexpr double alturaAnel = 24, raioAnelMaximo = 1.5;

QColor mistura(QRgb a, QRgb b, double t) {
    const auto canal = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(canal(qRed(a), qRed(b)), canal(qGreen(a), qGreen(b)), canal(qBlue(a), qBlue(b)),
                  canal(qAlpha(a), qAlpha(b)));
}

// A key's shape: square at the top, rounded at the bottom.
QPainterPath formaTecla(const QRectF &r, double raio) {
    raio = std::min({raio, r.height(), r.width() / 2});
    QPainterPath c;
    c.moveTo(r.topLeft());
    c.lineTo(r.topRight());
    c.lineTo(r.right(), r.bottom() - raio);
    c.quadTo(r.bottomRight(), QPointF(r.right() - raio, r.bottom()));
    c.lineTo(r.left() + raio, r.bottom());
    c.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - raio));
    c.closeSubpath();
    return c;
}

QBrush gradienteVertical(const QRectF &r, const QColor &topo, const QColor &base) {
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, topo);
    g.setColorAt(1, base);
    return g;
}

void pintarBranca(QPainter &p, const G &g, int i, float u, float f, QRgb z) {
    const int nota = teclado::brancas[i];
    const QRectF caixa = g.retBranca(i);
    const QRectF r(caixa.left() + 0.6, caixa.top() + afundamento * u, caixa.width() - 1.2,
                   caixa.height() - afundamento * u);
    const QPainterPath forma = formaTecla(r, raioBranca);
    p.fillPath(forma, gradienteVertical(r, mistura(brancaTopo, z, 0.3 * u), mistura(brancaBase, z, 0.92 * u)));
    const double d = alturaLabio * (1 - u);
    if (d > 0.3) p.fillPath(formaTecla(QRectF(r.left(), r.bottom() - d, r.width(), d), raioBranca), QColor(labio));
    if (f > 0) {
        p.setOpacity(0.55 * f);
        p.fillPath(forma, Qt::white);
        p.setOpacity(1);
    }
    if (nota % 12 == 0 && g.tecla() >= larguraRotulo) {
        const QStaticText &t = rotuloOitava(nota);
        const QSizeF tam = t.size();
        p.drawStaticText(QPointF(caixa.center().x() - tam.width() / 2, g.altura() - d - tam.height() - 3), t);
    }
}

void pintarPreta(QPainter &p, QRectF r, float a, float b, QRgb z) {
    r.setBottom(r.bottom() - afundamento * a);
    const QPainterPath forma = formaTecla(r, raioPreta);
    p.fillPath(forma.translated(1.2, 1.5), QColor::fromRgba(0x55000000));
    p.fillPath(forma, gradienteVertical(r, mistura(pretaTopo, z, 0.55 * a), mistura(pretaBase, z, 0.85 * a)));
    if (a < 0.95)
        p.fillRect(QRectF(r.left() + 2, r.bottom() - 5, r.width() - 4, 2),
                   QColor(255, 255, 255, int(std::lround(255 * 0.16 * (1 - a)))));
    if (b > 0) {
        p.setOpacity(0.45 * b);
        p.fillPath(forma, Qt::white);
        p.setOpacity(1);
    }
}

// The key whose light a note shows, when it is painted: white keys within the
// visible ones, black keys from the one left of the first.
std::optional<QRectF> retDaNota(const G &g, int nota) {
    const auto [primeira, ultima] = g.brancasVisiveis();
    if (!teclado::ehPreta(nota)) {
        const int i = teclado::indiceBranca(nota);
        if (i < primeira || i > ultima) return std::nullopt;
        return g.retBranca(i);
    }
    const int i = teclado::indiceBranca(nota - 1);
    if (i < primeira - 1 || i > ultima) return std::nullopt;
    return g.retPreta(nota);
}

tema::Forma formaHalo(double kw) {
    return {.tipo = tema::Forma::Tipo::retangulo, .tamanho = {1.5 * kw, baseHalo - topoHalo}, .raio = raioHalo};
}

void pintarBrilho(QPainter &p, const QRectF &r, float luz, float flash, QRgb z) {
    const double g = std::max(luz, flash);
    const double c = r.center().x(), kw = r.width();
    // The blurred halo comes from the glow cache at full strength, faded by opacity.
    p.setOpacity(0.55 * g);
    const tema::Forma halo = formaHalo(kw);
    tema::pintarDesfocado(p, QPointF(c - halo.tamanho.width() / 2, topoHalo), halo, QColor::fromRgba(z), sigmaHalo);
    p.setOpacity(1);
    QColor transparente = QColor::fromRgba(z), forte = QColor::fromRgba(z);
    transparente.setAlpha(0);
    forte.setAlphaF(float(0.95 * g));
    const QRectF feixe(r.left() + 1, 0, kw - 2, G::faixaLuz);
    p.fillRect(feixe, gradienteVertical(feixe, transparente, forte));
}

void pintarAnel(QPainter &p, const QRectF &r, float flash, QRgb z) {
    const double kw = r.width();
    QColor cor = mistura(0xFFFFFFFF, z, 1 - flash);
    cor.setAlphaF(float(0.85 * flash));
    p.setPen(QPen(cor, 2));
    p.setBrush(Qt::NoBrush);
    const double raio = kw * (0.4 + (raioAnelMaximo - 0.4) * (1 - flash));
    p.drawEllipse(QPointF(r.center().x(), G::faixaLuz), raio, raio);
}

}  // namespace

const QStaticText &rotuloOitava(int nota) {
    static std::map<int, QStaticText> rotulos;
    auto it = rotulos.find(nota);
    if (it == rotulos.end()) {
        QStaticText t(QString::fromStdString(nucleo::util::nomeNota(nota)));
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), tema::fonteMono(8.5, 700));
        it = rotulos.emplace(nota, std::move(t)).first;
    }
    return it->second;
}

void pintarTeclas(QPainter &p, const CenaTeclas &cena, const QRectF &area) {
    const G &g = cena.geometria;
    const Luzes &l = cena.luzes;
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor::fromRgba(tema::poco));

    // Only the keys that reach into area.
    auto [primeira, ultima] = g.brancasVisiveis();
    primeira = std::max(primeira, int(std::floor(g.inicio() + area.left() / g.tecla())) - 1);
    ultima = std::min(ultima, int(std::floor(g.inicio() + area.right() / g.tecla())) + 1);

    p.setFont(tema::fonteMono(8.5, 700));
    p.setPen(QColor::fromRgba(corRotulo));
    for (int i = std::max(primeira, 0); i <= ultima; ++i) {
        const int n = teclado::brancas[i];
        pintarBranca(p, g, i, l.luz[n], l.flash[n], cena.cores[n]);
    }

    QLinearGradient sombra(0, G::faixaLuz, 0, G::faixaLuz + 5);
    sombra.setColorAt(0, QColor::fromRgba(0x66000000));
    sombra.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(area.left(), G::faixaLuz, area.width(), 5), sombra);

    for (int i = std::max(primeira - 1, 0); i <= ultima; ++i) {
        const int n = teclado::brancas[i] + 1;
        if (n > teclado::notaMaxima || !teclado::ehPreta(n)) continue;
        pintarPreta(p, g.retPreta(n), l.luz[n], l.flash[n], cena.cores[n]);
    }

    p.fillRect(QRectF(area.left(), 0, area.width(), G::faixaLuz), QColor::fromRgba(tema::poco));
    QColor faixa = QColor::fromRgba(tema::vermelho);
    faixa.setAlphaF(0.75f);
    p.fillRect(QRectF(area.left(), G::faixaLuz - 2, area.width(), 2), faixa);

    // Glows reach past their key: every lit note whose key is painted, where it meets area.
    const auto aceso = [&](int n) { return l.luz[n] > 0.001f || l.flash[n] > 0.001f; };
    for (int n = teclado::notaMinima; n <= teclado::notaMaxima; ++n) {
        if (!aceso(n)) continue;
        if (const auto r = retDaNota(g, n); r && regiaoDaLuz(g, n).boundingRect().intersects(area.toAlignedRect()))
            pintarBrilho(p, *r, l.luz[n], l.flash[n], cena.cores[n]);
    }
    p.setClipRect(QRectF(area.left(), 0, area.width(), alturaAnel), Qt::IntersectClip);
    for (int n = teclado::notaMinima; n <= teclado::notaMaxima; ++n) {
        if (!(aceso(n) && l.flash[n] > 0)) continue;
        if (const auto r = retDaNota(g, n)) pintarAnel(p, *r, l.flash[n], cena.cores[n]);
    }
    p.restore();
}

QRegion regiaoDaLuz(const G &g, int nota) {
    const QRectF tecla =
        teclado::ehPreta(nota) ? g.retPreta(nota).adjusted(0, 0, 1.2, 1.5) : g.retBranca(teclado::indiceBranca(nota));
    const double c = tecla.center().x(), kw = tecla.width();
    const double alcance = std::max(0.75 * kw + tema::margemDesfoque(sigmaHalo), raioAnelMaximo * kw + 1);
    const QRectF brilho(c - alcance, 0, 2 * alcance, baseHalo + tema::margemDesfoque(sigmaHalo));
    return QRegion(tecla.toAlignedRect().adjusted(-1, -1, 1, 1)) + brilho.toAlignedRect().adjusted(-1, 0, 1, 0);
}

void pintarMapa(QPainter &p, QSizeF tamanho, double inicio, double visiveis, const Presas &presas,
                const CoresNotas &cores) {
    const double w = tamanho.width(), h = tamanho.height(), kw = w / teclado::totalBrancas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
    for (int i = 0; i < teclado::totalBrancas; ++i) {
        const int n = teclado::brancas[i];
        p.fillRect(QRectF(i * kw + 0.3, 2, std::max(0.5, kw - 0.6), h - 4),
                   QColor::fromRgba(presas[n] ? cores[n] : 0xFF8E8D93));
    }
    for (int i = 0; i < teclado::totalBrancas; ++i) {
        const int n = teclado::brancas[i] + 1;
        if (n > teclado::notaMaxima || !teclado::ehPreta(n)) continue;
        p.fillRect(QRectF((i + 1) * kw - 0.3 * kw, 2, 0.6 * kw, 0.6 * (h - 4)),
                   QColor::fromRgba(presas[n] ? cores[n] : tema::superficie));
    }
    const QRectF janela(inicio * kw, 0.5, std::min(visiveis, double(teclado::totalBrancas)) * kw, h - 1);
    QColor preenchimento = QColor::fromRgba(tema::ciano);
    preenchimento.setAlphaF(0.18f);
    p.setBrush(preenchimento);
    p.setPen(QPen(QColor::fromRgba(tema::ciano), 1.5));
    p.drawRect(janela);
    p.restore();
}

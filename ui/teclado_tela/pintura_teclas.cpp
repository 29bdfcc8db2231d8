#include "ui/teclado_tela/pintura_teclas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/base/util.h"
#include "ui/tema/brilho.h"
#include "ui/tema/tema.h"

namespace teclado_tela {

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

QBrush gradienteVertical(const QRectF &r, const QColor &topo, const QColor &base) {
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, topo);
    g.setColorAt(1, base);
    return g;
}

// ---- Looks made once ----
// Each look of a key, a ring or a halo is made once into a small image: a
// repaint is then a row of blits, which keeps a frame with every key lit well
// under a millisecond. Light and flash count in 1/255 steps, positions in
// quarter pixels.

struct Chave {
    enum class Tipo : std::uint8_t { branca, preta, anel, halo } tipo;
    std::uint8_t luz, flash, fase;
    QRgb cor;
    std::int32_t largura, altura;  // in 1/64 px
    bool operator==(const Chave &) const = default;
};

struct HashChave {
    std::size_t operator()(const Chave &k) const {
        std::uint64_t h = std::uint64_t(k.tipo) | std::uint64_t(k.luz) << 8 | std::uint64_t(k.flash) << 16 |
                          std::uint64_t(k.fase) << 24 | std::uint64_t(k.cor) << 32;
        h ^= (std::uint64_t(std::uint32_t(k.largura)) << 1 | std::uint64_t(std::uint32_t(k.altura)) << 33) *
             0x9E3779B97F4A7C15ull;
        return std::hash<std::uint64_t>()(h);
    }
};

std::uint8_t nivel(float x) { return std::uint8_t(std::lround(std::clamp(x, 0.0f, 1.0f) * 255)); }
std::int32_t emFracoes(double px) { return std::int32_t(std::lround(px * 64)); }

// Where an image whose content starts at x goes: a whole pixel and the quarter past it.
std::pair<int, std::uint8_t> posicao(double x) {
    const double quartos = std::round(x * 4);
    const double inteiro = std::floor(quartos / 4);
    return {int(inteiro), std::uint8_t(quartos - 4 * inteiro)};
}

// The looks made so far, in two generations of at most a budget each: past
// it the older one is dropped and the newer one takes its place, so the frame
// after a drop finds the looks of the frame before instead of making all of
// them again (a frame that made every visible look took 4-8 ms).
const QImage &guardada(const Chave &k, const std::function<QImage()> &fazer) {
    using Imagens = std::unordered_map<Chave, QImage, HashChave>;
    static Imagens novas, velhas;
    static qsizetype bytes = 0;
    constexpr qsizetype orcamento = 8 << 20;
    if (const auto it = novas.find(k); it != novas.end()) return it->second;
    QImage imagem;
    if (const auto it = velhas.find(k); it != velhas.end()) {
        imagem = std::move(it->second);
        velhas.erase(it);
    } else {
        imagem = fazer();
    }
    if (bytes > orcamento) {
        velhas = std::exchange(novas, {});
        bytes = 0;
    }
    bytes += imagem.sizeInBytes();
    return novas.insert_or_assign(k, std::move(imagem)).first->second;
}

// Qt's raster engine hands a blit of 96 rows or more under a clip that is not
// one rectangle (a repaint of a few keys' lights is not) to its thread pool and
// waits for it: tens of microseconds a key on an idle machine, milliseconds a
// frame on a busy one. In bands of fewer rows the blit stays on this thread.
constexpr int linhasPorBanda = 64;

void desenhar(QPainter &p, QPoint onde, const QImage &imagem) {
    for (int y = 0; y < imagem.height(); y += linhasPorBanda)
        p.drawImage(onde + QPoint(0, y), imagem,
                    QRect(0, y, imagem.width(), std::min(linhasPorBanda, imagem.height() - y)));
}

// ---- Keys in pixels ----
// A key's look is made pixel by pixel: square top, bottom corners rounded,
// each edge antialiased by the share of every pixel it covers. Qt's painter
// would hand a fill this tall to its thread pool, which costs more than the fill.

struct Rgba {
    double r, g, b, a;  // straight alpha, 0..1
};

Rgba rgba(QRgb c) { return {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0, qAlpha(c) / 255.0}; }
Rgba rgba(const QColor &c) { return rgba(c.rgba()); }
Rgba entre(const Rgba &a, const Rgba &b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
const Rgba branco{1, 1, 1, 1};

// The colour at cobertura over what lies under it (sombra: black at that share), premultiplied.
QRgb pixel(const Rgba &c, double cobertura, double sombra = 0) {
    const double a = c.a * cobertura;
    const double total = a + sombra * (1 - a);
    const auto canal = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return qRgba(canal(c.r * a), canal(c.g * a), canal(c.b * a), canal(total));
}

// The share of each pixel of a row that a key shape covers.
class Cobertura {
public:
    Cobertura(const QRectF &r, double raio, int largura)
        : r_(r), raio_(std::min({raio, r.height(), r.width() / 2})), colunas_(std::size_t(largura)) {
        for (int x = 0; x < largura; ++x)
            colunas_[x] = std::clamp(std::min(x + 1.0, r.right()) - std::max(double(x), r.left()), 0.0, 1.0);
    }

    double em(int x, int y) const {
        const double c =
            colunas_[x] * std::clamp(std::min(y + 1.0, r_.bottom()) - std::max(double(y), r_.top()), 0.0, 1.0);
        const double px = x + 0.5, py = y + 0.5, cantoY = r_.bottom() - raio_;
        if (c <= 0 || raio_ <= 0 || py <= cantoY) return c;
        const double cantoX = std::clamp(px, r_.left() + raio_, r_.right() - raio_);
        if (cantoX == px) return c;
        return std::min(c, std::clamp(raio_ + 0.5 - std::hypot(px - cantoX, py - cantoY), 0.0, 1.0));
    }

private:
    QRectF r_;
    double raio_;
    std::vector<double> colunas_;
};

// Where row y falls between the top and the bottom of r: a vertical gradient's share.
double naAltura(const QRectF &r, int y) { return std::clamp((y + 0.5 - r.top()) / r.height(), 0.0, 1.0); }

// A white key at light u and flash f, its box's left edge at fase, its top at the light strip.
QImage brancaEmPixels(QSize tamanho, double fase, double k, double altura, double u, double f, QRgb z) {
    const QRectF r(fase + 0.6, afundamento * u, k - 1.2, altura - afundamento * u);
    const Cobertura forma(r, raioBranca, tamanho.width());
    const double d = alturaLabio * (1 - u);
    const Rgba topo = rgba(tema::misturar(brancaTopo, z, 0.3 * u)),
               base = rgba(tema::misturar(brancaBase, z, 0.92 * u));
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tamanho.height(); ++y) {
        Rgba c = entre(topo, base, naAltura(r, y));
        if (d > 0.3) c = entre(c, rgba(labio), std::clamp(y + 1 - (r.bottom() - d), 0.0, 1.0));  // the front lip
        c = entre(c, branco, 0.55 * f);
        QRgb *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
        for (int x = 0; x < tamanho.width(); ++x) linha[x] = pixel(c, forma.em(x, y));
    }
    return imagem;
}

// A black key at light a and flash f with its shadow, its left edge at fase.
QImage pretaEmPixels(QSize tamanho, double fase, double b, double altura, double a, double f, QRgb z) {
    const QRectF r(fase, 0, b, altura - afundamento * a);
    const int w = tamanho.width();
    const Cobertura forma(r, raioPreta, w), sombra(r.translated(1.2, 1.5), raioPreta, w);
    const Cobertura brilho(QRectF(r.left() + 2, r.bottom() - 5, r.width() - 4, 2), 0, w);
    const double realce = a < 0.95 ? 0.16 * (1 - a) : 0;
    const Rgba topo = rgba(tema::misturar(pretaTopo, z, 0.55 * a)), base = rgba(tema::misturar(pretaBase, z, 0.85 * a));
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tamanho.height(); ++y) {
        const Rgba corpo = entre(topo, base, naAltura(r, y));
        QRgb *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const Rgba c = entre(entre(corpo, branco, realce * brilho.em(x, y)), branco, 0.45 * f);
            linha[x] = pixel(c, forma.em(x, y), (0x55 / 255.0) * sombra.em(x, y));
        }
    }
    return imagem;
}

void pintarBranca(QPainter &p, const G &g, int i, float luz, float flash, QRgb z) {
    const QRectF caixa = g.retBranca(i);
    const auto [x, fase] = posicao(caixa.left());
    const Chave k{Chave::Tipo::branca,      nivel(luz), nivel(flash), fase, z, emFracoes(g.tecla()),
                  emFracoes(caixa.height())};
    const double u = k.luz / 255.0, f = k.flash / 255.0;
    const QSize tamanho(int(std::ceil(fase / 4.0 + caixa.width())) + 1, int(std::ceil(caixa.height())));
    desenhar(p, QPoint(x, int(G::faixaLuz)),
             guardada(k, [&] { return brancaEmPixels(tamanho, fase / 4.0, caixa.width(), caixa.height(), u, f, z); }));
    const int nota = teclado_tela::brancas[i];
    if (nota % 12 == 0 && g.tecla() >= larguraRotulo) {
        const QStaticText &t = rotuloOitava(nota);
        const QSizeF tam = t.size();
        const double d = alturaLabio * (1 - u);
        p.drawStaticText(QPointF(caixa.center().x() - tam.width() / 2, g.altura() - d - tam.height() - 3), t);
    }
}

void pintarPreta(QPainter &p, const QRectF &r, float luz, float flash, QRgb z) {
    const auto [x, fase] = posicao(r.left());
    const Chave k{Chave::Tipo::preta, nivel(luz), nivel(flash), fase, z, emFracoes(r.width()), emFracoes(r.height())};
    const QSize tamanho(int(std::ceil(fase / 4.0 + r.width() + 1.2)) + 1, int(std::ceil(r.height() + 1.5)) + 1);
    desenhar(p, QPoint(x, int(r.top())), guardada(k, [&] {
                 return pretaEmPixels(tamanho, fase / 4.0, r.width(), r.height(), k.luz / 255.0, k.flash / 255.0, z);
             }));
}

// The key whose light a note shows, when it is painted: white keys within the
// visible ones, black keys from the one left of the first.
std::optional<QRectF> retDaNota(const G &g, int nota) {
    const auto [primeira, ultima] = g.brancasVisiveis();
    if (!teclado_tela::ehPreta(nota)) {
        const int i = teclado_tela::indiceBranca(nota);
        if (i < primeira || i > ultima) return std::nullopt;
        return g.retBranca(i);
    }
    const int i = teclado_tela::indiceBranca(nota - 1);
    if (i < primeira - 1 || i > ultima) return std::nullopt;
    return g.retPreta(nota);
}

tema::Forma formaHalo(double kw) {
    return {.tipo = tema::Forma::Tipo::retangulo, .tamanho = {1.5 * kw, baseHalo - topoHalo}, .raio = raioHalo};
}

void pintarBrilho(QPainter &p, const QRectF &r, float luz, float flash, QRgb z) {
    const double g = std::max(luz, flash);
    const double c = r.center().x(), kw = r.width();
    // The glow helper blurs each halo once; here it is faded by opacity.
    const tema::Forma forma = formaHalo(kw);
    const QImage &halo = guardada({Chave::Tipo::halo, 0, 0, 0, z, emFracoes(kw), 0},
                                  [&] { return tema::desfocado(forma, QColor::fromRgba(z), sigmaHalo); });
    const int m = tema::margemDesfoque(sigmaHalo);
    p.setOpacity(0.55 * g);
    p.drawImage(QPointF(c - forma.tamanho.width() / 2 - m, topoHalo - m), halo);
    p.setOpacity(1);
    QColor transparente = QColor::fromRgba(z), forte = QColor::fromRgba(z);
    transparente.setAlpha(0);
    forte.setAlphaF(float(0.95 * g));
    const QRectF feixe(r.left() + 1, 0, kw - 2, G::faixaLuz);
    p.fillRect(feixe, gradienteVertical(feixe, transparente, forte));
}

// A circle outline 2 px wide, antialiased by each pixel centre's distance to it.
QImage anelEmPixels(QSize tamanho, QPointF centro, double raio, const Rgba &cor) {
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tamanho.height(); ++y) {
        QRgb *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
        for (int x = 0; x < tamanho.width(); ++x) {
            const double d = std::hypot(x + 0.5 - centro.x(), y + 0.5 - centro.y());
            linha[x] = pixel(cor, std::clamp(1.5 - std::abs(d - raio), 0.0, 1.0));
        }
    }
    return imagem;
}

// The ring around (centre, 10), clipped to the glow band; it widens as the flash fades.
void pintarAnel(QPainter &p, const QRectF &r, float flash, QRgb z) {
    const double kw = r.width(), maximo = raioAnelMaximo * kw + 2;
    const auto [x, fase] = posicao(r.center().x() - maximo);
    const Chave k{Chave::Tipo::anel, 0, nivel(flash), fase, z, emFracoes(kw), 0};
    const double f = k.flash / 255.0;
    const QSize tamanho(int(std::ceil(fase / 4.0 + 2 * maximo)) + 1, int(alturaAnel));
    p.drawImage(QPoint(x, 0), guardada(k, [&] {
                    Rgba cor = rgba(tema::misturar(0xFFFFFFFF, z, 1 - f));
                    cor.a = 0.85 * f;
                    const double raio = kw * (0.4 + (raioAnelMaximo - 0.4) * (1 - f));
                    return anelEmPixels(tamanho, QPointF(fase / 4.0 + maximo, G::faixaLuz), raio, cor);
                }));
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
        const int n = teclado_tela::brancas[i];
        pintarBranca(p, g, i, l.luz[n], l.flash[n], cena.cores[n]);
    }

    QLinearGradient sombra(0, G::faixaLuz, 0, G::faixaLuz + 5);
    sombra.setColorAt(0, QColor::fromRgba(0x66000000));
    sombra.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(area.left(), G::faixaLuz, area.width(), 5), sombra);

    for (int i = std::max(primeira - 1, 0); i <= ultima; ++i) {
        const int n = teclado_tela::brancas[i] + 1;
        if (n > teclado_tela::notaMaxima || !teclado_tela::ehPreta(n)) continue;
        pintarPreta(p, g.retPreta(n), l.luz[n], l.flash[n], cena.cores[n]);
    }

    p.fillRect(QRectF(area.left(), 0, area.width(), G::faixaLuz), QColor::fromRgba(tema::poco));
    QColor faixa = QColor::fromRgba(tema::vermelho);
    faixa.setAlphaF(0.75f);
    p.fillRect(QRectF(area.left(), G::faixaLuz - 2, area.width(), 2), faixa);

    // Glows reach past their key: every lit note whose key is painted, where it meets area.
    const auto aceso = [&](int n) { return l.luz[n] > 0.001f || l.flash[n] > 0.001f; };
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n) {
        if (!aceso(n)) continue;
        if (const auto r = retDaNota(g, n); r && regiaoDaLuz(g, n).boundingRect().intersects(area.toAlignedRect()))
            pintarBrilho(p, *r, l.luz[n], l.flash[n], cena.cores[n]);
    }
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n) {
        if (!(aceso(n) && l.flash[n] > 0)) continue;
        if (const auto r = retDaNota(g, n)) pintarAnel(p, *r, l.flash[n], cena.cores[n]);
    }
    p.restore();
}

QRegion regiaoDaLuz(const G &g, int nota) {
    const QRectF tecla = teclado_tela::ehPreta(nota) ? g.retPreta(nota).adjusted(0, 0, 1.2, 1.5)
                                                     : g.retBranca(teclado_tela::indiceBranca(nota));
    const double c = tecla.center().x(), kw = tecla.width();
    const double alcance = std::max(0.75 * kw + tema::margemDesfoque(sigmaHalo), raioAnelMaximo * kw + 1);
    const QRectF brilho(c - alcance, 0, 2 * alcance, baseHalo + tema::margemDesfoque(sigmaHalo));
    return QRegion(tecla.toAlignedRect().adjusted(-1, -1, 1, 1)) + brilho.toAlignedRect().adjusted(-1, 0, 1, 0);
}

void pintarMapa(QPainter &p, QSizeF tamanho, double inicio, double visiveis, const Presas &presas,
                const CoresNotas &cores) {
    const double w = tamanho.width(), h = tamanho.height(), kw = w / teclado_tela::totalBrancas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawRoundedRect(QRectF(0, 0, w, h), 2, 2);
    for (int i = 0; i < teclado_tela::totalBrancas; ++i) {
        const int n = teclado_tela::brancas[i];
        p.fillRect(QRectF(i * kw + 0.3, 2, std::max(0.5, kw - 0.6), h - 4),
                   QColor::fromRgba(presas[n] ? cores[n] : 0xFF8E8D93));
    }
    for (int i = 0; i < teclado_tela::totalBrancas; ++i) {
        const int n = teclado_tela::brancas[i] + 1;
        if (n > teclado_tela::notaMaxima || !teclado_tela::ehPreta(n)) continue;
        p.fillRect(QRectF((i + 1) * kw - 0.3 * kw, 2, 0.6 * kw, 0.6 * (h - 4)),
                   QColor::fromRgba(presas[n] ? cores[n] : tema::superficie));
    }
    const QRectF janela(inicio * kw, 0.5, std::min(visiveis, double(teclado_tela::totalBrancas)) * kw, h - 1);
    QColor preenchimento = QColor::fromRgba(tema::ciano);
    preenchimento.setAlphaF(0.18f);
    p.setBrush(preenchimento);
    p.setPen(QPen(QColor::fromRgba(tema::ciano), 1.5));
    p.drawRect(janela);
    p.restore();
}

}  // namespace teclado_tela

#include "ui/tema/brilho.h"

#include <QCache>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace tema {
namespace {

// Widths of three box passes whose sum of variances is sigma² (the usual
// box approximation of a Gaussian).
std::array<int, 3> caixas(double sigma) {
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int menor = int(std::floor(ideal));
    if (menor % 2 == 0) --menor;
    const int maior = menor + 2;
    const double m = std::round((12 * sigma * sigma - 3.0 * menor * menor - 12.0 * menor - 9) / (-4.0 * menor - 4));
    std::array<int, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = i < m ? menor : maior;
    return r;
}

// Scratch coverage kept from call to call, so what is drawn at every frame
// allocates nothing (the screens paint on one thread). Zeroed when asked.
float *rascunho(int qual, std::size_t n, bool zerar) {
    static thread_local std::array<std::vector<float>, 2> r;
    std::vector<float> &v = r[std::size_t(qual)];
    if (v.size() < n) v.resize(n);
    if (zerar) std::fill_n(v.begin(), n, 0.0f);
    return v.data();
}

// One box pass of half-width raio along b lines of n items from de to para,
// a line holding its items passoItem apart and the lines passoLinha apart.
// The b sums go side by side: each one is a chain of additions that waits on
// its previous step, and several chains keep the processor busy (and lines
// next to each other share one vector). Each line gets the same additions in
// the same order as it would alone, so the result is the same to the bit.
template <int b>
void passarLinhas(const float *de, float *para, int n, int passoItem, int passoLinha, int raio) {
    const float escala = 1.0f / float(2 * raio + 1);
    std::array<float, b> soma{};
    for (int k = 0; k <= std::min(raio, n - 1); ++k)
        for (int j = 0; j < b; ++j) soma[std::size_t(j)] += de[j * passoLinha + k * passoItem];
    for (int i = 0; i < n; ++i) {
        const int sai = i - raio, entra = i + raio + 1;
        for (int j = 0; j < b; ++j) para[j * passoLinha + i * passoItem] = soma[std::size_t(j)] * escala;
        if (sai >= 0)
            for (int j = 0; j < b; ++j) soma[std::size_t(j)] -= de[j * passoLinha + sai * passoItem];
        if (entra < n)
            for (int j = 0; j < b; ++j) soma[std::size_t(j)] += de[j * passoLinha + entra * passoItem];
    }
}

// One box pass along every line: eight at a time, then the rest one by one.
void passar(const float *de, float *para, int n, int linhas, int passoItem, int passoLinha, int raio) {
    constexpr int bloco = 8;
    int l = 0;
    for (; l + bloco <= linhas; l += bloco)
        passarLinhas<bloco>(de + l * passoLinha, para + l * passoLinha, n, passoItem, passoLinha, raio);
    for (; l < linhas; ++l) passarLinhas<1>(de + l * passoLinha, para + l * passoLinha, n, passoItem, passoLinha, raio);
}

void desfocarAlfa(float *alfa, int w, int h, double sigma) {
    if (sigma <= 0) return;
    float *tmp = rascunho(1, std::size_t(w) * std::size_t(h), false);
    for (int largura : caixas(sigma)) {
        const int raio = (largura - 1) / 2;
        passar(alfa, tmp, w, h, 1, w, raio);
        passar(tmp, alfa, h, w, w, 1, raio);
    }
}

QPainterPath caminho(const Forma &f, QPointF o) {
    QPainterPath c;
    const QRectF caixa(o, f.tamanho);
    switch (f.tipo) {
    case Forma::Tipo::retangulo: c.addRoundedRect(caixa, f.raio, f.raio); break;
    case Forma::Tipo::elipse: c.addEllipse(caixa); break;
    case Forma::Tipo::moldura: c.addRoundedRect(caixa, f.raio, f.raio); break;
    case Forma::Tipo::arco: {
        // Qt counts degrees counter-clockwise; ours run clockwise on screen.
        c.arcMoveTo(caixa, -f.inicio * 180 / std::numbers::pi);
        c.arcTo(caixa, -f.inicio * 180 / std::numbers::pi, -f.varredura * 180 / std::numbers::pi);
        QPainterPathStroker traco;
        traco.setWidth(f.traco);
        traco.setCapStyle(Qt::RoundCap);
        c = traco.createStroke(c);
        break;
    }
    }
    return c;
}

// The cache key: every number of the shape rounded to what a picture can
// show, hashed as numbers (a repaint looks it up, so no text is built).
struct Chave {
    std::array<qint64, 9> n;
    bool operator==(const Chave &) const = default;
};
size_t qHash(const Chave &k, size_t semente = 0) { return qHashRange(k.n.begin(), k.n.end(), semente); }

Chave chave(const Forma &f, QColor cor, double sigma) {
    const auto em = [](double x, double passos) { return qint64(std::llround(x * passos)); };
    return {{qint64(f.tipo), em(f.tamanho.width(), 100), em(f.tamanho.height(), 100), em(f.raio, 100),
             em(f.inicio, 1e4), em(f.varredura, 1e4), em(f.traco, 100), qint64(cor.rgba()), em(sigma, 1e3)}};
}

// Coverage (0..1 a pixel, rows of w) blurred by sigma and filled with the
// colour into destino, whose memory is reused when it has the size.
void colorir(float *alfa, int w, int h, QColor cor, double sigma, QImage &destino) {
    desfocarAlfa(alfa, w, h, sigma);
    // Each of the 256 coverages has one premultiplied colour: looked up, not computed per pixel.
    std::array<QRgb, 256> tons{};
    for (int a = 0; a < 256; ++a)
        tons[std::size_t(a)] =
            qPremultiply(qRgba(cor.red(), cor.green(), cor.blue(), int(std::lround(a * cor.alphaF()))));
    if (destino.size() != QSize(w, h) || destino.format() != QImage::Format_ARGB32_Premultiplied)
        destino = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb *linha = reinterpret_cast<QRgb *>(destino.scanLine(y));
        const float *a = alfa + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) linha[x] = tons[std::size_t(std::clamp(int(a[x] * 255.0f + 0.5f), 0, 255))];
    }
}

// The mask's coverage blurred by sigma and filled with the colour.
QImage colorir(const QImage &mascara, QColor cor, double sigma) {
    const int w = mascara.width(), h = mascara.height();
    float *alfa = rascunho(0, std::size_t(w) * std::size_t(h), false);
    for (int y = 0; y < h; ++y) {
        const QRgb *linha = reinterpret_cast<const QRgb *>(mascara.constScanLine(y));
        for (int x = 0; x < w; ++x) alfa[std::size_t(y) * std::size_t(w) + std::size_t(x)] = qAlpha(linha[x]) / 255.0f;
    }
    QImage r;
    colorir(alfa, w, h, cor, sigma, r);
    return r;
}

// Coverage of a polyline stroked largura wide with round caps and joins, moved
// by origem: the union of one capsule a segment, each pixel covered by its
// distance to the segment, with a one-pixel ramp at the edge. Cheaper than a
// painter's stroker, which works out every join of a line that changes at every frame.
void cobrirTraco(float *alfa, int w, int h, const QPolygonF &linha, double largura, QPointF origem) {
    const double alcance = largura / 2 + 0.5;
    const auto capsula = [&](QPointF a, QPointF b) {
        a += origem;
        b += origem;
        const int x0 = std::max(0, int(std::floor(std::min(a.x(), b.x()) - alcance)));
        const int x1 = std::min(w - 1, int(std::ceil(std::max(a.x(), b.x()) + alcance)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - alcance)));
        const int y1 = std::min(h - 1, int(std::ceil(std::max(a.y(), b.y()) + alcance)));
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), quadrado = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y) {
            float *linhaAlfa = alfa + std::size_t(y) * std::size_t(w);
            const double py = y + 0.5 - a.y();
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.x();
                const double t = quadrado > 0 ? std::clamp((px * dx + py * dy) / quadrado, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx, ey = py - t * dy;
                const float c = float(std::min(1.0, alcance - std::sqrt(ex * ex + ey * ey)));
                linhaAlfa[x] = std::max(linhaAlfa[x], c);
            }
        }
    };
    if (linha.size() == 1) capsula(linha[0], linha[0]);
    for (qsizetype i = 1; i < linha.size(); ++i) capsula(linha[i - 1], linha[i]);
}

QImage mascaraVazia(QSizeF tamanho, int margem) {
    QImage m(std::max(1, int(std::ceil(tamanho.width())) + 2 * margem),
             std::max(1, int(std::ceil(tamanho.height())) + 2 * margem), QImage::Format_ARGB32_Premultiplied);
    m.fill(Qt::transparent);
    return m;
}

QImage fazer(const Forma &f, QColor cor, double sigma) {
    const int m = margemDesfoque(sigma);
    QImage mascara = mascaraVazia(f.tamanho, m);
    {
        QPainter p(&mascara);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath c = caminho(f, QPointF(m, m));
        if (f.tipo == Forma::Tipo::moldura) {
            QPainterPath tudo;
            tudo.addRect(mascara.rect());
            c = tudo.subtracted(c);
        }
        p.drawPath(c);
    }
    return colorir(mascara, cor, sigma);
}

QCache<Chave, QImage> &cache() {
    static QCache<Chave, QImage> c(16 * 1024);  // KiB of images
    return c;
}

}  // namespace

int margemDesfoque(double sigma) { return sigma > 0 ? int(std::ceil(3 * sigma)) : 0; }

void tracoDesfocado(QImage &destino, const QPolygonF &linha, double largura, QSizeF tamanho, QColor cor, double sigma) {
    const int m = margemDesfoque(sigma);
    const int w = std::max(1, int(std::ceil(tamanho.width())) + 2 * m);
    const int h = std::max(1, int(std::ceil(tamanho.height())) + 2 * m);
    float *alfa = rascunho(0, std::size_t(w) * std::size_t(h), true);
    cobrirTraco(alfa, w, h, linha, largura, QPointF(m, m));
    colorir(alfa, w, h, cor, sigma, destino);
}

QImage desfocado(const Forma &forma, QColor cor, double sigma) {
    const Chave k = chave(forma, cor, sigma);
    if (const QImage *achada = cache().object(k)) return *achada;
    auto *nova = new QImage(fazer(forma, cor, sigma));
    QImage copia = *nova;
    cache().insert(k, nova, std::max<qsizetype>(1, nova->sizeInBytes() / 1024));
    return copia;
}

void pintarDesfocado(QPainter &p, QPointF origem, const Forma &forma, QColor cor, double sigma) {
    const int m = margemDesfoque(sigma);
    p.drawImage(origem - QPointF(m, m), desfocado(forma, cor, sigma));
}

void pintarSombras(QPainter &p, QPointF origem, Forma forma, const std::vector<Sombra> &sombras) {
    for (const Sombra &s : sombras) {
        Forma f = forma;
        f.tamanho += QSizeF(2 * s.espalhamento, 2 * s.espalhamento);
        if (f.raio > 0) f.raio = std::max(0.0, f.raio + s.espalhamento);
        pintarDesfocado(p, origem + s.deslocamento - QPointF(s.espalhamento, s.espalhamento), f, s.cor, s.sigma());
    }
}

void pintarSombraCaixa(QPainter &p, QRectF caixa, double raio, const Sombra &sombra) {
    const double sigma = sombra.sigma(), e = sombra.espalhamento;
    const QRectF alvo = caixa.translated(sombra.deslocamento).adjusted(-e, -e, e, e);
    const double r = raio > 0 ? std::max(0.0, raio + e) : 0;
    const int m = margemDesfoque(sigma);
    const int canto = int(std::ceil(r)) + m;  // how far a corner reaches into the box
    if (alvo.width() < 2 * canto + 1 || alvo.height() < 2 * canto + 1) {
        pintarSombras(p, caixa.topLeft(), {.tamanho = caixa.size(), .raio = raio}, {sombra});
        return;
    }
    const QImage img = desfocado({.tamanho = QSizeF(2 * canto + 1, 2 * canto + 1), .raio = r}, sombra.cor, sigma);
    const int k = m + canto;  // a corner's side in the image, which is 2k + 1 square
    const std::array<double, 4> xs{alvo.left() - m, alvo.left() - m + k, alvo.right() + m - k, alvo.right() + m};
    const std::array<double, 4> ys{alvo.top() - m, alvo.top() - m + k, alvo.bottom() + m - k, alvo.bottom() + m};
    const std::array<double, 4> de{0, double(k), double(k + 1), double(2 * k + 1)};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            p.drawImage(QRectF(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1])), img,
                        QRectF(QPointF(de[i], de[j]), QPointF(de[i + 1], de[j + 1])));
}

// ---- Halo ----

class Halo::Camada final : public QWidget {
public:
    Camada(Halo &halo, QWidget *pai) : QWidget(pai), halo_(halo) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int m = halo_.margem_;
        QRegion fora(rect());
        fora -= QRect(m, m, width() - 2 * m, height() - 2 * m);  // the widget draws its own box
        p.setClipRegion(fora);
        p.translate(m, m);
        halo_.pintar_(p);
    }

private:
    Halo &halo_;
};

Halo::Halo(QWidget *alvo, int margem, std::function<void(QPainter &)> pintar, std::function<QWidget *()> anfitriao)
    : QObject(alvo), alvo_(alvo), margem_(margem), pintar_(std::move(pintar)), anfitriao_(std::move(anfitriao)) {
    alvo_->installEventFilter(this);
    seguir();
}

Halo::~Halo() {
    delete camada_.data();
    seguirCaminho(nullptr);
}

void Halo::atualizar() {
    if (camada_) camada_->update();
}

bool Halo::eventFilter(QObject *objeto, QEvent *evento) {
    const bool noCaminho = objeto != alvo_;
    switch (evento->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        if (!noCaminho || evento->type() == QEvent::ParentChange) seguir();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        // Only follows: a widget is also hidden while its parent is being destroyed.
        if (camada_) posicionar();
        break;
    default: break;
    }
    return false;
}

QWidget *Halo::casa() const {
    QWidget *pai = alvo_->parentWidget();
    QWidget *nomeada = anfitriao_ ? anfitriao_() : nullptr;
    return nomeada && nomeada != alvo_ && nomeada->isAncestorOf(alvo_) ? nomeada : pai;
}

void Halo::seguirCaminho(QWidget *casa) {
    for (const QPointer<QWidget> &w : caminho_)
        if (w) w->removeEventFilter(this);
    caminho_.clear();
    if (!casa) return;
    for (QWidget *w = alvo_->parentWidget(); w && w != casa; w = w->parentWidget()) {
        w->installEventFilter(this);
        caminho_.emplace_back(w);
    }
}

void Halo::seguir() {
    QWidget *pai = casa();
    if (!pai) {
        delete camada_.data();
        seguirCaminho(nullptr);
        return;
    }
    if (!camada_ || camada_->parentWidget() != pai) {
        delete camada_.data();
        camada_ = new Camada(*this, pai);
    }
    seguirCaminho(pai);
    posicionar();
}

void Halo::posicionar() {
    QWidget *pai = camada_->parentWidget();
    camada_->setGeometry(
        QRect(alvo_->mapTo(pai, QPoint(0, 0)), alvo_->size()).adjusted(-margem_, -margem_, margem_, margem_));
    camada_->setVisible(alvo_->isVisibleTo(pai));
    if (pai == alvo_->parentWidget()) {
        camada_->stackUnder(alvo_);
        return;
    }
    // Over the child of the home that holds the target, under the next one.
    QWidget *ramo = alvo_;
    while (ramo->parentWidget() != pai) ramo = ramo->parentWidget();
    const QObjectList &irmaos = pai->children();
    bool depois = false;
    for (QObject *o : irmaos) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == camada_ || w->isWindow()) continue;
        if (depois) {
            camada_->stackUnder(w);
            return;
        }
        depois = w == ramo;
    }
    camada_->raise();
}

}  // namespace tema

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

// One box pass of half-width raio along rows (passo 1) or columns (passo largura).
void passar(const std::vector<float> &de, std::vector<float> &para, int n, int linhas, int passoItem, int passoLinha,
            int raio) {
    const float escala = 1.0f / float(2 * raio + 1);
    for (int l = 0; l < linhas; ++l) {
        const float *a = de.data() + l * passoLinha;
        float *b = para.data() + l * passoLinha;
        float soma = 0;
        for (int k = -raio; k <= raio; ++k)
            if (k >= 0 && k < n) soma += a[k * passoItem];
        for (int i = 0; i < n; ++i) {
            b[i * passoItem] = soma * escala;
            const int sai = i - raio, entra = i + raio + 1;
            if (sai >= 0) soma -= a[sai * passoItem];
            if (entra < n) soma += a[entra * passoItem];
        }
    }
}

void desfocarAlfa(std::vector<float> &alfa, int w, int h, double sigma) {
    if (sigma <= 0) return;
    std::vector<float> tmp(alfa.size());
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

// The mask's coverage blurred by sigma and filled with the colour.
QImage colorir(const QImage &mascara, QColor cor, double sigma) {
    std::vector<float> alfa(std::size_t(mascara.width()) * std::size_t(mascara.height()));
    for (int y = 0; y < mascara.height(); ++y) {
        const QRgb *linha = reinterpret_cast<const QRgb *>(mascara.constScanLine(y));
        for (int x = 0; x < mascara.width(); ++x)
            alfa[std::size_t(y) * mascara.width() + x] = qAlpha(linha[x]) / 255.0f;
    }
    desfocarAlfa(alfa, mascara.width(), mascara.height(), sigma);
    // Each of the 256 coverages has one premultiplied colour: looked up, not computed per pixel.
    std::array<QRgb, 256> tons{};
    for (int a = 0; a < 256; ++a)
        tons[std::size_t(a)] =
            qPremultiply(qRgba(cor.red(), cor.green(), cor.blue(), int(std::lround(a * cor.alphaF()))));
    QImage r(mascara.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y) {
        QRgb *linha = reinterpret_cast<QRgb *>(r.scanLine(y));
        const float *a = alfa.data() + std::size_t(y) * r.width();
        for (int x = 0; x < r.width(); ++x) linha[x] = tons[std::size_t(std::clamp(int(a[x] * 255.0f + 0.5f), 0, 255))];
    }
    return r;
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

QImage tracoDesfocado(const QPolygonF &linha, double largura, QSizeF tamanho, QColor cor, double sigma) {
    const int m = margemDesfoque(sigma);
    QImage mascara = mascaraVazia(tamanho, m);
    {
        QPainter p(&mascara);  // no antialiasing: the blur smooths the edges anyway
        p.setPen(QPen(Qt::white, largura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.translate(m, m);
        p.drawPolyline(linha);
    }
    return colorir(mascara, cor, sigma);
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

Halo::Halo(QWidget *alvo, int margem, std::function<void(QPainter &)> pintar)
    : QObject(alvo), alvo_(alvo), margem_(margem), pintar_(std::move(pintar)) {
    alvo_->installEventFilter(this);
    seguir();
}

Halo::~Halo() { delete camada_.data(); }

void Halo::atualizar() {
    if (camada_) camada_->update();
}

bool Halo::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == alvo_) {
        switch (evento->type()) {
        case QEvent::ParentChange:
        case QEvent::Show: seguir(); break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
            // Only follows: a widget is also hidden while its parent is being destroyed.
            if (camada_) posicionar();
            break;
        default: break;
        }
    }
    return false;
}

void Halo::seguir() {
    QWidget *pai = alvo_->parentWidget();
    if (!pai) {
        delete camada_.data();
        return;
    }
    if (!camada_ || camada_->parentWidget() != pai) {
        delete camada_.data();
        camada_ = new Camada(*this, pai);
    }
    posicionar();
}

void Halo::posicionar() {
    QWidget *pai = camada_->parentWidget();
    camada_->setGeometry(alvo_->geometry().adjusted(-margem_, -margem_, margem_, margem_));
    camada_->setVisible(alvo_->isVisibleTo(pai));
    camada_->stackUnder(alvo_);
}

}  // namespace tema

/*
 * Lays out and paints the strip above the keys, and turns its clicks and drags into calls on the
 * shared TecladoTelaState. Changes come back by two paths: a new geometry runs atualizar, which
 * sets the buttons and then the held-note lights, while held notes alone run atualizarPresas. A
 * left press on a child is watched by the bar's event filter as well as by the child. The child
 * keeps it until the movement proves vertical; then the bar takes it over, undoes the child's part
 * and swallows the rest up to the release.
 */
#include "ui/teclado_tela/barra_teclado.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/teclado_tela/teclado_tela_state.h"
#include "ui/tema/tema.h"

namespace teclado_tela {

namespace {

constexpr int margem = 10, topoLinha = 5, alturaLinha = 24, larguraBotao = 30, larguraNome = 34;
constexpr QRgb corNome = tema::cianoClaro;

QString traduzir(const char *texto) { return QString::fromStdString(nucleo::idioma::t(texto)); }

// The first visible white key's index, and the last one's.
int primeiraBranca(const GeometriaTeclado &g) {
    // Rounding down counts a key cut by the left edge: a start of 23.4 gives 23.
    return std::clamp(int(std::floor(g.inicio())), 0, teclado_tela::totalBrancas - 1);
}
int ultimaBranca(const GeometriaTeclado &g) {
    // The end is rounded up and then stepped back, so a key cut by the right edge counts and one
    // that only touches it does not: 23.4 + 20 gives 43, 23 + 20 gives 42.
    return std::clamp(int(std::ceil(g.inicio() + g.visiveis())), 1, teclado_tela::totalBrancas) - 1;
}

}  // namespace

// ---- Button ----

BotaoBarra::BotaoBarra(Icone icone, const QString &rotulo, QWidget *parent) : QAbstractButton(parent), icone_(icone) {
    setFixedSize(larguraBotao, alturaLinha);
    setToolTip(rotulo);
    setAccessibleName(rotulo);
    setFocusPolicy(Qt::NoFocus);
}

void BotaoBarra::definirAceso(bool aceso) {
    if (aceso == aceso_) return;
    aceso_ = aceso;
    update();
}

void BotaoBarra::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(aceso_ ? tema::ciano : tema::contorno), 1));
    p.setBrush(QColor::fromRgba(tema::corpo));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const QRgb cor = !isEnabled() ? tema::textoDesativado : aceso_ ? tema::ciano : tema::textoSecundario;
    const double lado = 17;
    desenharIcone(p, icone_, QRectF((width() - lado) / 2, (height() - lado) / 2, lado, lado), QColor::fromRgba(cor));
}

// ---- Mini-map ----

MiniMapa::MiniMapa(TecladoTelaState &estado, QWidget *parent) : QWidget(parent), estado_(estado) {
    setToolTip(traduzir("Arraste para escolher a parte do teclado"));
    setFixedHeight(alturaLinha);
}

// A press moves the view at once; a tap or a whole drag saves once, at its end.
void MiniMapa::mousePressEvent(QMouseEvent *evento) {
    if (evento->button() != Qt::LeftButton) return;
    pressionado_ = true;
    // Noted before _irNoMapa moves the view, so that cancelar has the old start to return to.
    if (const auto &g = estado_.geometria()) inicioAntes_ = g->inicio();
    estado_._irNoMapa(evento->position().x(), width());
}

void MiniMapa::mouseMoveEvent(QMouseEvent *evento) {
    if (pressionado_) estado_._irNoMapa(evento->position().x(), width());
}

void MiniMapa::mouseReleaseEvent(QMouseEvent *evento) {
    if (evento->button() != Qt::LeftButton || !pressionado_) return;
    pressionado_ = false;
    ui::estado().cfg.salvar();
}

void MiniMapa::cancelar() {
    if (!pressionado_) return;
    pressionado_ = false;
    // _irNoMapa takes an x on the map, so the old start becomes the x of the old view's centre:
    // start 10 with 20 keys visible gives 20 / totalBrancas of the width.
    const auto &g = estado_.geometria();
    if (g && width() > 0)
        estado_._irNoMapa((inicioAntes_ + g->visiveis() / 2) / teclado_tela::totalBrancas * width(), width());
}

void MiniMapa::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &g = estado_.geometria();
    pintarMapa(p, size(), g ? g->inicio() : 0, g ? g->visiveis() : 0, ui::estado().midi().presas, estado_.cores());
}

// ---- Bar ----

BarraTeclado::BarraTeclado(TecladoTelaState &estado, QWidget *parent)
    : QWidget(parent),
      estado_(estado),
      esconder_(new BotaoBarra(Icone::setaBaixo, traduzir("Esconder o teclado"), this)),
      abaixo_(new BotaoBarra(Icone::esquerda, traduzir("Oitava abaixo"), this)),
      acima_(new BotaoBarra(Icone::direita, traduzir("Oitava acima"), this)),
      menores_(new BotaoBarra(Icone::menos, traduzir("Teclas menores (cabem mais)"), this)),
      maiores_(new BotaoBarra(Icone::mais, traduzir("Teclas maiores"), this)),
      mapa_(new MiniMapa(estado, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(traduzir("Arraste para cima ou para baixo para mudar a altura do teclado"));
    connect(esconder_, &QAbstractButton::clicked, this, [this] { estado_.mostrar(false); });
    connect(abaixo_, &QAbstractButton::clicked, this, [this] { estado_.oitava(-1); });
    connect(acima_, &QAbstractButton::clicked, this, [this] { estado_.oitava(1); });
    connect(menores_, &QAbstractButton::clicked, this, [this] { estado_.tamanho(-1); });
    connect(maiores_, &QAbstractButton::clicked, this, [this] { estado_.tamanho(1); });
    // Filters run before the child's own handlers; without them a vertical drag begun on a button
    // or the map would not reach the bar.
    for (QWidget *w : std::initializer_list<QWidget *>{esconder_, abaixo_, acima_, menores_, maiores_, mapa_})
        w->installEventFilter(this);
    connect(&estado_, &TecladoTelaState::geometriaMudou, this, &BarraTeclado::atualizar);
    connect(&estado_, &TecladoTelaState::coresMudaram, mapa_, qOverload<>(&QWidget::update));
    // Paced like the other displays that follow MIDI: a burst of notes costs one refresh per frame.
    ui::ligarPorQuadro(this, {&ui::estado().midi().contadorPresas}, [this] { atualizarPresas(); });
    atualizar();
}

QString BarraTeclado::primeiraTecla() const {
    const auto &g = estado_.geometria();
    return g ? QString::fromStdString(nucleo::util::nomeNota(teclado_tela::brancas[primeiraBranca(*g)])) : QString();
}

// What the bar shows of the geometry and the held notes.
void BarraTeclado::atualizar() {
    const auto &g = estado_.geometria();
    const double s = g ? g->inicio() : 0, v = g ? g->visiveis() : 0, k = g ? g->tecla() : 0;
    // With no geometry these four buttons are disabled. The 0.01 margin absorbs rounding in the
    // fractional values, so a view that sits at a limit does not keep a button enabled. menores_
    // also stops once all the white keys fit.
    abaixo_->setEnabled(g && s > 0.01);
    acima_->setEnabled(g && s < std::max(0.0, teclado_tela::totalBrancas - v) - 0.01);
    menores_->setEnabled(g && k > GeometriaTeclado::teclaMinima + 0.01 && v < teclado_tela::totalBrancas - 0.01);
    maiores_->setEnabled(g && k < GeometriaTeclado::teclaMaxima - 0.01);
    update(areaNome().toAlignedRect());
    // Moving the view also changes which held notes lie outside it.
    atualizarPresas();
}

void BarraTeclado::atualizarPresas() {
    const auto &g = estado_.geometria();
    bool abaixoDaVista = false, acimaDaVista = false;
    if (g) {
        const Presas &presas = ui::estado().midi().presas;
        // The arrow towards a held note out of view lights up: with 48 first and 72 last, a held
        // 45 lights abaixo_ and a held 80 lights acima_.
        const int primeira = teclado_tela::brancas[primeiraBranca(*g)],
                  ultima = teclado_tela::brancas[ultimaBranca(*g)];
        for (int n = 0; n < 128; ++n) {
            if (!presas[n]) continue;
            abaixoDaVista |= n < primeira;
            acimaDaVista |= n > ultima;
        }
    }
    abaixo_->definirAceso(abaixoDaVista);
    acima_->definirAceso(acimaDaVista);
    mapa_->update();
}

QRectF BarraTeclado::areaNome() const {
    // QRect::right() is the last pixel inside, so + 1 gives the edge: abaixo_ covers 46 to 75 and
    // the name starts at 76, in the gap that resizeEvent leaves.
    return QRectF(abaixo_->geometry().right() + 1, topoLinha, larguraNome, alturaLinha);
}

void BarraTeclado::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    int x = margem;
    const auto por = [&](QWidget *w, int largura, int depois) {
        w->setGeometry(x, topoLinha, largura, alturaLinha);
        x += largura + depois;
    };
    por(esconder_, larguraBotao, 6);
    por(abaixo_, larguraBotao, larguraNome);
    por(acima_, larguraBotao, 8);
    // The map takes what the fixed parts leave. At a width of 600 it starts at 148 and ends at
    // 518, and the last two buttons start at 526 and 560, leaving the margin of 10. Below 230 its
    // width is held at 0.
    const int direita = width() - margem - 2 * larguraBotao - 4 - 8;
    por(mapa_, std::max(0, direita - x), 8);
    x = std::max(x, width() - margem - 2 * larguraBotao - 4);
    por(menores_, larguraBotao, 4);
    por(maiores_, larguraBotao, 0);
}

void BarraTeclado::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::superficie));
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(tema::contorno));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::contorno));
    p.drawRoundedRect(QRectF(width() / 2.0 - 17, 0.5, 34, 3), 2, 2);  // the grip, centred 2 px down
    p.setFont(tema::fonteMono(10.5, 700));
    p.setPen(QColor::fromRgba(corNome));
    tema::desenharTexto(p, areaNome(), Qt::AlignCenter | Qt::TextSingleLine, primeiraTecla());
}

void BarraTeclado::comecarArrasto(const QMouseEvent *evento) {
    inicioArrasto_ = evento->globalPosition();
    ultimoY_ = evento->globalPosition().y();
    arrastando_ = false;
}

bool BarraTeclado::moverArrasto(const QMouseEvent *evento) {
    if (!inicioArrasto_) return false;
    const QPointF p = evento->globalPosition();
    const double limiar = evento->source() == Qt::MouseEventNotSynthesized ? ui::Gestos::distanciaArrastoMouse
                                                                           : ui::Gestos::distanciaArrastoToque;
    const QPointF desde = p - *inicioArrasto_;
    // Mostly sideways is the mini-map's.
    if (!arrastando_ && (std::abs(desde.y()) < limiar || std::abs(desde.y()) <= std::abs(desde.x()))) return false;
    arrastando_ = true;
    // ultimoY_ still holds the press position at the first accepted move, so the distance spent on
    // the threshold is not lost: from 500 to 488 sends -12, then on to 485 sends -3.
    estado_.arrastarAltura(p.y() - *ultimoY_);
    ultimoY_ = p.y();
    return true;
}

bool BarraTeclado::terminarArrastoAltura() {
    // Copied before the reset below, because eventFilter needs it to decide whether the child gets
    // the release.
    const bool arrastou = arrastando_;
    inicioArrasto_.reset();
    ultimoY_.reset();
    if (arrastando_) estado_.terminarArrasto();
    arrastando_ = false;
    return arrastou;
}

void BarraTeclado::mousePressEvent(QMouseEvent *evento) {
    if (evento->button() == Qt::LeftButton) comecarArrasto(evento);
}

void BarraTeclado::mouseMoveEvent(QMouseEvent *evento) { moverArrasto(evento); }

void BarraTeclado::mouseReleaseEvent(QMouseEvent *evento) {
    if (evento->button() == Qt::LeftButton) terminarArrastoAltura();
}

bool BarraTeclado::eventFilter(QObject *objeto, QEvent *evento) {
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton)
            comecarArrasto(static_cast<QMouseEvent *>(evento));
        return false;
    case QEvent::MouseMove: {
        // True just for the move that turns the press into a drag, so the child's part is undone
        // once. Later moves are swallowed without touching the child.
        const bool eraDoFilho = !arrastando_;
        if (!moverArrasto(static_cast<QMouseEvent *>(evento))) return false;
        if (eraDoFilho) {
            // The press is the bar's now: the button does not fire, the map goes back.
            if (auto *b = qobject_cast<QAbstractButton *>(objeto)) b->setDown(false);
            if (objeto == mapa_) mapa_->cancelar();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        // After a drag the release is swallowed; after a plain press it returns false and reaches
        // the child, which clicks or saves as usual.
        return static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton && terminarArrastoAltura();
    default: return false;
    }
}

}  // namespace teclado_tela

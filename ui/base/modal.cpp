#include "ui/base/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/base/encolhivel.h"
#include "ui/tema/tema.h"

namespace ui {
namespace {

constexpr int larguraMaximaFolha = 640;
constexpr double alturaMaximaFolha = 0.8;  // of the window
constexpr int raioFolha = 8;

// The dialog's surface, rounded like the theme's dialogs.
class Cartao final : public QWidget {
public:
    explicit Cartao(bool folha) : folha_(folha) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::superficie));
        const int raio = folha_ ? raioFolha : tema::temaApp().raioDialogo;
        // A sheet stands on the bottom edge: only its top corners are round.
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, folha_ ? raio : 0), raio, raio);
    }

private:
    bool folha_;
};

}  // namespace

Modal *Modal::abrir(QWidget *contexto, QWidget *conteudo, OpcoesModal opcoes) {
    return new Modal(janelaDe(contexto), conteudo, opcoes);
}

Modal::Modal(QWidget *janela, QWidget *conteudo, OpcoesModal opcoes)
    : QWidget(janela), opcoes_(opcoes), cartao_(new Cartao(opcoes.folha)) {
    setObjectName(QStringLiteral("modal"));
    setFocusPolicy(Qt::StrongFocus);
    QWidget *pedido = conteudo->focusWidget();  // the field the content wants focused; lost on reparenting
    cartao_->setParent(this);
    auto *layout = new QVBoxLayout(cartao_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(conteudo);
    focoAnterior_ = QApplication::focusWidget();
    // Everything below goes quiet: no clicks, keys, focus or shortcuts reach it.
    for (QObject *o : janela->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w != this && !w->isWindow() && w->isEnabled()) {
            w->setEnabled(false);
            desativados_.emplace_back(w);
        }
    }
    janela->installEventFilter(this);
    cartao_->installEventFilter(this);  // content that grows (a row added) resizes the card
    posicionar();
    show();
    raise();
    if (pedido)
        pedido->setFocus();
    else
        setFocus();
}

Modal::~Modal() {
    // Gone without a button (its window closed): a cancel.
    promessa_.cumprir(cancelado);
}

Modal *Modal::de(const QWidget *w) {
    for (; w; w = w->parentWidget())
        if (auto *m = dynamic_cast<const Modal *>(w)) return const_cast<Modal *>(m);
    return nullptr;
}

std::vector<Modal *> Modal::abertos(const QWidget *janela) {
    std::vector<Modal *> r;
    for (QObject *o : janela->children())
        if (auto *m = dynamic_cast<Modal *>(o); m && !m->fechando_) r.push_back(m);
    return r;
}

void Modal::fechar(int codigo) {
    if (fechando_) return;
    fechando_ = true;
    parentWidget()->removeEventFilter(this);
    for (const QPointer<QWidget> &w : desativados_)
        if (w) w->setEnabled(true);
    hide();
    if (focoAnterior_) focoAnterior_->setFocus();
    promessa_.cumprir(codigo);
    deleteLater();
}

void Modal::posicionar() {
    QWidget *janela = parentWidget();
    setGeometry(janela->rect());
    // A sheet spans the window up to a readable width; a dialog keeps its own.
    const QRect dentro = rect().marginsRemoved(opcoes_.folha ? QMargins() : opcoes_.margem);
    const int disponivel = std::max(0, dentro.width());
    const int natural = opcoes_.folha ? larguraMaximaFolha : cartao_->sizeHint().width();
    const int largura = std::min(disponivel, opcoes_.largura > 0 ? opcoes_.largura : natural);
    int altura = std::min(
        opcoes_.folha ? int(height() * alturaMaximaFolha) : dentro.height(),
        cartao_->heightForWidth(largura) > 0 ? cartao_->heightForWidth(largura) : cartao_->sizeHint().height());
    if (!opcoes_.folha) {
        cartao_->setGeometry(dentro.x() + (dentro.width() - largura) / 2, dentro.y() + (dentro.height() - altura) / 2,
                             largura, altura);
        return;
    }
    // A sheet grows with its content but does not shrink while open: a search
    // that leaves fewer rows would move the field being typed in.
    altura = alturaFolha_ = std::max(altura, alturaFolha_);
    cartao_->setGeometry((width() - largura) / 2, height() - altura, largura, altura);
}

bool Modal::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == parentWidget() && evento->type() == QEvent::Resize) {
        alturaFolha_ = 0;  // measured again for the new size
        posicionar();
    }
    if (objeto == cartao_ && evento->type() == QEvent::LayoutRequest) posicionar();
    return false;
}

void Modal::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(corScrim));
}

void Modal::mousePressEvent(QMouseEvent *evento) {
    evento->accept();
    if (opcoes_.fechaFora && !cartao_->geometry().contains(evento->position().toPoint())) fechar(cancelado);
}

void Modal::keyPressEvent(QKeyEvent *evento) {
    evento->accept();  // nothing goes past the modal
    if (evento->key() == Qt::Key_Escape && opcoes_.fechaEsc) fechar(cancelado);
}

}  // namespace ui

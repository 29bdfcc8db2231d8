#include "ui/controles/aviso.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <deque>
#include <memory>

#include "nucleo/base/relogio.h"
#include "ui/base/encolhivel.h"
#include "ui/base/servicos.h"
#include "ui/tema/tema.h"

namespace controles {

namespace {

constexpr int tempoNormal = 3000;  // ms
constexpr int tempoErro = 6000;
constexpr int tempoSaida = 200;  // the closing transition
constexpr int margem = 16;       // from the window's sides and bottom

struct Pedido {
    QString texto;
    bool erro;
    bool operator==(const Pedido &) const = default;
};

// The queue of one window's notices, a child of that window.
class FilaAvisos final : public QObject {
public:
    static FilaAvisos &de(QWidget *janela) {
        auto *fila = dynamic_cast<FilaAvisos *>(
            janela->findChild<QObject *>(QStringLiteral("filaAvisos"), Qt::FindDirectChildrenOnly));
        return fila ? *fila : *new FilaAvisos(janela);
    }

    int esperando() const { return int(fila_.size()); }
    std::vector<std::pair<QString, bool>> fila() const {
        std::vector<std::pair<QString, bool>> r;
        for (const Pedido &p : fila_) r.emplace_back(p.texto, p.erro);
        return r;
    }

    void pedir(Pedido pedido) {
        // Taps in a row on a locked page would queue the same notice for a minute.
        if (!fila_.empty() && fila_.back() == pedido) return;
        fila_.push_back(std::move(pedido));
        if (!atual_)
            mostrarProximo();
        else
            sair();
    }

private:
    explicit FilaAvisos(QWidget *janela) : QObject(janela), janela_(janela) {
        setObjectName(QStringLiteral("filaAvisos"));
    }

    void mostrarProximo() {
        if (fila_.empty()) return;
        Pedido pedido = std::move(fila_.front());
        fila_.pop_front();
        auto *rotulo = new QLabel(janela_);
        rotulo->setObjectName(QStringLiteral("aviso"));
        // It floats over the on-screen keys: presses and touches reach them through it.
        rotulo->setAttribute(Qt::WA_TransparentForMouseEvents);
        rotulo->setTextFormat(Qt::PlainText);  // names in it may hold markup
        rotulo->setText(pedido.texto);
        rotulo->setWordWrap(true);
        rotulo->setFont(tema::fonteMono(11));
        rotulo->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 14px 16px; }")
                .arg(QColor::fromRgba(pedido.erro ? 0xFF93000A : tema::contorno).name(),
                     QColor::fromRgba(pedido.erro ? 0xFFFFDAD6 : 0xFFE3E2E6).name()));
        const int largura = std::max(0, janela_->width() - 2 * margem);
        rotulo->setFixedWidth(largura);
        rotulo->adjustSize();
        rotulo->move(margem, janela_->height() - margem - rotulo->height());
        rotulo->show();
        rotulo->raise();
        atual_ = rotulo;
        saindo_ = false;
        prazo_ = ui::relogio().depois(pedido.erro ? tempoErro : tempoNormal, [this] { sair(); });
    }

    // Sends the notice showing away; the next one follows once it has left.
    void sair() {
        if (!atual_ || saindo_) return;
        saindo_ = true;
        prazo_.reset();
        auto *efeito = new QGraphicsOpacityEffect(atual_);
        atual_->setGraphicsEffect(efeito);
        auto *animacao = new QPropertyAnimation(efeito, "opacity", atual_);
        animacao->setDuration(tempoSaida);
        animacao->setEndValue(0.0);
        QObject::connect(animacao, &QPropertyAnimation::finished, this, [this] {
            atual_->deleteLater();
            atual_ = nullptr;
            mostrarProximo();
        });
        animacao->start();
    }

    QWidget *janela_;
    std::deque<Pedido> fila_;
    QLabel *atual_ = nullptr;
    bool saindo_ = false;
    std::unique_ptr<nucleo::Temporizador> prazo_;  // the time of the notice showing
};

}  // namespace

void aviso(QWidget *contexto, const QString &texto, bool erro) {
    if (!contexto) return;
    FilaAvisos::de(ui::janelaDe(contexto)).pedir({texto, erro});
}

int avisosEsperando(QWidget *contexto) { return contexto ? FilaAvisos::de(ui::janelaDe(contexto)).esperando() : 0; }

std::vector<std::pair<QString, bool>> avisosNaFila(QWidget *contexto) {
    return contexto ? FilaAvisos::de(ui::janelaDe(contexto)).fila() : std::vector<std::pair<QString, bool>>{};
}

}  // namespace controles

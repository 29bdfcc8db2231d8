#include "ui/base/ociosas.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLayout>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <deque>
#include <utility>
#include <vector>

namespace ui {
namespace {

struct Tarefa {
    QPointer<QObject> contexto;
    std::function<void()> f;
};

std::deque<Tarefa> &fila() {
    static std::deque<Tarefa> f;
    return f;
}

void proximaDepois();

void proxima() {
    while (!fila().empty()) {
        Tarefa t = std::move(fila().front());
        fila().pop_front();
        if (!t.contexto) continue;
        t.f();
        break;
    }
    if (!fila().empty()) proximaDepois();
}

// A zero timer rather than a posted call: a posted call runs in one pass with
// the drawing the last job asked for, and the timers due wait for both.
void proximaDepois() {
    static QPointer<QTimer> vez;
    if (!vez) {
        vez = new QTimer(qApp);
        vez->setSingleShot(true);
        QObject::connect(vez, &QTimer::timeout, &proxima);
    }
    if (!vez->isActive()) vez->start(0);
}

// The move and resize events Qt keeps for a hidden widget until it shows: a
// resize lays out what the widget holds.
void enviarPendentes(QWidget *w) {
    if (w->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent e(w->pos(), w->pos());
        QCoreApplication::sendEvent(w, &e);
        w->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent e(w->size(), QSize());
        QCoreApplication::sendEvent(w, &e);
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

// One hidden tree laid out top-down, as a show would: each widget's layout,
// then its own pending events, then its children.
class Aprontador final : public QObject {
public:
    static constexpr QLatin1StringView nome{"aprontador"};

    explicit Aprontador(QWidget *raiz) : QObject(raiz), raiz_(raiz) { setObjectName(nome); }

    void recomecar() {
        faltam_.assign(1, raiz_);
        if (std::exchange(agendado_, true)) return;
        quandoOcioso(this, [this] { fatia(); });
    }

private:
    void fatia() {
        agendado_ = false;
        // Shown meanwhile: the show did it.
        if (raiz_->isVisible()) faltam_.clear();
        const QDeadlineTimer prazo(fatiaOciosa);
        while (!faltam_.empty() && !prazo.hasExpired()) {
            QPointer<QWidget> w = faltam_.back();
            faltam_.pop_back();
            if (w) aprontarUm(w);
        }
        if (faltam_.empty()) return;
        agendado_ = true;
        quandoOcioso(this, [this] { fatia(); });
    }

    void aprontarUm(QWidget *w) {
        // Hidden by its own rule: laid out when it shows itself.
        if (w->isWindow() || (w != raiz_ && escondidoPorSi(w))) return;
        w->ensurePolished();
        if (QLayout *l = w->layout()) l->activate();
        enviarPendentes(w);
        const QObjectList &filhos = w->children();
        for (auto it = filhos.rbegin(); it != filhos.rend(); ++it)
            if ((*it)->isWidgetType()) faltam_.emplace_back(static_cast<QWidget *>(*it));
    }

    QWidget *raiz_;
    std::vector<QPointer<QWidget>> faltam_;  // the next one last
    bool agendado_ = false;
};

}  // namespace

bool escondidoPorSi(const QWidget *w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

void quandoOcioso(QObject *contexto, std::function<void()> tarefa) {
    fila().push_back({contexto, std::move(tarefa)});
    proximaDepois();
}

void aprontar(QWidget *widget) {
    // The highest ancestor hidden by its own rule is what a show will lay out.
    QWidget *raiz = nullptr;
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (escondidoPorSi(w)) raiz = w;
    if (!raiz) return;
    auto *a = static_cast<Aprontador *>(raiz->findChild<QObject *>(Aprontador::nome, Qt::FindDirectChildrenOnly));
    (a ? a : new Aprontador(raiz))->recomecar();
}

}  // namespace ui

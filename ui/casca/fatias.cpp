#include "ui/casca/fatias.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace casca {
namespace {

constexpr QLatin1StringView nome{"fatias"};

// The children that show with w: not windows, not hidden by their own rule.
template <class F>
void paraCadaFilho(QWidget *w, F f) {
    for (QObject *o : w->children())
        if (o->isWidgetType())
            if (auto *filho = static_cast<QWidget *>(o); !filho->isWindow() && !filho->isHidden()) f(filho);
}

// Widgets that show with w, itself included.
int tamanho(QWidget *w) {
    int n = 1;
    paraCadaFilho(w, [&n](QWidget *filho) { n += tamanho(filho); });
    return n;
}

void guardarLugar(QWidget *w, bool guardar) {
    QSizePolicy politica = w->sizePolicy();
    if (politica.retainSizeWhenHidden() == guardar) return;
    politica.setRetainSizeWhenHidden(guardar);
    w->setSizePolicy(politica);
}

}  // namespace

Fatias &Fatias::de(QWidget *pagina) {
    auto *f = static_cast<Fatias *>(pagina->findChild<QObject *>(nome, Qt::FindDirectChildrenOnly));
    return f ? *f : *new Fatias(pagina);
}

Fatias::Fatias(QWidget *pagina) : QObject(pagina), pagina_(pagina) { setObjectName(nome); }

// Cut again as a show or a hide starts: what the page holds may have been made anew since.
void Fatias::recortar() {
    for (Peca &p : pecas_) {
        if (!p.w) continue;
        if (p.oculta) {
            p.w->setAttribute(Qt::WA_WState_Hidden, false);
            devolver(p);
        }
        p.w->removeEventFilter(this);
    }
    pecas_.clear();
    cortar(pagina_);
}

// The largest subtrees under the limit; what holds them stays whole, the frame.
void Fatias::cortar(QWidget *w) {
    paraCadaFilho(w, [this](QWidget *filho) {
        if (tamanho(filho) > limite) return cortar(filho);
        filho->installEventFilter(this);
        pecas_.push_back({filho});
    });
}

bool Fatias::mostrar(const QDeadlineTimer &prazo) {
    if (pagina_->isHidden()) {
        // The frame shows alone: the pieces first hide, which costs nothing on a hidden page.
        recortar();
        for (Peca &p : pecas_) ocultar(p);
        pagina_->show();
    }
    // One piece at least per call, however long the cut took: it gets done.
    for (Peca &p : pecas_) {
        if (!p.w || !p.oculta) continue;
        revelar(p);
        if (prazo.hasExpired()) return mostrada();
    }
    return true;
}

bool Fatias::mostrada() const {
    if (pagina_->isHidden()) return false;
    for (const Peca &p : pecas_)
        if (p.w && p.oculta) return false;
    return true;
}

bool Fatias::esconder(const QDeadlineTimer &prazo) {
    if (pagina_->isHidden()) return true;
    if (std::none_of(pecas_.begin(), pecas_.end(), [](const Peca &p) { return p.oculta; })) recortar();
    for (Peca &p : pecas_) {
        if (!p.w || p.oculta) continue;
        ocultar(p);
        if (prazo.hasExpired()) return false;
    }
    pagina_->hide();
    return true;
}

// A piece hidden here is left as if no one had hidden it: a show or hide of
// the app's own then always reaches it, and makes it the app's.
void Fatias::ocultar(Peca &p) {
    p.guardava = p.w->sizePolicy().retainSizeWhenHidden();
    guardarLugar(p.w, true);
    if (pagina_->isHidden()) {
        p.w->setAttribute(Qt::WA_WState_Hidden);  // nothing of it is seen: no hide events to send
    } else {
        proprio_ = true;
        p.w->hide();
        proprio_ = false;
    }
    p.w->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    p.oculta = true;
}

void Fatias::revelar(Peca &p) {
    proprio_ = true;
    p.w->show();
    proprio_ = false;
    devolver(p);
}

void Fatias::devolver(Peca &p) {
    if (!p.guardava) guardarLugar(p.w, false);
    p.oculta = false;
}

bool Fatias::eventFilter(QObject *objeto, QEvent *evento) {
    const QEvent::Type t = evento->type();
    if (proprio_ || (t != QEvent::ShowToParent && t != QEvent::HideToParent)) return false;
    for (Peca &p : pecas_) {
        if (p.w != objeto) continue;
        if (p.oculta) devolver(p);
        p.w->removeEventFilter(this);
        p.w = nullptr;
    }
    return false;
}

}  // namespace casca

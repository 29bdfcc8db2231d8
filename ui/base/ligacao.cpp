#include "ui/base/ligacao.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "ui/base/ociosas.h"
#include "ui/base/servicos.h"
#include "ui/base/transicao.h"

namespace ui {

Ligacao::Ligacao(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
                 std::function<void()> refazer, bool porQuadro)
    : QObject(widget), widget_(widget), refazer_(std::move(refazer)), porQuadro_(porQuadro) {
    for (const nucleo::Notificador *f : fontes) seguir(*f);
    widget_->installEventFilter(this);
}

void Ligacao::seguir(const nucleo::Notificador &fonte) {
    fonte.observar(this, [this] { mudou(); });
}

void Ligacao::mudou() {
    // Waits while something above hides it (a page not shown); a widget
    // hidden by its own rule refreshes at once: it may be about to show itself.
    if (!widget_->isVisible() && !escondidoPorSi(widget_)) {
        pendente_ = true;
        mudouUs_ = relogio().cronometroUs();
        if (adiantar_ && !calma_) esperarCalma(calmaMs);
        return;
    }
    if (agendada_) return;
    agendada_ = true;
    if (const std::int64_t espera = esperaDoQuadroMs(); espera > 0) {
        fimDoQuadro_ = relogio().depois(int(espera), [this] { refazer(); });
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { refazer(); }, Qt::QueuedConnection);
}

std::int64_t Ligacao::esperaDoQuadroMs() const {
    if (!porQuadro_ || !ultimaUs_) return 0;
    // A clock that went back (another one handed in) waits one frame at most.
    const std::int64_t decorridoUs = std::max<std::int64_t>(0, relogio().cronometroUs() - *ultimaUs_);
    return (Transicao::quadroMs * 1000 - decorridoUs + 999) / 1000;
}

// One timer per calm spell, not one per change: holders that change at the
// rate MIDI comes in would make one each.
void Ligacao::esperarCalma(int ms) {
    calma_ = relogio().depois(ms, [this] {
        const auto calmoMs = int(std::max<std::int64_t>(0, relogio().cronometroUs() - mudouUs_) / 1000);
        if (calmoMs < calmaMs) return esperarCalma(calmaMs - calmoMs);
        quandoOcioso(this, [this] { refazerEscondida(); });
    });
}

// Its page is laid out again ahead, so the show finds the new piece in place.
void Ligacao::refazerEscondida() {
    calma_.reset();
    if (!pendente_ || widget_->isVisible()) return;
    refazer();
    aprontar(widget_);
}

void Ligacao::refazer() {
    agendada_ = false;
    pendente_ = false;
    fimDoQuadro_.reset();
    calma_.reset();
    if (porQuadro_) ultimaUs_ = relogio().cronometroUs();
    ++refeitas_;
    refazer_();
}

bool Ligacao::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == widget_ && evento->type() == QEvent::Show && pendente_) refazer();
    return false;
}

Ligacao *ligar(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
               std::function<void()> refazer) {
    return new Ligacao(widget, fontes, std::move(refazer));
}

Ligacao *ligarPorQuadro(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
                        std::function<void()> refazer) {
    return new Ligacao(widget, fontes, std::move(refazer), true);
}

}  // namespace ui

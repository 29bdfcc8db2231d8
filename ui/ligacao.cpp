#include "ui/ligacao.h"

#include <QEvent>
#include <QWidget>

namespace ui {

Ligacao::Ligacao(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
                 std::function<void()> refazer)
    : QObject(widget), widget_(widget), refazer_(std::move(refazer)) {
    for (const nucleo::Notificador *f : fontes) seguir(*f);
    widget_->installEventFilter(this);
}

void Ligacao::seguir(const nucleo::Notificador &fonte) {
    fonte.observar(this, [this] { mudou(); });
}

void Ligacao::mudou() {
    // Waits while something above hides it (a page not shown); a widget
    // hidden by its own rule refreshes at once: it may be about to show itself.
    if (!widget_->isVisible() && !widget_->isHidden()) {
        pendente_ = true;
        return;
    }
    if (agendada_) return;
    agendada_ = true;
    QMetaObject::invokeMethod(
        this, [this] { refazer(); }, Qt::QueuedConnection);
}

void Ligacao::refazer() {
    agendada_ = false;
    pendente_ = false;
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

}  // namespace ui

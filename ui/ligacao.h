#pragma once
// Binding a widget to change-notifying holders: the widget refreshes what
// shows them at most once per turn of the event loop, however many of its
// holders changed in that turn; while a parent hides it (a page not shown)
// it waits and refreshes once when shown. The widget is the context: nothing outlives it.
//
//   ui::ligar(this, {&estado.n("organ.drive"), &estado.contadorCfg}, [this] { update(); });
#include <QObject>
#include <functional>
#include <initializer_list>

#include "nucleo/observavel.h"

class QWidget;

namespace ui {

class Ligacao final : public QObject {
public:
    Ligacao(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes, std::function<void()> refazer);

    // One more holder to follow.
    void seguir(const nucleo::Notificador &fonte);
    // How many times refazer ran.
    int refeitas() const { return refeitas_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void mudou();
    void refazer();

    QWidget *widget_;
    std::function<void()> refazer_;
    bool agendada_ = false;
    bool pendente_ = false;  // changed while hidden
    int refeitas_ = 0;
};

// Binds widget to the holders; the binding is a child of the widget.
Ligacao *ligar(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
               std::function<void()> refazer);

}  // namespace ui

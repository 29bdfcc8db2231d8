#pragma once
// Binding a widget to change-notifying holders: the widget refreshes what
// shows them at most once per turn of the event loop, however many of its
// holders changed in that turn; while a parent hides it (a page not shown)
// it waits and refreshes once when shown. The widget is the context: nothing outlives it.
// What follows holders that change at the rate MIDI comes in (held notes, the
// last controller) refreshes at most once per screen frame: a burst of
// messages costs one repaint, not one each.
//
//   ui::ligar(this, {&estado.n("organ.drive"), &estado.contadorCfg}, [this] { update(); });
#include <QObject>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "nucleo/observavel.h"
#include "nucleo/relogio.h"

class QWidget;

namespace ui {

class Ligacao final : public QObject {
public:
    Ligacao(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes, std::function<void()> refazer,
            bool porQuadro = false);

    // One more holder to follow.
    void seguir(const nucleo::Notificador &fonte);
    // How many times refazer ran.
    int refeitas() const { return refeitas_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void mudou();
    // How long the frame of the last refresh still runs; 0 when not paced.
    std::int64_t esperaDoQuadroMs() const;
    void refazer();

    QWidget *widget_;
    std::function<void()> refazer_;
    bool porQuadro_;
    std::optional<std::int64_t> ultimaUs_;  // the last refresh on the screens' clock
    std::unique_ptr<nucleo::Temporizador> fimDoQuadro_;
    bool agendada_ = false;
    bool pendente_ = false;  // changed while hidden
    int refeitas_ = 0;
};

// Binds widget to the holders; the binding is a child of the widget.
Ligacao *ligar(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
               std::function<void()> refazer);
// The same, refreshing at most once per screen frame: the first change after a
// quiet frame at the next turn, later ones when the frame is over.
Ligacao *ligarPorQuadro(QWidget *widget, std::initializer_list<const nucleo::Notificador *> fontes,
                        std::function<void()> refazer);

}  // namespace ui

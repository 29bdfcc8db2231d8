#pragma once
// Binding a widget to change-notifying holders: the widget refreshes what
// shows them at most once per turn of the event loop, however many of its
// holders changed in that turn; while a parent hides it (a page not shown)
// it waits and refreshes once when shown, or, if asked to refresh ahead, in an
// idle turn once its holders have been calm for a moment, its page then laid
// out again ahead (ui::aprontar). The widget is the context: nothing outlives it.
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

#include "nucleo/base/observavel.h"
#include "nucleo/base/relogio.h"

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
    // A change while hidden refreshes ahead rather than at the show: for what
    // is cheap to refresh, as a show must not wait for many refreshes at once.
    void adiantar() { adiantar_ = true; }

    // How long the holders of a hidden widget stay unchanged before it refreshes.
    static constexpr int calmaMs = 300;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void mudou();
    // How long the frame of the last refresh still runs; 0 when not paced.
    std::int64_t esperaDoQuadroMs() const;
    void refazer();
    // Waits until the holders of the hidden widget have been calm for calmaMs.
    void esperarCalma(int ms);
    void refazerEscondida();

    QWidget *widget_;
    std::function<void()> refazer_;
    bool porQuadro_;
    std::optional<std::int64_t> ultimaUs_;  // the last refresh on the screens' clock
    std::unique_ptr<nucleo::Temporizador> fimDoQuadro_;
    std::unique_ptr<nucleo::Temporizador> calma_;  // while hidden
    std::int64_t mudouUs_ = 0;                     // the last change while hidden, on the screens' clock
    bool agendada_ = false;
    bool pendente_ = false;  // changed while hidden
    bool adiantar_ = false;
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

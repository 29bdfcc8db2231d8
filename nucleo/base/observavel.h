#pragma once

// Change-notifying value holders: what the screens listen to.
//
// A holder keeps one value and tells its listeners when an assignment
// really changes it (an equal value notifies nobody). Everything happens on
// the UI thread, so listeners run right after the value is stored. Screens
// connect with themselves as the context so that no listener outlives its
// widget:
//
//   estado.n("master.volume").observar(this, [this] { update(); });

#include <QObject>

#include <cstdint>
#include <utility>

namespace nucleo {

// The signal half, shared by every holder type (a template cannot carry signals).
class Notificador : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Calls f each time the value changes while contexto is alive.
    template <class F>
    QMetaObject::Connection observar(const QObject *contexto, F &&f) const {
        return connect(this, &Notificador::mudou, contexto, std::forward<F>(f));
    }

Q_SIGNALS:
    void mudou() const;
};

template <class T>
class Observavel : public Notificador {
public:
    explicit Observavel(T inicial = T{}) : valor_(std::move(inicial)) {}

    const T &valor() const { return valor_; }
    operator const T &() const { return valor_; }

    // Stores v and notifies, unless v equals the current value.
    void definir(T v) { trocar(v); }
    Observavel &operator=(T v) {
        trocar(v);
        return *this;
    }

private:
    // Takes the caller's copy by reference: handing it on by value made a
    // second, moved-from string that GCC took for uninitialised.
    void trocar(T &v) {
        if (v == valor_) return;
        valor_ = std::move(v);
        Q_EMIT mudou();
    }

    T valor_;
};

// A holder that only counts up, so each step notifies.
class Contador : public Observavel<std::int64_t> {
public:
    void incrementar() { definir(valor() + 1); }
};

}  // namespace nucleo

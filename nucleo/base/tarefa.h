#pragma once

// The one asynchronous primitive of the app: Tarefa<T>, a coroutine result.
//
// - A coroutine returning Tarefa<T> starts at once and runs synchronously
//   until its first co_await of something not yet finished.
// - Any number of waiters may co_await the same Tarefa; each gets a copy of
//   the result, or the failure rethrown as the original exception. A waiter
//   whose handle is the only one left gets the result moved out instead (a
//   sample of a gigabyte is never copied); that handle holds no result after.
// - Waiters are resumed on the UI thread (the QCoreApplication's thread),
//   from the event loop, never nested inside the code that finished the work.
// - A failure nobody ever looked at reaches the handler set with
//   definirErroSemEspera when the last reference goes away, so no error is
//   silently lost.
//
// Everything except noFundo's work runs on the UI thread.
//
// Coroutine lambdas: captures live in the lambda object, not in the coroutine
// frame. Pass state as parameters, or keep the lambda alive until the work ends.
//
// GCC 12 destroys some temporaries twice when their full-expression holds a
// co_await: braced aggregates and lambdas whose members have destructors, and
// the arms of a ?: that make objects. Build those in a statement of their own
// (`const Tarefa<R> t = f(...); co_await t;`). Plain temporaries (a string
// from a literal, a call's result, S(...)) are safe in the awaited call.

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace nucleo {

// Receives failures of tasks that no waiter ever observed, and every other
// failure nothing above could handle (event handlers, timers).
void definirErroSemEspera(std::function<void(std::exception_ptr)> tratador);
// Hands erro to that handler; without one it becomes a warning.
void erroSemEspera(std::exception_ptr erro);

namespace detalhe {

// Queues f to run on the UI thread from its event loop (from any thread).
void naThreadDaUi(std::function<void()> f);

// The app's background workers, living as long as the application object.
// Not Qt's global pool: Qt's painting splits large image work over that one
// and waits for it on the UI thread, so a decode queued there made a paint wait.
QThreadPool &trabalhadores();

struct EstadoBase {
    bool pronto = false;
    bool erroVisto = false;
    std::exception_ptr erro;
    std::vector<std::function<void()>> esperando;

    EstadoBase() = default;
    EstadoBase(const EstadoBase &) = delete;
    EstadoBase &operator=(const EstadoBase &) = delete;
    ~EstadoBase() {
        if (erro && !erroVisto) erroSemEspera(erro);
    }

    void concluir() {
        pronto = true;
        if (!esperando.empty()) erroVisto = true;
        for (auto &f : esperando) naThreadDaUi(std::move(f));
        esperando.clear();
    }
    void falhar(std::exception_ptr e) {
        erro = std::move(e);
        concluir();
    }
    void relancarErro() {
        if (!erro) return;
        erroVisto = true;
        std::rethrow_exception(erro);
    }
};

template <class T>
struct Estado : EstadoBase {
    std::optional<T> valor;
    void cumprir(T v) {
        valor.emplace(std::move(v));
        concluir();
    }
    T resultado() {
        relancarErro();
        return *presente();
    }
    T levar() {
        relancarErro();
        T v = std::move(*presente());
        valor.reset();
        return v;
    }

private:
    std::optional<T> &presente() {
        if (!valor) throw std::logic_error("o resultado desta tarefa já foi levado");
        return valor;
    }
};

template <>
struct Estado<void> : EstadoBase {
    void cumprir() { concluir(); }
    void resultado() { relancarErro(); }
    void levar() { relancarErro(); }
};

template <class T, class Tarefa>
struct PromessaBase {
    std::shared_ptr<Estado<T>> estado = std::make_shared<Estado<T>>();
    Tarefa get_return_object() { return Tarefa(estado); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { estado->falhar(std::current_exception()); }
};

}  // namespace detalhe

template <class T = void>
class Tarefa {
public:
    using Tipo = T;

    struct promise_type : detalhe::PromessaBase<T, Tarefa> {
        template <class V>
        void return_value(V &&v) {
            this->estado->cumprir(T(std::forward<V>(v)));
        }
    };

    explicit Tarefa(std::shared_ptr<detalhe::Estado<T>> estado) : estado_(std::move(estado)) {}

    bool pronta() const { return estado_->pronto; }
    // The result of a finished task; rethrows its failure.
    T resultado() const { return estado_->resultado(); }

    // Calls f (with this task) on the UI thread once the task has finished,
    // unless contexto is destroyed first. f reads the outcome with resultado();
    // what f throws goes to the handler of definirErroSemEspera.
    template <class F>
    void quandoPronta(const QObject *contexto, F f) const {
        QPointer<const QObject> vivo(contexto);
        auto chamar = [vivo, f = std::move(f), t = *this]() mutable {
            if (!vivo) return;
            try {
                f(t);
            } catch (...) {  // never into the event loop
                erroSemEspera(std::current_exception());
            }
        };
        if (estado_->pronto) {
            estado_->erroVisto = true;
            detalhe::naThreadDaUi(std::move(chamar));
        } else {
            estado_->esperando.push_back(std::move(chamar));
        }
    }

    bool await_ready() const noexcept { return estado_->pronto; }
    void await_suspend(std::coroutine_handle<> h) const {
        estado_->esperando.push_back([h] { h.resume(); });
    }
    // Nobody else can read the result any more: it is moved, not copied.
    T await_resume() const { return estado_.use_count() == 1 ? estado_->levar() : estado_->resultado(); }

private:
    std::shared_ptr<detalhe::Estado<T>> estado_;
};

template <>
struct Tarefa<void>::promise_type : detalhe::PromessaBase<void, Tarefa<void>> {
    void return_void() { estado->cumprir(); }
};

// Finishes a Tarefa from outside a coroutine (a callback, a timer). UI thread.
template <class T = void>
class Promessa {
public:
    Tarefa<T> tarefa() const { return Tarefa<T>(estado_); }

    template <class... V>
    void cumprir(V &&...v) const {
        if (!estado_->pronto) estado_->cumprir(std::forward<V>(v)...);
    }
    void falhar(std::exception_ptr e) const {
        if (!estado_->pronto) estado_->falhar(std::move(e));
    }

private:
    std::shared_ptr<detalhe::Estado<T>> estado_ = std::make_shared<detalhe::Estado<T>>();
};

namespace detalhe {
// The promise taken out of a queued call, let go as soon as the call's
// statement ends. Qt may free the call itself later, from the thread that
// queued it: a promise still inside would keep a second reference to the
// result, and the one waiter would get a copy instead of the value moved.
template <class T>
Promessa<T> soltar(Promessa<T> &p) {
    return std::move(p);
}
}  // namespace detalhe

// Runs f() on a background worker and delivers its result (or the exception
// it threw) on the UI thread. f must not touch UI-thread state.
template <class F>
auto noFundo(F f) -> Tarefa<std::invoke_result_t<F &>> {
    using R = std::invoke_result_t<F &>;
    Promessa<R> promessa;
    Tarefa<R> tarefa = promessa.tarefa();
    detalhe::trabalhadores().start([promessa, f = std::move(f)]() mutable {
        std::function<void()> entregar;
        try {
            if constexpr (std::is_void_v<R>) {
                f();
                entregar = [p = std::move(promessa)]() mutable { detalhe::soltar(p).cumprir(); };
            } else {
                R r = f();
                entregar = [p = std::move(promessa), r = std::move(r)]() mutable {
                    detalhe::soltar(p).cumprir(std::move(r));
                };
            }
        } catch (...) {
            entregar = [p = std::move(promessa), e = std::current_exception()]() mutable {
                detalhe::soltar(p).falhar(e);
            };
        }
        try {
            detalhe::naThreadDaUi(std::move(entregar));
        } catch (...) {
            // The program is ending (the application object is gone while this
            // ran): nobody is left to take the result, and a throw out of a pool
            // thread would abort the exit.
        }
    });
    return tarefa;
}

}  // namespace nucleo

#pragma once

// A disk under the worker writer of preferences, in memory: it counts its
// writes and the threads they came from, keeps what each one carried, and
// can hold them at a gate, slow them down or fail them. Copies share one disk, so a test keeps one while
// the writer owns another.

#include "nucleo/servicos/preferencias.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace apoio {

class DiscoPreferenciasTeste : public nucleo::DiscoPreferencias {
public:
    using Textos = std::vector<std::pair<std::string, std::string>>;

    explicit DiscoPreferenciasTeste(std::map<std::string, std::string> inicial = {}) : d_(std::make_shared<Dados>()) {
        d_->dados = std::move(inicial);
    }

    std::map<std::string, std::string> lerTudo() override {
        std::lock_guard l(d_->m);
        return d_->dados;
    }
    void gravar(const Textos &textos) override {
        std::unique_lock l(d_->m);
        d_->emCurso = true;
        d_->mudou.notify_all();
        d_->mudou.wait(l, [&] { return d_->aberto; });
        if (d_->demora.count()) {
            l.unlock();
            std::this_thread::sleep_for(d_->demora);
            l.lock();
        }
        ++d_->escritas;
        d_->threads.push_back(std::this_thread::get_id());
        d_->emCurso = false;
        d_->mudou.notify_all();
        if (d_->falhar) throw std::runtime_error("disco cheio");
        for (const auto &[k, t] : textos) d_->dados[k] = t;
        d_->gravadas.push_back(textos);
    }
    std::string onde() const override { return "/memoria/prefs.ini"; }

    // Writes wait at the gate while it is closed.
    void fechar() {
        definir([&] { d_->aberto = false; });
    }
    void abrir() {
        definir([&] { d_->aberto = true; });
    }
    void demorar(std::chrono::milliseconds d) {
        definir([&] { d_->demora = d; });
    }
    void falhar(bool sim) {
        definir([&] { d_->falhar = sim; });
    }
    // Waits until a write has reached the disk (and maybe its gate).
    void esperarEscrita() {
        std::unique_lock l(d_->m);
        d_->mudou.wait(l, [&] { return d_->emCurso; });
    }
    bool emCurso() {
        std::lock_guard l(d_->m);
        return d_->emCurso;
    }
    int escritas() {
        std::lock_guard l(d_->m);
        return d_->escritas;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard l(d_->m);
        return d_->threads;
    }
    // What each write that went through carried, in its order.
    std::vector<Textos> gravadas() {
        std::lock_guard l(d_->m);
        return d_->gravadas;
    }
    std::optional<std::string> valor(const std::string &chave) {
        std::lock_guard l(d_->m);
        const auto it = d_->dados.find(chave);
        return it == d_->dados.end() ? std::nullopt : std::optional(it->second);
    }

private:
    template <class F>
    void definir(F f) {
        std::lock_guard l(d_->m);
        f();
        d_->mudou.notify_all();
    }

    struct Dados {
        std::mutex m;
        std::condition_variable mudou;
        std::map<std::string, std::string> dados;
        bool aberto = true;
        bool falhar = false;
        bool emCurso = false;
        std::chrono::milliseconds demora{0};
        int escritas = 0;
        std::vector<std::thread::id> threads;
        std::vector<Textos> gravadas;
    };
    std::shared_ptr<Dados> d_;
};

}  // namespace apoio

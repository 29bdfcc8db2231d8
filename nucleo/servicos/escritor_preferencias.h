#pragma once

// The preferences store as the app sees it: reads come from memory, writes
// are handed to one worker that writes them to the disk in order. A burst of
// writes becomes one: each key keeps only its newest text, in the place it
// was first handed over in. The texts handed over together always reach the
// disk in the same write. A failed write keeps its texts and tries again with
// the next change (or at quit), and is reported on the UI thread.

#include "nucleo/servicos/preferencias.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace nucleo {

class EscritorPreferencias final : public ArmazemPreferencias {
public:
    // Reads everything the disk holds at once, on the calling thread.
    explicit EscritorPreferencias(std::unique_ptr<DiscoPreferencias> disco,
                                  std::chrono::milliseconds juntar = std::chrono::milliseconds(50));
    // Writes what is still pending, then stops the worker.
    ~EscritorPreferencias() override;

    std::optional<std::string> ler(const std::string &chave) override;
    std::vector<std::string> chaves() override;
    void gravarJuntos(std::vector<TextoPreferencia> textos) override;
    // Waits until everything handed over has been tried once more (failed texts included).
    void sincronizar() override;
    std::string onde() const override;
    void aoGravar(std::function<void(const ResultadoGravacao &)> aviso) override;

private:
    // A text made once, by whichever needs it first: the worker, or a read
    // that comes before the worker got to it.
    class Texto {
    public:
        explicit Texto(std::string pronto);
        explicit Texto(std::function<std::string()> fazer) : fazer_(std::move(fazer)) {}
        const std::string &texto();

    private:
        std::once_flag feito_;
        std::function<std::string()> fazer_;
        std::string texto_;
    };

    // Texts under their keys, in the order they were handed over; each key once.
    using Fila = std::vector<std::pair<std::string, std::shared_ptr<Texto>>>;
    // Puts t in the place chave has in fila, or at its end.
    static void porNaFila(Fila &fila, const std::string &chave, std::shared_ptr<Texto> t);

    void trabalhar();
    // One write of everything pending; the lock is held on entry and exit.
    void gravarLote(std::unique_lock<std::mutex> &trava);
    void avisar(ResultadoGravacao r);

    const std::unique_ptr<DiscoPreferencias> disco_;
    const std::chrono::milliseconds juntar_;
    QObject receptor_;  // lives on the UI thread: reports reach it there

    std::mutex mutex_;
    std::condition_variable acordar_;
    std::condition_variable feito_;
    std::map<std::string, std::shared_ptr<Texto>> valores_;  // what reads see: the newest text of each key
    Fila pendentes_;
    std::map<std::string, std::string> noDisco_;  // the worker's: written successfully (or read at start)
    bool novos_ = false;                          // handed over since the last write began
    bool fim_ = false;
    bool pressa_ = false;          // someone waits: no time to gather a burst
    std::uint64_t entregues_ = 0;  // hand-overs counted
    std::uint64_t tentados_ = 0;   // hand-overs covered by a finished write
    std::function<void(const ResultadoGravacao &)> aviso_;
    std::thread trabalhador_;
};

}  // namespace nucleo

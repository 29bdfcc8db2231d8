/*
 * Serves preference reads from memory and leaves the disk writing to one worker thread.
 * gravarJuntos puts each text both in the map that reads use and in the pending queue, then wakes
 * the worker, which gathers more for a moment and writes the whole queue in one call. One mutex
 * guards the map, queue, flags and counters; noDisco_ goes without it, since after construction
 * only the worker touches it.
 */
#include "nucleo/servicos/escritor_preferencias.h"

#include <algorithm>
#include <exception>
#include <variant>

namespace nucleo {

EscritorPreferencias::Texto::Texto(std::string pronto) : texto_(std::move(pronto)) {
    // Uses up the flag, so texto() never calls the empty fazer_, which would throw.
    std::call_once(feito_, [] {});
}

const std::string &EscritorPreferencias::Texto::texto() {
    // If fazer_ throws, the flag stays unset and the next caller tries again.
    std::call_once(feito_, [this] {
        texto_ = fazer_();
        fazer_ = nullptr;
    });
    return texto_;
}

EscritorPreferencias::EscritorPreferencias(std::unique_ptr<DiscoPreferencias> disco, std::chrono::milliseconds juntar)
    : disco_(std::move(disco)), juntar_(juntar) {
    noDisco_ = disco_->lerTudo();
    for (const auto &[chave, texto] : noDisco_) valores_[chave] = std::make_shared<Texto>(texto);
    trabalhador_ = std::thread([this] { trabalhar(); });
}

EscritorPreferencias::~EscritorPreferencias() {
    {
        std::lock_guard trava(mutex_);
        fim_ = true;
    }
    acordar_.notify_all();
    trabalhador_.join();
}

std::optional<std::string> EscritorPreferencias::ler(const std::string &chave) {
    std::shared_ptr<Texto> t;
    {
        std::lock_guard trava(mutex_);
        const auto it = valores_.find(chave);
        if (it == valores_.end()) return std::nullopt;
        t = it->second;
    }
    // Made outside the lock, so a slow text holds up no other caller; the shared pointer keeps it
    // alive if a newer one replaces it meanwhile.
    return t->texto();
}

std::vector<std::string> EscritorPreferencias::chaves() {
    std::lock_guard trava(mutex_);
    std::vector<std::string> r;
    for (const auto &[chave, t] : valores_) r.push_back(chave);
    return r;
}

void EscritorPreferencias::gravarJuntos(std::vector<TextoPreferencia> textos) {
    Fila novos;
    for (auto &[chave, texto] : textos)
        novos.emplace_back(std::move(chave),
                           std::visit([](auto &t) { return std::make_shared<Texto>(std::move(t)); }, texto));
    // One lock for the whole group: the worker can't take half of it.
    std::lock_guard trava(mutex_);
    for (auto &[chave, t] : novos) {
        valores_[chave] = t;
        porNaFila(pendentes_, chave, std::move(t));
    }
    ++entregues_;
    novos_ = true;
    acordar_.notify_all();
}

void EscritorPreferencias::porNaFila(Fila &fila, const std::string &chave, std::shared_ptr<Texto> t) {
    // With a, b queued, a new a gives a (new), b.
    const auto lugar = std::find_if(fila.begin(), fila.end(), [&](const auto &par) { return par.first == chave; });
    if (lugar == fila.end())
        fila.emplace_back(chave, std::move(t));
    else
        lugar->second = std::move(t);
}

void EscritorPreferencias::sincronizar() {
    std::unique_lock trava(mutex_);
    // After a failed write the counters are equal but the queue isn't empty, so this goes on and
    // forces another try.
    if (pendentes_.empty() && tentados_ == entregues_) return;
    // Takes a number of its own: with 4 counted it waits for 5, so a write already under way,
    // which covers 4, doesn't release it.
    const std::uint64_t alvo = ++entregues_;
    novos_ = true;
    pressa_ = true;
    acordar_.notify_all();
    feito_.wait(trava, [&] { return tentados_ >= alvo; });
}

std::string EscritorPreferencias::onde() const { return disco_->onde(); }

void EscritorPreferencias::aoGravar(std::function<void(const ResultadoGravacao &)> aviso) {
    std::lock_guard trava(mutex_);
    aviso_ = std::move(aviso);
}

void EscritorPreferencias::trabalhar() {
    std::unique_lock trava(mutex_);
    while (true) {
        acordar_.wait(trava, [&] { return novos_ || fim_; });
        if (fim_) break;
        // The rest of a burst joins this write, unless someone waits for it.
        acordar_.wait_for(trava, juntar_, [&] { return fim_ || pressa_; });
        gravarLote(trava);
    }
    if (!pendentes_.empty()) gravarLote(trava);
}

void EscritorPreferencias::gravarLote(std::unique_lock<std::mutex> &trava) {
    Fila lote = std::move(pendentes_);
    pendentes_.clear();
    novos_ = false;
    pressa_ = false;
    // Read before unlocking: what is handed over during the write belongs to the next one.
    const std::uint64_t cobre = entregues_;
    trava.unlock();

    // Texts equal to what the disk holds are not written again.
    std::vector<std::pair<std::string, std::string>> textos;
    std::optional<std::string> erro;
    try {
        for (auto &[chave, t] : lote) {
            const std::string &texto = t->texto();
            const auto gravado = noDisco_.find(chave);
            if (gravado == noDisco_.end() || gravado->second != texto) textos.emplace_back(chave, texto);
        }
        if (!textos.empty()) disco_->gravar(textos);
    } catch (const std::exception &e) {
        erro = e.what();
    } catch (...) {
        erro = "falha desconhecida";
    }

    trava.lock();
    ResultadoGravacao r;
    if (erro) {
        // Kept for the next try, before what came meanwhile; a newer text of a key wins.
        for (const auto &[chave, t] : lote) r.chaves.push_back(chave);
        // If a, b failed while b (new), c came in, the queue becomes a, b (new), c.
        for (auto &[chave, t] : pendentes_) porNaFila(lote, chave, std::move(t));
        pendentes_ = std::move(lote);
    } else {
        for (auto &[chave, texto] : textos) {
            r.chaves.push_back(chave);
            noDisco_[chave] = std::move(texto);
        }
    }
    r.erro = std::move(erro);
    // Moves on after a failure too, or sincronizar would wait forever on a failing disk.
    tentados_ = cobre;
    feito_.notify_all();
    if (!r.chaves.empty()) avisar(std::move(r));
}

void EscritorPreferencias::avisar(ResultadoGravacao r) {
    // Runs under the lock, so the callback is copied and queued to receptor_'s thread, where it
    // can call back into this object without deadlock.
    if (fim_ || !aviso_) return;
    QMetaObject::invokeMethod(
        &receptor_, [aviso = aviso_, r = std::move(r)] { aviso(r); }, Qt::QueuedConnection);
}

}  // namespace nucleo

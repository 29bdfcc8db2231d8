#pragma once
// The key-value store of string preferences kept between runs.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nucleo {

// How one write to the store ended.
struct ResultadoGravacao {
    std::vector<std::string> chaves;  // the keys it carried
    std::optional<std::string> erro;  // none: on disk
};

class ArmazemPreferencias {
public:
    virtual ~ArmazemPreferencias() = default;
    // Nothing when the key was never written.
    virtual std::optional<std::string> ler(const std::string &chave) = 0;
    // Hands the text over and returns at once; callers never wait for the disk.
    virtual void gravar(const std::string &chave, const std::string &texto) = 0;
    // The same, for a text that is costly to make: fazerTexto runs where the
    // store writes (a worker), so it must own everything it reads.
    virtual void gravarDepois(const std::string &chave, std::function<std::string()> fazerTexto) {
        gravar(chave, fazerTexto());
    }
    // Finishes every write handed over so far (at quit).
    virtual void sincronizar() {}
    // Where the store keeps its texts, for the player ("" when not in a file).
    virtual std::string onde() const { return {}; }
    // Each write's end, reported on the UI thread.
    virtual void aoGravar(std::function<void(const ResultadoGravacao &)> /*aviso*/) {}
};

// The disk under a store written by a worker: every call but lerTudo comes
// from that worker, one at a time.
class DiscoPreferencias {
public:
    virtual ~DiscoPreferencias() = default;
    virtual std::map<std::string, std::string> lerTudo() = 0;
    // All of them or none; throws with the reason when they could not be written.
    virtual void gravar(const std::vector<std::pair<std::string, std::string>> &textos) = 0;
    virtual std::string onde() const { return {}; }
};

}  // namespace nucleo

#pragma once
// The key-value store of string preferences kept between runs.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nucleo {

// How one write to the store ended.
struct ResultadoGravacao {
    std::vector<std::string> chaves;  // the keys it carried
    std::optional<std::string> erro;  // none: on disk; else the reason, in Portuguese (idioma::traduzido shows it)
};

// One key's new text: ready, or, when it is costly to make, a function that
// makes it where the store writes (a worker), so it must own everything it reads.
struct TextoPreferencia {
    std::string chave;
    std::variant<std::string, std::function<std::string()>> texto;
};

class ArmazemPreferencias {
public:
    virtual ~ArmazemPreferencias() = default;
    // Nothing when the key was never written.
    virtual std::optional<std::string> ler(const std::string &chave) = 0;
    // Every key the store holds.
    virtual std::vector<std::string> chaves() = 0;
    // Hands the texts of one save over and returns at once; callers never
    // wait for the disk. They reach it together, in one write, in this order.
    virtual void gravarJuntos(std::vector<TextoPreferencia> textos) = 0;
    void gravar(const std::string &chave, std::string texto) { gravarJuntos({{chave, std::move(texto)}}); }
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
    // All of them or none, in one write, in this order; throws with the
    // reason (in Portuguese) when they could not be written.
    virtual void gravar(const std::vector<std::pair<std::string, std::string>> &textos) = 0;
    virtual std::string onde() const { return {}; }
};

}  // namespace nucleo

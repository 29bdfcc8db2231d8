#pragma once
// The key-value store of string preferences kept between runs.
#include <optional>
#include <string>

namespace nucleo {

class ArmazemPreferencias {
public:
    virtual ~ArmazemPreferencias() = default;
    // Nothing when the key was never written.
    virtual std::optional<std::string> ler(const std::string &chave) = 0;
    // Starts the write and returns at once; callers never wait for it.
    virtual void gravar(const std::string &chave, const std::string &texto) = 0;
    // Finishes pending writes (at quit).
    virtual void sincronizar() {}
};

}  // namespace nucleo

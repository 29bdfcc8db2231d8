// Preferences kept in memory for this run only, until the settings-file
// store exists.
#include <map>

#include "plataforma/plataforma.h"

namespace {

class PreferenciasEmMemoria final : public ArmazemPreferencias {
public:
    std::optional<std::string> ler(const std::string& chave) override {
        auto it = valores_.find(chave);
        if (it == valores_.end()) return std::nullopt;
        return it->second;
    }
    void gravar(const std::string& chave, const std::string& texto) override { valores_[chave] = texto; }

private:
    std::map<std::string, std::string> valores_;
};

}  // namespace

std::unique_ptr<ArmazemPreferencias> plataforma::preferencias() {
    return std::make_unique<PreferenciasEmMemoria>();
}

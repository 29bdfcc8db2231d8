#pragma once
// The key-value store of string preferences kept between runs.
#include <QString>
#include <optional>

class ArmazemPreferencias {
public:
    virtual ~ArmazemPreferencias() = default;
    // Nothing when the key was never written.
    virtual std::optional<QString> ler(const QString& chave) = 0;
    // Starts the write and returns at once; callers never wait for it.
    virtual void escrever(const QString& chave, const QString& texto) = 0;
};

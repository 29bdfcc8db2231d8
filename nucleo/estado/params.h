#pragma once

// The parameter table: every sound setting a screen shows, a program stores
// or a controller moves, with its range, default, step, control scale,
// display text and engine id (group * 100 + index; -1 = handled by the app).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nucleo {

struct Param {
    std::string chave;
    int motor = -1;  // engine parameter id, -1 = app only
    double min = 0, max = 1, padrao = 0;
    bool log = false;
    double passo = 0;  // 0 = continuous
    std::string (*fmt)(double) = nullptr;
    double (*conv)(double) = nullptr;  // value -> engine unit; null = unchanged

    // The value limited to min..max (NaN stays NaN for the caller to refuse).
    double limitar(double v) const;
    // The nearest whole multiple of the step (halves away from zero).
    double ajustarPasso(double v) const;
    // Control position 0..1 of a value, and back.
    double norm(double v) const;
    double deNorm(double x) const;
    std::string texto(double v) const { return fmt(v); }
    double paraMotor(double v) const { return conv ? conv(v) : v; }
};

class TabelaParams {
public:
    explicit TabelaParams(std::vector<Param> lista);

    // Throws std::out_of_range naming the key when it is not in the table.
    const Param &at(std::string_view chave) const;
    const Param *procurar(std::string_view chave) const;
    bool contem(std::string_view chave) const { return procurar(chave) != nullptr; }

    // Table order: every walk over all parameters goes this way.
    auto begin() const { return lista_.begin(); }
    auto end() const { return lista_.end(); }
    std::size_t size() const { return lista_.size(); }
    std::size_t indiceDe(std::string_view chave) const;  // position in table order

private:
    std::vector<Param> lista_;
    std::unordered_map<std::string_view, std::size_t> indice_;
};

// The table, built at first use.
const TabelaParams &params();

}  // namespace nucleo

#pragma once

// Erros: the log of every unexpected error of the run, for support.
//
// Entries go to "erros.log" in the logs folder once start-up knows it; before
// that they only count. The log is rotated by size, keeping one older file,
// "erros.antigo.log". Recording never raises and never interleaves entries:
// Qt may report from any thread, so one lock covers a whole entry.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nucleo {

class Erros {
public:
    static constexpr std::uintmax_t kTamanhoMaximo = 204800;  // bytes before a rotation
    static constexpr int kLinhasDePilha = 12;

    // The instance of the run, created at first use.
    static Erros &i();

    Erros() = default;
    Erros(const Erros &) = delete;
    Erros &operator=(const Erros &) = delete;

    // Installs the hooks, the first time only: Qt's critical and fatal
    // messages (tagged with their logging category, else "qt"; the handler
    // installed before still gets every message) and the failures nothing
    // handled — tasks nobody awaited, event handlers, timers — tagged
    // "assincrono". Errors from then on go to this instance.
    void ligar();

    // Records one error: the whole text, the first 12 non-blank lines of the
    // stack, a tag ("" for none).
    void registrar(std::string_view erro, std::string_view pilha, std::string_view tag) noexcept;
    void registrar(std::exception_ptr erro, std::string_view pilha, std::string_view tag) noexcept;

    // Where "erros.log" goes; none until start-up sets it.
    void definirPastaLog(std::optional<std::filesystem::path> pasta);
    // That folder + "/erros.log", or none.
    std::optional<std::filesystem::path> arquivo() const;

    int contagem() const;
    // "[tag] " + the first line of the last error's text.
    std::optional<std::string> ultimoErro() const;

private:
    void escrever(const std::string &entrada);

    mutable std::mutex trava_;
    std::optional<std::filesystem::path> pastaLog_;
    int contagem_ = 0;
    std::optional<std::string> ultimoErro_;
    bool ligado_ = false;
};

// The stack of the calling thread, one frame a line (for the hooks).
std::string pilhaAtual();

}  // namespace nucleo

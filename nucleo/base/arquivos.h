#pragma once

// Files the app writes itself: whole files and private folders.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "nucleo/base/tarefa.h"
#include "nucleo/servicos/preferencias.h"

namespace nucleo::arquivos {

// Writes bytes to a file (replacing one) and flushes it; fails with the
// file's name.
void gravar(const std::filesystem::path &destino, std::span<const std::uint8_t> bytes);

// The same a piece at a time, for what is never held whole.
class Escrita {
public:
    explicit Escrita(const std::filesystem::path &destino);
    void escrever(std::span<const std::uint8_t> bytes);
    // Flushes: the file is whole only once this has returned.
    void fechar();

private:
    void conferir();
    std::filesystem::path destino_;
    std::ofstream f_;
};

// Whole text files under their paths, for the worker writer: the app's own
// files are written off the UI thread as the preferences are.
class Disco final : public DiscoPreferencias {
public:
    std::map<std::string, std::string> lerTudo() override { return {}; }
    void gravar(const std::vector<std::pair<std::string, std::string>> &textos) override;
};

// A new folder only this process uses, named prefixo and six random
// characters, inside pasta.
std::filesystem::path pastaTemporaria(const std::filesystem::path &pasta, const std::string &prefixo);

// Deletes folders with all they hold on a worker, ignoring failures.
Tarefa<void> apagarPastas(std::vector<std::filesystem::path> pastas);

}  // namespace nucleo::arquivos

#pragma once

// Zip archives written by libzip for the import tests and benchmarks: any
// entry name as it stands (also "../" and absolute ones), stored or deflated,
// folders and symbolic links.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace apoio {

struct EntradaZip {
    std::string nome;
    std::vector<std::uint8_t> dados;
    bool comprimir = true;
    bool link = false;   // a symbolic link whose target is dados
    bool pasta = false;  // a folder entry (nome ends in "/")
};

void gravarZip(const std::filesystem::path &destino, const std::vector<EntradaZip> &entradas);
std::vector<std::uint8_t> bytesDeZip(const std::vector<EntradaZip> &entradas);

std::vector<std::uint8_t> bytesDeTexto(const std::string &texto);

}  // namespace apoio

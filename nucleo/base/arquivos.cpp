/*
 * Writes files whole or piece by piece, makes temporary folders and deletes folders on a worker.
 * Both forms of gravar end in an Escrita, which its constructor opens, escrever feeds and fechar
 * finishes. The stream state is checked after the opening, each write and the flush, and a failure
 * becomes an exception.
 */
#include "nucleo/base/arquivos.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace nucleo::arquivos {

void gravar(const std::filesystem::path &destino, std::span<const std::uint8_t> bytes) {
    Escrita e(destino);
    e.escrever(bytes);
    e.fechar();
}

void Disco::gravar(const std::vector<std::pair<std::string, std::string>> &textos) {
    for (const auto &[caminho, texto] : textos)
        arquivos::gravar(caminho, {reinterpret_cast<const std::uint8_t *>(texto.data()), texto.size()});
}

Escrita::Escrita(const std::filesystem::path &destino)
    : destino_(destino), f_(destino, std::ios::binary | std::ios::trunc) {
    conferir();
}

void Escrita::escrever(std::span<const std::uint8_t> bytes) {
    f_.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    conferir();
}

void Escrita::fechar() {
    f_.flush();
    conferir();
    f_.close();
}

// errno may be zero although the stream failed; EIO then keeps the exception from carrying a
// success code.
void Escrita::conferir() {
    if (!f_) throw std::system_error(errno ? errno : EIO, std::generic_category(), destino_.filename().string());
}

std::filesystem::path pastaTemporaria(const std::filesystem::path &pasta, const std::string &prefixo) {
    std::string molde = (pasta / (prefixo + "XXXXXX")).string();
    // mkdtemp replaces the six X in place, so molde holds the real folder name afterwards.
    if (!::mkdtemp(molde.data())) throw std::system_error(errno, std::generic_category(), molde);
    return molde;
}

Tarefa<void> apagarPastas(std::vector<std::filesystem::path> pastas) {
    return noFundo([pastas = std::move(pastas)] {
        for (const auto &p : pastas) {
            // The error_code overload keeps one folder that can't be removed from stopping the
            // rest.
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    });
}

}  // namespace nucleo::arquivos

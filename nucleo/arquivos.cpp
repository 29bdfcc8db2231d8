/*
 * Writes whole files, makes temporary folders and deletes folders in the background. The first two
 * run on the caller's thread and report failure as std::system_error, while deletion is handed to
 * noFundo and ignores its errors.
 */
#include "nucleo/arquivos.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace nucleo::arquivos {

void gravar(const std::filesystem::path &destino, std::span<const std::uint8_t> bytes) {
    std::ofstream f(destino, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Buffered bytes may fail only when they reach the system, so the flush comes before the last
    // check.
    if (f) f.flush();
    if (!f) throw std::system_error(errno ? errno : EIO, std::generic_category(), destino.filename().string());
}

std::filesystem::path pastaTemporaria(const std::filesystem::path &pasta, const std::string &prefixo) {
    std::string molde = (pasta / (prefixo + "XXXXXX")).string();
    if (!::mkdtemp(molde.data())) throw std::system_error(errno, std::generic_category(), molde);
    return molde;
}

Tarefa<void> apagarPastas(std::vector<std::filesystem::path> pastas) {
    return noFundo([pastas = std::move(pastas)] {
        for (const auto &p : pastas) {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    });
}

}  // namespace nucleo::arquivos

#include "zip_teste.h"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace apoio {

void gravarZip(const std::filesystem::path &destino, const std::vector<EntradaZip> &entradas) {
    int erro = 0;
    zip_t *z = zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) throw std::runtime_error("zip_open: " + std::to_string(erro));
    for (const auto &e : entradas) {
        zip_int64_t i = -1;
        if (e.pasta) {
            i = zip_dir_add(z, e.nome.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *s = zip_source_buffer(z, e.dados.data(), e.dados.size(), 0);
            i = zip_file_add(z, e.nome.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (i < 0) zip_source_free(s);
        }
        if (i < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
        zip_set_file_compression(z, zip_uint64_t(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.link) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(z));
}

std::vector<std::uint8_t> bytesDeZip(const std::vector<EntradaZip> &entradas) {
    const auto p = std::filesystem::temp_directory_path() / ("orvalis_zip_" + std::to_string(::getpid()) + ".zip");
    gravarZip(p, entradas);
    std::ifstream f(p, std::ios::binary);
    std::vector<std::uint8_t> b(std::istreambuf_iterator<char>(f), {});
    std::filesystem::remove(p);
    return b;
}

std::vector<std::uint8_t> bytesDeTexto(const std::string &texto) { return {texto.begin(), texto.end()}; }

}  // namespace apoio

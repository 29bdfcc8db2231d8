/*
 * Writes zip archives through libzip, either from a list of entries held in memory or as one entry
 * whose bytes are generated while they are read. libzip reads the data of an entry only in
 * zip_close(), so sources and buffers must stay valid until then. Failures to open, add or close
 * are thrown as std::runtime_error. bytesDeZip() goes through a temporary file and reads it back.
 */
#include "zip_teste.h"

#include "gerado.h"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
            // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it,
            // so entradas must stay unchanged until zip_close().
            zip_source_t *s = zip_source_buffer(z, e.dados.data(), e.dados.size(), 0);
            // With the overwrite flag a repeated file name replaces the earlier entry, so the last
            // one wins. A successful add takes over the source, which is why it is freed here only
            // on failure.
            i = zip_file_add(z, e.nome.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (i < 0) zip_source_free(s);
        }
        if (i < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
        zip_set_file_compression(z, zip_uint64_t(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // Unix keeps the file mode in the upper 16 bits of the attributes: S_IFLNK | 0777 is
        // 0xA1FF, stored as 0xA1FF0000. This marks the entry as a link, with its data as the
        // target.
        if (e.link) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(z));
}

namespace {

// A libzip source that makes its bytes as they are read.
struct Gerado {
    std::uint64_t tamanho;
    std::uint64_t feito = 0;
};

// Answers libzip's source commands. Opening rewinds the count, so the source can be read again
// from the start.
zip_int64_t gerar(void *estado, void *dados, zip_uint64_t n, zip_source_cmd_t comando) {
    auto *g = static_cast<Gerado *>(estado);
    switch (comando) {
    case ZIP_SOURCE_OPEN: g->feito = 0; return 0;
    case ZIP_SOURCE_READ: {
        // For a size of 10 and reads of 8, this gives 8, then 2, then 0, which tells libzip the
        // data has ended.
        const std::uint64_t m = std::min<std::uint64_t>(n, g->tamanho - g->feito);
        auto *b = static_cast<std::uint8_t *>(dados);
        // Each byte depends on its position in the entry, not on how the reads were split.
        for (std::uint64_t i = 0; i < m; ++i) b[i] = byteGerado(g->feito + i);
        g->feito += m;
        return zip_int64_t(m);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(dados);
        zip_stat_init(st);
        st->size = g->tamanho;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    // libzip expects two ints here, its own error code and the system's; both are zero because
    // generating cannot fail.
    case ZIP_SOURCE_ERROR: static_cast<int *>(dados)[0] = static_cast<int *>(dados)[1] = 0; return 2 * sizeof(int);
    // Releases the state allocated in gravarZipGerado(); libzip sends this command when it drops
    // the source, so nothing else may delete it.
    case ZIP_SOURCE_FREE: delete g; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

}  // namespace

// The content is never held whole in memory, so tamanho may be far larger than a buffer could be.
// Storing it uncompressed makes the archive slightly larger than tamanho.
void gravarZipGerado(const std::filesystem::path &destino, const std::string &nome, std::uint64_t tamanho) {
    int erro = 0;
    zip_t *z = zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) throw std::runtime_error("zip_open: " + std::to_string(erro));
    zip_source_t *s = zip_source_function(z, gerar, new Gerado{tamanho});
    const zip_int64_t i = zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(s);
        throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(z));
}

std::vector<std::uint8_t> bytesDeZip(const std::vector<EntradaZip> &entradas) {
    // The process id keeps test programs running side by side from sharing the file; calls within
    // one process reuse the path one after another.
    const auto p = std::filesystem::temp_directory_path() / ("orvalis_zip_" + std::to_string(::getpid()) + ".zip");
    gravarZip(p, entradas);
    std::ifstream f(p, std::ios::binary);
    std::vector<std::uint8_t> b(std::istreambuf_iterator<char>(f), {});
    std::filesystem::remove(p);
    return b;
}

std::vector<std::uint8_t> bytesDeTexto(const std::string &texto) { return {texto.begin(), texto.end()}; }

}  // namespace apoio

#pragma once

// The sources of one import: every input file by a relative key ("Piano/
// samples/C4.wav") with a way to get its bytes, in the order the import
// handles them. Archives are replaced by their entries (read only when used,
// never unpacked to disk), NCW samples by WAV files in a temporary folder,
// and the resolver finds the source a description names even when its
// case, extension or folder differ. Everything here is untrusted input:
// every count and size has a cap, and keys are normalised paths, so nothing
// a key says can reach outside the import.

#include "formatos/erro.h"
#include "nucleo/base/tarefa.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nucleo::importador {

using Bytes = std::vector<std::uint8_t>;
using Progresso = std::function<void(const std::string &)>;

// The caps, deadlines and code-host addresses; tests lower and redirect them.
struct Config {
    std::uint64_t maxEntradas = 100000;                     // entries of one archive, sources of one import
    std::uint64_t maxEntrada = std::uint64_t{2} << 30;      // declared size of one entry or file read whole
    std::uint64_t razaoMinimaAcima = 1u << 20;              // entries above this size ...
    std::uint64_t maxRazao = 1000;                          // ... may expand at most this many times
    std::uint64_t maxRazaoArquivo = 100;                    // a whole archive, small entries too ...
    std::uint64_t pisoRazaoArquivo = 16u << 20;             // ... once it declares more than this
    std::uint64_t maxImportacao = std::uint64_t{32} << 30;  // bytes stored by one import
    std::uint64_t maxTexto = 32u << 20;                     // an SFZ or DecentSampler text
    std::uint64_t maxDownload = std::uint64_t{4} << 30;
    std::uint64_t maxListagem = 64u << 20;
    int maxRedirecionamentos = 5;
    int prazoMs = 60000;  // a download, the listing too, may go this long without a byte
    std::string apiCodigo = "https://api.github.com";
    std::string rawCodigo = "https://raw.githubusercontent.com";
    std::string webCodigo = "github.com";
    // Where the library page's free online libraries come from: the owners of
    // their code-host repositories and the mirror of the General MIDI font.
    std::string donoSalamander = "sfzinstruments";
    std::string donoVersilian = "sgossner";
    std::string espelhoMuseScore = "https://ftp.osuosl.org";
    // The bytes that can still be written in a folder's file system.
    std::function<std::uint64_t(const std::filesystem::path &)> espacoLivre = [](const std::filesystem::path &p) {
        return std::uint64_t(std::filesystem::space(p).available);
    };
};
Config &config();

// A source larger than it may be, refused before anything was written.
struct ErroGrandeDemais : formatos::ErroFormato {
    using ErroFormato::ErroFormato;
};

// Audio extensions in the order the resolver tries them.
const std::vector<std::string> &extensoesAudio();

// The open-file dialog's filters, "Name (*.ext *.ext)": every file an import
// reads first, then each kind, in the player's language.
std::vector<std::string> filtrosDeImportacao();

// One import source: a file on disk, or a loader of bytes, which may also
// write them into a file as they come.
struct Fonte {
    using Gravar = std::function<Tarefa<std::uint64_t>(std::filesystem::path destino, std::uint64_t limite)>;

    std::optional<std::filesystem::path> caminho;
    std::function<Tarefa<Bytes>()> carregar;
    Gravar gravar;                         // never holds the bytes whole; returns how many
    std::optional<std::uint64_t> tamanho;  // declared by an archive: a cap refuses it unread

    static Fonte doDisco(std::filesystem::path caminho);
    static Fonte carregada(std::function<Tarefa<Bytes>()> carregar, std::optional<std::uint64_t> tamanho = {},
                           Gravar gravar = {});

    // The bytes, read on a worker; more than limite is an error.
    Tarefa<Bytes> bytes(std::uint64_t limite) const;
    // The bytes into the file destino (made anew), a piece at a time where the
    // source allows; returns how many. More than limite is an error, found
    // before writing when the size is known.
    Tarefa<std::uint64_t> gravarEm(std::filesystem::path destino, std::uint64_t limite) const;
};

// Sources by key in insertion order, with an index. Replacing a key keeps
// its place; more than config().maxEntradas keys is an error.
class Fontes {
public:
    using Par = std::pair<std::string, Fonte>;

    Fontes() = default;
    Fontes(Fontes &&) = default;  // a moved list keeps the iterators the index holds
    Fontes &operator=(Fontes &&) = default;
    Fontes(const Fontes &) = delete;
    Fontes &operator=(const Fontes &) = delete;

    void por(const std::string &chave, Fonte fonte);
    void tirar(const std::string &chave);
    const Fonte *achar(const std::string &chave) const;
    std::vector<std::string> chaves() const;
    std::size_t size() const { return pares_.size(); }
    bool empty() const { return pares_.empty(); }
    auto begin() const { return pares_.begin(); }
    auto end() const { return pares_.end(); }

private:
    std::list<Par> pares_;
    std::unordered_map<std::string, std::list<Par>::iterator> indice_;
};

// Every file under a folder, by the folder's own name, "/" and its path
// inside it, listed on a worker in path order. Links and files whose name
// starts with "." are left out.
Tarefa<std::shared_ptr<Fontes>> coletarPasta(std::filesystem::path pasta);
// Chosen files by their names, and chosen folders as coletarPasta; a later
// path replaces an earlier one with the same key.
Tarefa<std::shared_ptr<Fontes>> coletarArquivos(std::vector<std::filesystem::path> caminhos);

// Replaces every zip and dslibrary source by its entries, keyed by the
// archive's key without extension, "/" and the entry's normalised name.
// A damaged archive, or one past a cap, fails naming it: one that expands
// far beyond its own size (small entries too), whose entries share their
// data, or whose entries, with the archives before it, would not fit in the
// free space of the folder destino.
Tarefa<void> expandirZips(Fontes &fontes, Progresso progresso,
                          std::optional<std::filesystem::path> destino = std::nullopt);

struct ResultadoNcw {
    int convertidos = 0;
    std::vector<std::string> falhas;
};
// Decodes every ncw source on a worker into a WAV file of a temporary folder
// (added to temporarias), which replaces it at the end of the sources under
// the same key ending in ".wav". A source that fails stays, with its text.
Tarefa<ResultadoNcw> expandirNcw(Fontes &fontes, Progresso progresso, std::vector<std::filesystem::path> &temporarias);

// Finds the key of a named path: the same path ignoring case, then with
// another audio extension, then the first key with the same file name.
class Resolvedor {
public:
    explicit Resolvedor(const Fontes &fontes);
    std::optional<std::string> operator()(const std::string &caminho) const;

private:
    std::vector<std::pair<std::string, std::string>> ordem_;  // normalised lower-case path, key
    std::unordered_map<std::string, std::size_t> porCaminho_;
    std::unordered_map<std::string, std::size_t> porNome_;  // first entry of each file name
};

}  // namespace nucleo::importador

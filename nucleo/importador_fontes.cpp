/*
 * Builds the list of files an import works on and finds entries in it by loosely written paths.
 * Folders and chosen files first become disk sources in a Fontes; expandirZips then swaps archives
 * for entries that are read on demand, and expandirNcw swaps ncw samples for WAV files on disk. A
 * Resolvedor copies the keys when it is built, so it belongs after both expansions. The entries of
 * one archive share one open handle, which lives as long as any of their loaders. Slow work runs
 * on workers, but Fontes has no lock, so two operations must not change one list at the same time.
 */
#include "nucleo/importador_fontes.h"

#include "formatos/erro.h"
#include "formatos/ncw.h"
#include "nucleo/arquivos.h"
#include "nucleo/carregador.h"
#include "nucleo/idioma.h"
#include "nucleo/util.h"

#include <QString>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

namespace nucleo::importador {

namespace fs = std::filesystem;
using formatos::ErroFormato;

namespace {

// Goes through QString so that letters beyond ASCII fold too: "Órgão" and "órgão" become equal,
// which lowering byte by byte would miss.
std::string minusculasUnicode(const std::string &s) { return QString::fromStdString(s).toLower().toStdString(); }

// Everything before the last extension of the file name (the whole path when
// its name has none).
std::string semUltimaExtensao(const std::string &caminho) {
    const auto ponto = caminho.rfind('.');
    const auto barra = caminho.rfind('/');
    // A dot counts only inside the file name and with something after it: "v1.2/C4" and "C4." come
    // back whole, while "Piano/C4.wav" gives "Piano/C4".
    if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra) || ponto + 1 == caminho.size())
        return caminho;
    return caminho.substr(0, ponto);
}

bool ehArquivoCompactado(const std::string &chave) {
    // Decided by the key's extension alone; a file that is no archive behind such a name fails
    // later, when libzip opens it.
    const std::string e = util::extensao(chave);
    return e == "zip" || e == "dslibrary";
}

// One open archive. libzip handles are not shared between threads, so the
// workers reading its entries take turns.
struct Arquivo {
    std::mutex trava;
    zip_t *zip = nullptr;
    // libzip reads from this buffer without copying or freeing it, so it must live as long as zip.
    // It stays null for an archive opened by its path.
    std::shared_ptr<const Bytes> dados;  // the bytes an in-memory archive reads
    std::string nome;

    Arquivo() = default;
    Arquivo(const Arquivo &) = delete;
    Arquivo &operator=(const Arquivo &) = delete;
    ~Arquivo() {
        // Discarding closes the handle without writing anything. The destructor's body runs before
        // the members are destroyed, so dados is still there while libzip lets go of it.
        if (zip) zip_discard(zip);
    }

    [[noreturn]] void danificado(const std::string &motivo) const {
        throw ErroFormato(idioma::t("{0}: ZIP danificado ({1})", {nome, motivo}));
    }

    // An entry's bytes, never more than it declares: an entry that yields
    // more (or less) than that is damaged.
    Bytes ler(zip_uint64_t indice, std::uint64_t tamanho, const std::string &entrada) {
        // Held for the whole entry, because the open entry and the error text both belong to the
        // shared handle.
        std::lock_guard lock(trava);
        zip_file_t *f = zip_fopen_index(zip, indice, 0);
        if (!f) danificado(entrada + ": " + zip_strerror(zip));
        // The memory grows with what really comes out, not with what the
        // entry declares; one byte past the declared end proves a lying size.
        constexpr std::uint64_t kPasso = 1u << 20;
        Bytes b;
        b.reserve(static_cast<std::size_t>(std::min(tamanho, 16 * kPasso)));
        std::string erro;
        for (;;) {
            const std::size_t antes = b.size();
            // For 5 declared bytes the first round asks for 5 and the next for 1. Getting 0 there
            // is the proper end; getting 1 makes 6 and proves the size wrong. An empty entry goes
            // straight to the one-byte probe.
            const std::uint64_t pedir = antes < tamanho ? std::min(tamanho - antes, kPasso) : 1;
            b.resize(antes + static_cast<std::size_t>(pedir));
            const zip_int64_t n = zip_fread(f, b.data() + antes, pedir);
            // Cut back to what was really read, since zip_fread may return less than asked, or -1
            // on an error, which must add nothing.
            b.resize(antes + static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
            if (n < 0) {
                erro = zip_file_strerror(f);
                break;
            }
            if (n == 0) break;
            if (b.size() > tamanho) {
                erro = idioma::t("maior que o tamanho declarado");
                break;
            }
        }
        zip_fclose(f);
        // Runs after the entry is closed, because danificado throws and would skip zip_fclose. A
        // read error found earlier keeps its own text.
        if (erro.empty() && b.size() != tamanho) erro = idioma::t("menor que o tamanho declarado");
        if (!erro.empty()) danificado(entrada + ": " + erro);
        return b;
    }
};

struct Entrada {
    // The position in the archive's directory, by which ler opens the entry; it has meaning only
    // together with the Arquivo it was listed from.
    zip_uint64_t indice;
    std::string nome;  // as stored
    std::uint64_t tamanho;
};

bool ehLink(zip_t *z, zip_uint64_t i) {
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0) return false;
    // The upper 16 bits hold the file mode only when the entry was made on Unix, so the system is
    // checked first. Attributes that cannot be read count as no link.
    return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & S_IFMT) == S_IFLNK;
}

// Opens an archive and reads its directory, on a worker. Every cap is
// checked here, before an entry is read.
std::pair<std::shared_ptr<Arquivo>, std::vector<Entrada>> abrirArquivo(std::optional<fs::path> caminho,
                                                                       std::shared_ptr<const Bytes> dados,
                                                                       std::string nome) {
    const Config c = config();
    auto a = std::make_shared<Arquivo>();
    a->nome = nome;
    zip_error_t erro;
    zip_error_init(&erro);
    if (caminho) {
        int codigo = 0;
        a->zip = zip_open(caminho->c_str(), ZIP_RDONLY, &codigo);
        // zip_open reports only a number; turning it into a zip_error_t lets both ways of opening
        // share the failure path below.
        if (!a->zip) zip_error_init_with_code(&erro, codigo);
    } else {
        // Without a path, dados must not be null. It moves into the Arquivo first so that the
        // buffer outlives the source made from it.
        a->dados = std::move(dados);
        zip_source_t *fonte = zip_source_buffer_create(a->dados->data(), a->dados->size(), 0, &erro);
        if (fonte) {
            a->zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
            // libzip takes over the source only when the opening succeeds; after a failure it must
            // be freed here.
            if (!a->zip) zip_source_free(fonte);
        }
    }
    if (!a->zip) {
        // Copied into a string before zip_error_fini, which frees the text that zip_error_strerror
        // may point to.
        const std::string motivo = zip_error_strerror(&erro);
        zip_error_fini(&erro);
        a->danificado(motivo);
    }
    zip_error_fini(&erro);

    const zip_int64_t n = zip_get_num_entries(a->zip, 0);
    if (n < 0) a->danificado(zip_strerror(a->zip));
    if (std::uint64_t(n) > c.maxEntradas)
        throw ErroFormato(idioma::t("{0}: o ZIP tem {1} entradas (o limite é {2})", {nome, n, c.maxEntradas}));
    std::vector<Entrada> entradas;
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(n); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a->zip, i, 0, &st) != 0) a->danificado(zip_strerror(a->zip));
        // libzip marks which fields it filled in. The caps below depend on both sizes, so an entry
        // lacking either is refused and not taken as zero.
        const bool temTamanho = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE);
        if (!(st.valid & ZIP_STAT_NAME) || !temTamanho) a->danificado(idioma::t("entrada sem nome ou tamanho"));
        const std::string nomeEntrada = st.name;
        if (st.size > c.maxEntrada)
            throw ErroFormato(idioma::t("{0}: a entrada {1} declara {2} bytes (o limite é {3})",
                                        {nome, nomeEntrada, std::uint64_t(st.size), c.maxEntrada}));
        // The max avoids a division by zero when the compressed size is 0. With the default caps,
        // 2097152 bytes packed into 2000 give 1048, above 1000, and are refused; entries up to
        // razaoMinimaAcima skip this test.
        if (st.size > c.razaoMinimaAcima && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > c.maxRazao)
            throw ErroFormato(
                idioma::t("{0}: a entrada {1} expande mais de {2} vezes", {nome, nomeEntrada, c.maxRazao}));
        // Added up before the skips below, so folders, links and macOS metadata count toward the
        // cap too. Each size has already passed maxEntrada and the sum is tested on every round,
        // so it cannot run far past the limit.
        total += st.size;
        if (total > c.maxImportacao)
            throw ErroFormato(idioma::t("{0}: o ZIP declara mais de {1} bytes", {nome, c.maxImportacao}));
        const bool pasta = !nomeEntrada.empty() && nomeEntrada.back() == '/';
        const std::string proprio = util::nomeArquivo(nomeEntrada);
        if (pasta || nomeEntrada.rfind("__MACOSX/", 0) == 0 || proprio.rfind("._", 0) == 0 || ehLink(a->zip, i))
            continue;
        entradas.push_back({i, nomeEntrada, std::uint64_t(st.size)});
    }
    return {a, std::move(entradas)};
}

void coletarEm(Fontes &fontes, const fs::path &pasta) {
    std::string raiz = pasta.string();
    while (raiz.size() > 1 && (raiz.back() == '/' || raiz.back() == '\\')) raiz.pop_back();
    // The trailing separators had to go first: "/audio/Piano/" must give "Piano", the name every
    // key of this folder starts with.
    const std::string nome = util::nomeArquivo(raiz);
    std::vector<std::pair<std::string, fs::path>> achados;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(raiz, fs::directory_options::skip_permission_denied, ec), fim;
         !ec && it != fim; it.increment(ec)) {
        std::error_code ecEntrada;
        // An entry that cannot be examined answers false to the second test and is skipped, so one
        // bad file does not stop the listing. Links to folders are not entered, which is the
        // iterator's default.
        if (it->is_symlink(ecEntrada) || !it->is_regular_file(ecEntrada)) continue;
        if (it->path().filename().string().rfind('.', 0) == 0) continue;
        achados.emplace_back(nome + "/" + it->path().lexically_relative(raiz).generic_string(), it->path());
        // Tested during the walk, so a huge folder stops it early instead of being listed in full
        // first.
        if (achados.size() > config().maxEntradas)
            throw ErroFormato(idioma::t("arquivos demais numa importação (o limite é {0})", {config().maxEntradas}));
    }
    // An error ends the loop just as the last entry does; without this check a listing that broke
    // off would pass as complete.
    if (ec) throw std::system_error(ec, nome);
    // The file system gives entries in no fixed order; sorting by key makes the same folder give
    // the same import each time.
    std::sort(achados.begin(), achados.end());
    for (auto &[chave, caminho] : achados) fontes.por(chave, Fonte::doDisco(std::move(caminho)));
}

bool assinaturaNcw(const Bytes &b) {
    static constexpr std::uint8_t a[] = {0x01, 0xA8, 0x9E, 0xD6, 0x31, 0x01, 0x00, 0x00};
    static constexpr std::uint8_t c[] = {0x01, 0xA8, 0x9E, 0xD6, 0x30, 0x01, 0x00, 0x00};
    // The length test comes first, so memcmp never reads past the end of a short file.
    return b.size() >= 16 && (std::memcmp(b.data(), a, 8) == 0 || std::memcmp(b.data(), c, 8) == 0);
}

}  // namespace

Config &config() {
    // One object for the whole program, built on first use. Workers read it without a lock, so
    // change it before an import starts.
    static Config c;
    return c;
}

const std::vector<std::string> &extensoesAudio() {
    // The order is a preference: when a folder holds both c4.wav and c4.flac, a request for c4.ncw
    // resolves to the wav.
    static const std::vector<std::string> e = {"wav", "wave", "flac", "ogg", "oga", "mp3", "aif", "aiff", "aifc"};
    return e;
}

Fonte Fonte::doDisco(fs::path caminho) {
    Fonte f;
    f.caminho = std::move(caminho);
    return f;
}

Fonte Fonte::carregada(std::function<Tarefa<Bytes>()> carregar, std::optional<std::uint64_t> tamanho) {
    Fonte f;
    f.carregar = std::move(carregar);
    f.tamanho = tamanho;
    return f;
}

Tarefa<Bytes> Fonte::bytes(std::uint64_t limite) const {
    // Copied before the first wait: the source may be replaced meanwhile.
    const auto arquivo = caminho;
    const auto loader = carregar;
    // A declared size that is too large fails here, before the loader runs and anything is
    // unpacked.
    if (tamanho && *tamanho > limite)
        throw ErroFormato(idioma::t("grande demais ({0} bytes, o limite é {1})", {*tamanho, limite}));
    if (arquivo) {
        const auto leitura = noFundo([arquivo, limite] { return lerTudo(*arquivo, limite); });
        co_return co_await leitura;
    }
    // A source with neither a path nor a loader reads as empty and is not an error.
    if (!loader) co_return Bytes{};
    const auto carga = loader();
    Bytes b = co_await carga;
    // Needed although the declared size was checked, since a loader may have declared none.
    if (b.size() > limite)
        throw ErroFormato(idioma::t("grande demais ({0} bytes, o limite é {1})", {b.size(), limite}));
    co_return b;
}

void Fontes::por(const std::string &chave, Fonte fonte) {
    if (auto it = indice_.find(chave); it != indice_.end()) {
        it->second->second = std::move(fonte);
        return;
    }
    // Only a new key counts toward the cap; replacing an existing one returned above and so works
    // even when the list is full.
    if (pares_.size() >= config().maxEntradas)
        throw ErroFormato(idioma::t("arquivos demais numa importação (o limite é {0})", {config().maxEntradas}));
    pares_.emplace_back(chave, std::move(fonte));
    // The index may hold this iterator because a std::list never moves its elements: later
    // insertions, and removals of other keys, leave it valid.
    indice_.emplace(chave, std::prev(pares_.end()));
}

void Fontes::tirar(const std::string &chave) {
    if (auto it = indice_.find(chave); it != indice_.end()) {
        // The list element goes first, since erasing the index entry would destroy the iterator
        // that leads to it.
        pares_.erase(it->second);
        indice_.erase(it);
    }
}

const Fonte *Fontes::achar(const std::string &chave) const {
    const auto it = indice_.find(chave);
    // The pointer stays good until its key is removed; por on the same key changes the Fonte
    // behind it in place.
    return it == indice_.end() ? nullptr : &it->second->second;
}

std::vector<std::string> Fontes::chaves() const {
    std::vector<std::string> r;
    r.reserve(pares_.size());
    // A copy, so that the two expansions can add and remove sources while they walk the keys.
    for (const auto &[k, f] : pares_) r.push_back(k);
    return r;
}

Tarefa<std::shared_ptr<Fontes>> coletarPasta(fs::path pasta) {
    return noFundo([pasta] {
        auto f = std::make_shared<Fontes>();
        coletarEm(*f, pasta);
        return f;
    });
}

Tarefa<std::shared_ptr<Fontes>> coletarArquivos(std::vector<fs::path> caminhos) {
    return noFundo([caminhos] {
        auto f = std::make_shared<Fontes>();
        for (const auto &c : caminhos) {
            std::error_code ec;
            if (fs::is_directory(c, ec)) {
                coletarEm(*f, c);
                continue;
            }
            // Chosen files are added without the link and dot-file tests that folders get, and
            // without a check that they exist.
            f->por(util::nomeArquivo(c.string()), Fonte::doDisco(c));
        }
        return f;
    });
}

Tarefa<void> expandirZips(Fontes &fontes, Progresso progresso) {
    // Walks the keys as they were at the start, so an archive found inside another one is added
    // under a new key and stays a single source.
    for (const auto &chave : fontes.chaves()) {
        if (!ehArquivoCompactado(chave)) continue;
        const std::string nome = util::nomeArquivo(chave);
        progresso(idioma::t("abrindo {0}…", {nome}));
        // Copied because tirar destroys the stored one. The archive leaves the list before it is
        // opened, so after a failure it is no longer there.
        const Fonte fonte = *fontes.achar(chave);
        fontes.tirar(chave);
        std::shared_ptr<const Bytes> dados;
        // An archive on disk is opened by its path and never loaded whole; only one that comes
        // from a loader has to be held in memory.
        if (!fonte.caminho) {
            const auto leitura = fonte.bytes(config().maxEntrada);
            dados = std::make_shared<const Bytes>(co_await leitura);
        }
        const auto abertura =
            noFundo([caminho = fonte.caminho, dados, nome] { return abrirArquivo(caminho, dados, nome); });
        const auto aberto = co_await abertura;
        const std::shared_ptr<Arquivo> arquivo = aberto.first;
        const std::vector<Entrada> &entradas = aberto.second;
        const std::string prefixo = semUltimaExtensao(chave) + "/";
        for (const auto &e : entradas) {
            const std::string relativo = util::normCaminho(e.nome);
            // An entry whose name normalises to nothing would get the bare prefix, such as
            // "Piano/", as its key.
            if (relativo.empty()) continue;
            // Each loader shares ownership of the archive, so the handle stays open after this
            // function returns and closes with the last entry source.
            const auto ler = [arquivo, e] {
                return noFundo([arquivo, e] { return arquivo->ler(e.indice, e.tamanho, e.nome); });
            };
            fontes.por(prefixo + relativo, Fonte::carregada(ler, e.tamanho));
        }
    }
}

Tarefa<ResultadoNcw> expandirNcw(Fontes &fontes, Progresso progresso, std::vector<fs::path> &temporarias) {
    std::vector<std::string> ncw;
    for (const auto &k : fontes.chaves())
        if (util::extensao(k) == "ncw") ncw.push_back(k);
    ResultadoNcw r;
    std::optional<fs::path> pasta;
    for (std::size_t i = 0; i < ncw.size(); ++i) {
        const std::string &chave = ncw[i];
        const std::string nome = util::nomeArquivo(chave);
        progresso(idioma::t("descomprimindo {0} ({1}/{2})…", {nome, i + 1, ncw.size()}));
        try {
            // The pointer from achar is used only to start the read; bytes copies what it needs
            // before its first wait.
            const auto leitura = fontes.achar(chave)->bytes(config().maxEntrada);
            Bytes b = co_await leitura;
            if (!assinaturaNcw(b)) {
                r.falhas.push_back(idioma::t("{0}: não é um NCW válido", {nome}));
                continue;
            }
            // Made only once a file has passed the signature test, and handed to the caller at
            // once, so it can be deleted even if the conversions fail.
            if (!pasta) {
                pasta = arquivos::pastaTemporaria(fs::temp_directory_path(), "orvalis_ncw_");
                temporarias.push_back(*pasta);
            }
            // Numbered by successes: if the first file becomes 0.wav and the second fails at
            // 1.wav, the third uses 1.wav again.
            const fs::path wav = *pasta / (std::to_string(r.convertidos) + ".wav");
            const auto conversao =
                noFundo([b = std::move(b), wav] { arquivos::gravar(wav, formatos::ncw::ncwParaWav(b)); });
            co_await conversao;
            // Reached only after the WAV is written, so a failed conversion leaves its source in
            // the list. Removing before adding also frees a place under the cap.
            fontes.tirar(chave);
            fontes.por(semUltimaExtensao(chave) + ".wav", Fonte::doDisco(wav));
            ++r.convertidos;
        } catch (const std::exception &e) {
            // The error ends this file only; the loop goes on with the next one.
            r.falhas.push_back(nome + ": " + e.what());
        }
    }
    co_return r;
}

Resolvedor::Resolvedor(const Fontes &fontes) {
    for (const auto &[chave, f] : fontes) {
        const std::string n = minusculasUnicode(util::normCaminho(chave));
        if (auto it = porCaminho_.find(n); it != porCaminho_.end()) {
            // Keys that differ only in case share one slot: the later key replaces the earlier,
            // which keeps its place in the order, and the name index follows because it stores
            // positions.
            ordem_[it->second].second = chave;
            continue;
        }
        porCaminho_.emplace(n, ordem_.size());
        // emplace leaves an existing name alone, so the first source with a given file name stays
        // the answer.
        porNome_.emplace(util::nomeArquivo(n), ordem_.size());
        ordem_.emplace_back(n, chave);
    }
}

std::optional<std::string> Resolvedor::operator()(const std::string &caminho) const {
    const std::string p = minusculasUnicode(util::normCaminho(caminho));
    if (p.empty()) return std::nullopt;
    auto em = [&](const std::unordered_map<std::string, std::size_t> &m,
                  const std::string &k) -> std::optional<std::string> {
        const auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return ordem_[it->second].second;
    };
    if (auto k = em(porCaminho_, p)) return k;
    // For "Samples/C4.ncw" the exact "samples/c4.ncw" has failed by now, and "samples/c4.wav",
    // "samples/c4.wave" and so on are tried in turn. A name without an extension gets the same
    // treatment.
    const std::string base = semUltimaExtensao(p);
    for (const auto &e : extensoesAudio())
        if (auto k = em(porCaminho_, base + "." + e)) return k;
    // The last resort ignores the folder but keeps the extension as asked: "x/c4.wav" can find
    // "y/c4.wav", not "y/c4.flac".
    return em(porNome_, util::nomeArquivo(p));
}

}  // namespace nucleo::importador

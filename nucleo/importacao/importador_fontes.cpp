/*
 * Turns folders, files, ZIP archives and NCW files into one ordered set of named sources, from
 * which bytes are read or stored only when asked for. Collecting registers disk paths under keys;
 * expanding then replaces each archive by its entries and each convertible NCW by a temporary WAV.
 * The name lookup copies the keys when built, so it belongs after both expansions. Limits come
 * from one shared configuration and are checked against declared sizes first, then against what
 * really comes out. Disk and decompression work runs on workers, while changes to the set during
 * expansion happen between waits.
 */
#include "nucleo/importacao/importador_fontes.h"

#include "formatos/erro.h"
#include "formatos/ncw.h"
#include "nucleo/base/arquivos.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/carregador.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace nucleo::importador {

namespace fs = std::filesystem;
using formatos::ErroFormato;

namespace {

// Everything before the last extension of the file name (the whole path when
// its name has none).
std::string semUltimaExtensao(const std::string &caminho) {
    // A dot counts only inside the last segment and with something after it: "kit/kick.wav" gives
    // "kit/kick", while "kit.v2/kick" (dot before the slash) and "kick." come back whole.
    const auto ponto = caminho.rfind('.');
    const auto barra = caminho.rfind('/');
    if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra) || ponto + 1 == caminho.size())
        return caminho;
    return caminho.substr(0, ponto);
}

bool ehArquivoCompactado(const std::string &chave) {
    const std::string e = util::extensao(chave);
    return e == "zip" || e == "dslibrary";
}

// One open archive. libzip handles are not shared between threads, so the
// workers reading its entries take turns.
struct Arquivo {
    std::mutex trava;
    zip_t *zip = nullptr;
    // zip_source_buffer_create is told not to take ownership and makes no copy, so these bytes
    // must live as long as zip does.
    std::shared_ptr<const Bytes> dados;  // the bytes an in-memory archive reads
    std::string nome;

    Arquivo() = default;
    Arquivo(const Arquivo &) = delete;
    Arquivo &operator=(const Arquivo &) = delete;
    // The body runs before the members are destroyed, so libzip lets go of the buffer while dados
    // still holds it. Discarding closes the archive without writing anything back.
    ~Arquivo() {
        if (zip) zip_discard(zip);
    }

    [[noreturn]] void danificado(const std::string &motivo) const {
        throw ErroFormato(idioma::t("{0}: ZIP danificado ({1})", {nome, motivo}));
    }

    // An entry's bytes, never more than it declares.
    Bytes ler(zip_uint64_t indice, std::uint64_t tamanho, const std::string &entrada) {
        Bytes b;
        // The memory grows with what really comes out, not with what the entry declares.
        b.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(tamanho, 16u << 20)));
        percorrer(indice, tamanho, entrada,
                  [&](std::span<const std::uint8_t> p) { b.insert(b.end(), p.begin(), p.end()); });
        return b;
    }

    // An entry's bytes into a new file, a piece at a time.
    std::uint64_t gravar(zip_uint64_t indice, std::uint64_t tamanho, const std::string &entrada,
                         const fs::path &destino) {
        arquivos::Escrita escrita(destino);
        percorrer(indice, tamanho, entrada, [&](std::span<const std::uint8_t> p) { escrita.escrever(p); });
        escrita.fechar();
        // The declared size is also the size written, since percorrer throws when the two differ.
        return tamanho;
    }

private:
    // Hands an entry's bytes to usar in pieces of at most 1 MiB. An entry that
    // yields more (or less) than it declares is damaged: one byte past the
    // declared end proves a lying size.
    template <class F>
    void percorrer(zip_uint64_t indice, std::uint64_t tamanho, const std::string &entrada, F usar) {
        // Held until the whole entry has been handed over, disk writes in usar included, so
        // another worker wanting this archive waits for a full entry. The file handle is declared
        // after the lock and is therefore closed before the lock is released, even when usar
        // throws.
        std::lock_guard lock(trava);
        zip_file_t *f = zip_fopen_index(zip, indice, 0);
        if (!f) danificado(entrada + ": " + zip_strerror(zip));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> fechar(f, zip_fclose);
        constexpr std::uint64_t kPasso = 1u << 20;
        // At least one byte even for an empty entry, because the read past the declared end needs
        // somewhere to land.
        std::vector<std::uint8_t> pedaco(static_cast<std::size_t>(std::clamp<std::uint64_t>(tamanho, 1, kPasso)));
        std::uint64_t lidos = 0;
        std::string erro;
        for (;;) {
            // For a declared 2.5 MiB, full reads ask for 1 MiB, 1 MiB and 0.5 MiB, then for a
            // single byte. That last read should return 0; if it returns 1, lidos passes tamanho
            // and the entry is refused before the extra byte reaches usar.
            const std::uint64_t pedir = lidos < tamanho ? std::min<std::uint64_t>(tamanho - lidos, pedaco.size()) : 1;
            const zip_int64_t n = zip_fread(f, pedaco.data(), pedir);
            if (n < 0) {
                erro = zip_file_strerror(f);
                break;
            }
            if (n == 0) break;
            lidos += std::uint64_t(n);
            if (lidos > tamanho) {
                erro = idioma::t("maior que o tamanho declarado");
                break;
            }
            usar(std::span<const std::uint8_t>(pedaco.data(), std::size_t(n)));
        }
        // Reached with no error when the stream ended by itself, so a shortfall can only be seen
        // here. By now usar has already received the earlier pieces, and the exception is what
        // tells the caller to drop them.
        if (erro.empty() && lidos != tamanho) erro = idioma::t("menor que o tamanho declarado");
        if (!erro.empty()) danificado(entrada + ": " + erro);
    }
};

struct Entrada {
    // The position in libzip's directory, used to open the entry later; it stays valid because the
    // archive is opened read-only.
    zip_uint64_t indice;
    std::string nome;  // as stored
    std::uint64_t tamanho;
};

// Archives made on Unix keep the file mode in the upper 16 bits of the external attributes. For
// 0xA1FF0000 the shift gives 0xA1FF, whose type bits 0xA000 mean a symbolic link. When the
// attributes can't be read the entry counts as an ordinary one.
bool ehLink(zip_t *z, zip_uint64_t i) {
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0) return false;
    return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & S_IFMT) == S_IFLNK;
}

// What an archive's directory allows to be stored.
struct Diretorio {
    std::shared_ptr<Arquivo> arquivo;
    std::vector<Entrada> entradas;
    std::uint64_t total = 0;  // declared bytes of the entries that become sources
};

// The least a well-formed archive takes for one entry: its local header and
// data, its central record (the name as stored) and, once, the directory's
// end. Entry records that share their data (one stream named a thousand
// times), or claim data the archive lacks, add up to more than it holds.
constexpr std::uint64_t kCabecaLocal = 30, kRegistroCentral = 46, kFimDiretorio = 22;

// Opens an archive and reads its directory, on a worker. Every cap is
// checked here, before an entry is read.
Diretorio abrirArquivo(std::optional<fs::path> caminho, std::shared_ptr<const Bytes> dados, std::string nome) {
    // A copy, so the whole archive is judged by the same limits even if the shared configuration
    // changes meanwhile.
    const Config c = config();
    auto a = std::make_shared<Arquivo>();
    a->nome = nome;
    zip_error_t erro;
    zip_error_init(&erro);
    std::uint64_t tamanhoArquivo = 0;
    if (caminho) {
        int codigo = 0;
        a->zip = zip_open(caminho->c_str(), ZIP_RDONLY, &codigo);
        if (!a->zip) zip_error_init_with_code(&erro, codigo);
        std::error_code ec;
        tamanhoArquivo = fs::file_size(*caminho, ec);
        // When the open failed as well, this is passed over and libzip's own reason is reported
        // below.
        if (ec && a->zip) a->danificado(ec.message());
    } else {
        a->dados = std::move(dados);
        tamanhoArquivo = a->dados->size();
        zip_source_t *fonte = zip_source_buffer_create(a->dados->data(), a->dados->size(), 0, &erro);
        if (fonte) {
            a->zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
            // A successful open hands the source over to the archive; after a failed one it still
            // belongs to us and has to be freed.
            if (!a->zip) zip_source_free(fonte);
        }
    }
    if (!a->zip) {
        // The text belongs to the error object, so it is copied before zip_error_fini releases it.
        const std::string motivo = zip_error_strerror(&erro);
        zip_error_fini(&erro);
        a->danificado(motivo);
    }
    zip_error_fini(&erro);

    const zip_int64_t n = zip_get_num_entries(a->zip, 0);
    if (n < 0) a->danificado(zip_strerror(a->zip));
    // Counts every directory record, folders and skipped entries too, and comes before the loop so
    // that a huge directory isn't walked.
    if (std::uint64_t(n) > c.maxEntradas)
        throw ErroFormato(idioma::t("{0}: o ZIP tem {1} entradas (o limite é {2})", {nome, n, c.maxEntradas}));
    Diretorio d{a, {}, 0};
    std::uint64_t declarado = 0, ocupado = kFimDiretorio;
    for (zip_uint64_t i = 0; i < zip_uint64_t(n); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a->zip, i, 0, &st) != 0) a->danificado(zip_strerror(a->zip));
        const bool temTamanho = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE);
        // The raw name has the length the archive really spends on it. The one in st.name may have
        // been converted to UTF-8 and grown, which would overstate the space taken.
        const char *cru = zip_get_name(a->zip, i, ZIP_FL_ENC_RAW);
        if (!(st.valid & ZIP_STAT_NAME) || !temTamanho || !cru) a->danificado(idioma::t("entrada sem nome ou tamanho"));
        const std::string nomeEntrada = st.name;
        if (st.size > c.maxEntrada)
            throw ErroFormato(idioma::t("{0}: a entrada {1} declara {2} bytes (o limite é {3})",
                                        {nome, nomeEntrada, std::uint64_t(st.size), c.maxEntrada}));
        // Small entries are exempt. The division drops the remainder, so with a limit of 100 an
        // entry of 1009 bytes packed into 10 still passes (100), and 1010 is the first refused.
        // The minimum of 1 avoids dividing by zero.
        if (st.size > c.razaoMinimaAcima && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > c.maxRazao)
            throw ErroFormato(
                idioma::t("{0}: a entrada {1} expande mais de {2} vezes", {nome, nomeEntrada, c.maxRazao}));
        declarado += st.size;
        if (declarado > c.maxImportacao)
            throw ErroFormato(idioma::t("{0}: o ZIP declara mais de {1} bytes", {nome, c.maxImportacao}));
        // Checked at every entry, so the sum never passes the archive's size by more than one entry.
        ocupado += kCabecaLocal + std::min<std::uint64_t>(st.comp_size, std::uint64_t{1} << 62) + kRegistroCentral +
                   std::strlen(cru);
        if (ocupado > tamanhoArquivo)
            throw ErroFormato(idioma::t(
                "{0}: o ZIP declara mais dados do que contém (entradas sobrepostas ou tamanhos falsos)", {nome}));
        // Skipped entries have already counted towards the limits above; they are left out only of
        // the list and of total, which feeds the disk space check.
        const bool pasta = !nomeEntrada.empty() && nomeEntrada.back() == '/';
        const std::string proprio = util::nomeArquivo(nomeEntrada);
        if (pasta || nomeEntrada.rfind("__MACOSX/", 0) == 0 || proprio.rfind("._", 0) == 0 || ehLink(a->zip, i))
            continue;
        d.entradas.push_back({i, nomeEntrada, std::uint64_t(st.size)});
        d.total += st.size;
    }
    // The per-entry ratio doesn't look at small entries, so many of them could still expand
    // enormously together; this compares their sum with the archive's real size.
    if (declarado > c.pisoRazaoArquivo && declarado / std::max<std::uint64_t>(tamanhoArquivo, 1) > c.maxRazaoArquivo)
        throw ErroFormato(
            idioma::t("{0}: o ZIP expande mais de {1} vezes o próprio tamanho", {nome, c.maxRazaoArquivo}));
    return d;
}

void coletarEm(Fontes &fontes, const fs::path &pasta) {
    // Trailing separators go first, so that "packs/Kit/" still names the folder "Kit" and its
    // files get keys such as "Kit/loops/a.wav". A lone "/" is kept.
    std::string raiz = pasta.string();
    while (raiz.size() > 1 && (raiz.back() == '/' || raiz.back() == '\\')) raiz.pop_back();
    const std::string nome = util::nomeArquivo(raiz);
    std::vector<std::pair<std::string, fs::path>> achados;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(raiz, fs::directory_options::skip_permission_denied, ec), fim;
         !ec && it != fim; it.increment(ec)) {
        // Separate from ec, which ends the walk: an entry whose type can't be read is merely
        // skipped, while a failure to advance stops the loop and is thrown after it.
        std::error_code ecEntrada;
        if (it->is_symlink(ecEntrada) || !it->is_regular_file(ecEntrada)) continue;
        if (it->path().filename().string().rfind('.', 0) == 0) continue;
        achados.emplace_back(nome + "/" + it->path().lexically_relative(raiz).generic_string(), it->path());
        if (achados.size() > config().maxEntradas)
            throw ErroFormato(idioma::t("arquivos demais numa importação (o limite é {0})", {config().maxEntradas}));
    }
    if (ec) throw std::system_error(ec, nome);
    // Directory order is unspecified. Sorting makes the order of the sources repeatable, and with
    // it which of two files with the same name Resolvedor finds first.
    std::sort(achados.begin(), achados.end());
    for (auto &[chave, caminho] : achados) fontes.por(chave, Fonte::doDisco(std::move(caminho)));
}

bool assinaturaNcw(const Bytes &b) {
    static constexpr std::uint8_t a[] = {0x01, 0xA8, 0x9E, 0xD6, 0x31, 0x01, 0x00, 0x00};
    static constexpr std::uint8_t c[] = {0x01, 0xA8, 0x9E, 0xD6, 0x30, 0x01, 0x00, 0x00};
    // The length is tested first, so the comparisons can't read past the end of a short file.
    return b.size() >= 16 && (std::memcmp(b.data(), a, 8) == 0 || std::memcmp(b.data(), c, 8) == 0);
}

}  // namespace

Config &config() {
    static Config c;
    return c;
}

// The order matters: Resolvedor tries these one after another when a named sample is absent, so
// "wav" wins over "flac".
const std::vector<std::string> &extensoesAudio() {
    static const std::vector<std::string> e = {"wav", "wave", "flac", "ogg", "oga", "mp3", "aif", "aiff", "aifc"};
    return e;
}

std::vector<std::string> filtrosDeImportacao() {
    const auto padroes = [](const std::vector<std::string> &extensoes) {
        std::string s;
        for (const std::string &e : extensoes) s += (s.empty() ? "*." : " *.") + e;
        return "(" + s + ")";
    };
    const std::pair<std::string, std::vector<std::string>> tipos[] = {
        {"SoundFont", {"sf2", "sf3"}},
        {"SFZ", {"sfz"}},
        {"DecentSampler", {"dspreset", "dslibrary"}},
        {"Kontakt NCW", {"ncw"}},
        {idioma::t("Áudio"), extensoesAudio()},
        {"ZIP", {"zip"}},
    };
    std::vector<std::string> todas, filtros;
    for (const auto &[nome, extensoes] : tipos) {
        todas.insert(todas.end(), extensoes.begin(), extensoes.end());
        filtros.push_back(nome + " " + padroes(extensoes));
    }
    // Goes in front only now, because todas is complete only after the loop. A single entry reads
    // like "SoundFont (*.sf2 *.sf3)".
    filtros.insert(filtros.begin(), idioma::t("Instrumentos e samples") + " " + padroes(todas));
    return filtros;
}

Fonte Fonte::doDisco(fs::path caminho) {
    Fonte f;
    f.caminho = std::move(caminho);
    return f;
}

Fonte Fonte::carregada(std::function<Tarefa<Bytes>()> carregar, std::optional<std::uint64_t> tamanho, Gravar gravar) {
    Fonte f;
    f.carregar = std::move(carregar);
    f.tamanho = tamanho;
    f.gravar = std::move(gravar);
    return f;
}

namespace {

[[noreturn]] void grandeDemais(std::uint64_t tamanho, std::uint64_t limite) {
    throw ErroGrandeDemais(idioma::t("grande demais ({0} bytes, o limite é {1})", {tamanho, limite}));
}

// A file copied by the system, never through our memory; refused before
// copying when it is larger than limite.
std::uint64_t copiar(const fs::path &origem, const fs::path &destino, std::uint64_t limite) {
    std::error_code ec;
    if (!fs::is_regular_file(origem, ec)) throw ErroFormato("não é um arquivo: " + origem.string());
    const std::uint64_t n = fs::file_size(origem, ec);
    if (ec) throw std::system_error(ec, origem.string());
    if (n > limite) grandeDemais(n, limite);
    // copy_file can also report that nothing was copied without setting an error; that case
    // becomes a plain I/O error instead of passing as success.
    if (!fs::copy_file(origem, destino, fs::copy_options::overwrite_existing, ec) || ec)
        throw std::system_error(ec ? ec : std::make_error_code(std::errc::io_error), destino.filename().string());
    return n;
}

}  // namespace

// A known size over the limit is refused before any reading. Disk sources are created without one,
// so for them the limit goes along to the reader; loaded bytes are measured again, since their
// size may be unknown. A source with neither path nor loader gives empty bytes.
Tarefa<Bytes> Fonte::bytes(std::uint64_t limite) const {
    // Copied before the first wait: the source may be replaced meanwhile.
    const auto arquivo = caminho;
    const auto loader = carregar;
    if (tamanho && *tamanho > limite) grandeDemais(*tamanho, limite);
    if (arquivo) {
        const auto leitura = noFundo([arquivo, limite] { return lerTudo(*arquivo, limite); });
        co_return co_await leitura;
    }
    if (!loader) co_return Bytes{};
    const auto carga = loader();
    Bytes b = co_await carga;
    if (b.size() > limite) grandeDemais(b.size(), limite);
    co_return b;
}

// Tries the cheapest way first: a system copy for a disk file, then the source's own writer, which
// needn't hold everything in memory, and only then loading all the bytes and writing them out.
Tarefa<std::uint64_t> Fonte::gravarEm(fs::path destino, std::uint64_t limite) const {
    const auto arquivo = caminho;
    const auto escrever = gravar;
    if (tamanho && *tamanho > limite) grandeDemais(*tamanho, limite);
    if (arquivo) {
        const auto copia = noFundo([origem = *arquivo, destino, limite] { return copiar(origem, destino, limite); });
        co_return co_await copia;
    }
    if (escrever) {
        const auto escrita = escrever(destino, limite);
        co_return co_await escrita;
    }
    const auto leitura = bytes(limite);
    Bytes b = co_await leitura;
    const auto escrita = noFundo([b = std::move(b), destino] {
        arquivos::gravar(destino, b);
        return std::uint64_t(b.size());
    });
    co_return co_await escrita;
}

void Fontes::por(const std::string &chave, Fonte fonte) {
    if (auto it = indice_.find(chave); it != indice_.end()) {
        // A repeated key keeps its place in the order and only changes its source, so replacing
        // works even when the set is full.
        it->second->second = std::move(fonte);
        return;
    }
    if (pares_.size() >= config().maxEntradas)
        throw ErroFormato(idioma::t("arquivos demais numa importação (o limite é {0})", {config().maxEntradas}));
    pares_.emplace_back(chave, std::move(fonte));
    indice_.emplace(chave, std::prev(pares_.end()));
}

void Fontes::tirar(const std::string &chave) {
    if (auto it = indice_.find(chave); it != indice_.end()) {
        // The index holds an iterator to the pair, so the pair is erased through it before the
        // index entry goes.
        pares_.erase(it->second);
        indice_.erase(it);
    }
}

const Fonte *Fontes::achar(const std::string &chave) const {
    const auto it = indice_.find(chave);
    return it == indice_.end() ? nullptr : &it->second->second;
}

std::vector<std::string> Fontes::chaves() const {
    std::vector<std::string> r;
    r.reserve(pares_.size());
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
            // The key is the bare file name, so of two chosen files called "kick.wav" in different
            // folders the later one replaces the earlier.
            f->por(util::nomeArquivo(c.string()), Fonte::doDisco(c));
        }
        return f;
    });
}

// fontes is used by reference across the waits and must outlive the task. Without destino, free
// space isn't checked.
Tarefa<void> expandirZips(Fontes &fontes, Progresso progresso, std::optional<fs::path> destino) {
    // What the archives before this one will write too.
    std::uint64_t aGravar = 0;
    // Walks a copy of the keys, because the loop removes archives and adds their entries to the
    // same set.
    for (const auto &chave : fontes.chaves()) {
        if (!ehArquivoCompactado(chave)) continue;
        const std::string nome = util::nomeArquivo(chave);
        progresso(idioma::t("abrindo {0}…", {nome}));
        // Copied before tirar, which destroys the source that achar points to.
        const Fonte fonte = *fontes.achar(chave);
        fontes.tirar(chave);
        std::shared_ptr<const Bytes> dados;
        if (!fonte.caminho) {
            const auto leitura = fonte.bytes(config().maxEntrada);
            dados = std::make_shared<const Bytes>(co_await leitura);
        }
        const auto abertura = noFundo([caminho = fonte.caminho, dados, nome, destino, aGravar] {
            Diretorio d = abrirArquivo(caminho, dados, nome);
            if (destino) {
                // With 5 GB free, archives expanding to 3 GB and 4 GB fail at the second (3 + 4 =
                // 7), although nothing of the first has been written yet.
                const std::uint64_t livre = config().espacoLivre(*destino);
                // With the archives before it: they are stored too.
                const std::uint64_t juntos = aGravar + d.total;
                if (juntos > livre)
                    throw ErroFormato(
                        idioma::t("{0}: o ZIP expande para {1}, mais que o espaço livre no disco da biblioteca ({2})",
                                  {nome, util::fmtBytes(std::int64_t(juntos)), util::fmtBytes(std::int64_t(livre))}));
            }
            return d;
        });
        const Diretorio aberto = co_await abertura;
        aGravar += aberto.total;
        const std::shared_ptr<Arquivo> arquivo = aberto.arquivo;
        // Entries take the archive's place as a folder: "a.wav" inside "packs/Kit.zip" becomes
        // "packs/Kit/a.wav".
        const std::string prefixo = semUltimaExtensao(chave) + "/";
        for (const auto &e : aberto.entradas) {
            const std::string relativo = util::normCaminho(e.nome);
            if (relativo.empty()) continue;
            // Each source shares ownership of the archive, which therefore stays open until the
            // last source made from it is gone.
            const auto ler = [arquivo, e] {
                return noFundo([arquivo, e] { return arquivo->ler(e.indice, e.tamanho, e.nome); });
            };
            // The limit can go unused here: gravarEm has already compared it with the declared
            // size, and the archive never hands over more than that.
            const auto gravar = [arquivo, e](fs::path para, std::uint64_t) {
                return noFundo([arquivo, e, para] { return arquivo->gravar(e.indice, e.tamanho, e.nome, para); });
            };
            fontes.por(prefixo + relativo, Fonte::carregada(ler, e.tamanho, gravar));
        }
    }
}

// One bad file doesn't stop the rest: its message goes to falhas and its source stays in the set
// under the .ncw key.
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
            const auto leitura = fontes.achar(chave)->bytes(config().maxEntrada);
            Bytes b = co_await leitura;
            if (!assinaturaNcw(b)) {
                r.falhas.push_back(idioma::t("{0}: não é um NCW válido", {nome}));
                continue;
            }
            if (!pasta) {
                pasta = arquivos::pastaTemporaria(fs::temp_directory_path(), "orvalis_ncw_");
                // Listed as soon as it exists, so the caller knows of the folder even if a later
                // step fails.
                temporarias.push_back(*pasta);
            }
            // Numbered instead of named after the source, so "a/kick.ncw" and "b/kick.ncw" don't
            // collide in the one folder. The number grows only on success, so a failed
            // conversion's name is used again.
            const fs::path wav = *pasta / (std::to_string(r.convertidos) + ".wav");
            const auto conversao =
                noFundo([b = std::move(b), wav] { arquivos::gravar(wav, formatos::ncw::ncwParaWav(b)); });
            co_await conversao;
            // Removed only once the WAV is written. The new key goes to the end of the order, or
            // replaces the source already there if the same folder had that .wav.
            fontes.tirar(chave);
            fontes.por(semUltimaExtensao(chave) + ".wav", Fonte::doDisco(wav));
            ++r.convertidos;
        } catch (const std::exception &e) {
            r.falhas.push_back(nome + ": " + e.what());
        }
    }
    co_return r;
}

Resolvedor::Resolvedor(const Fontes &fontes) {
    for (const auto &[chave, f] : fontes) {
        const std::string n = util::minusculasUnicode(util::normCaminho(chave));
        if (auto it = porCaminho_.find(n); it != porCaminho_.end()) {
            // Keys that differ only in case, such as "Kit/A.wav" and "kit/a.wav", share one slot:
            // the first gives its position, the last the key returned.
            ordem_[it->second].second = chave;
            continue;
        }
        porCaminho_.emplace(n, ordem_.size());
        // emplace leaves an existing name alone, so a bare file name leads to the first source
        // that carries it.
        porNome_.emplace(util::nomeArquivo(n), ordem_.size());
        ordem_.emplace_back(n, chave);
    }
}

// From strict to loose: the path itself, the same path with each audio extension, then the file
// name in whatever folder. "kit/kick.wav" finds "kit/kick.flac" in the second step, before
// "other/kick.wav" is considered in the third. The answer is the key as registered, not the
// lower-cased path.
std::optional<std::string> Resolvedor::operator()(const std::string &caminho) const {
    const std::string p = util::minusculasUnicode(util::normCaminho(caminho));
    if (p.empty()) return std::nullopt;
    auto em = [&](const std::unordered_map<std::string, std::size_t> &m,
                  const std::string &k) -> std::optional<std::string> {
        const auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return ordem_[it->second].second;
    };
    if (auto k = em(porCaminho_, p)) return k;
    const std::string base = semUltimaExtensao(p);
    for (const auto &e : extensoesAudio())
        if (auto k = em(porCaminho_, base + "." + e)) return k;
    return em(porNome_, util::nomeArquivo(p));
}

}  // namespace nucleo::importador

/*
 * Keeps the instrument library: a built-in catalogue read by init, and imports stored as one
 * folder each with a meta.json. Writing, deleting and most reading run on a worker, and the
 * results are put into the lists on the UI thread, where item, nome and lista read them. A new
 * import is filled in a provisional folder that registrar renames into place; registrar and apagar
 * both end by reading the folder again. References begin with "f:" for the catalogue or "u:" for
 * imports, and may end in "#bank:program".
 */
#include "nucleo/biblioteca/biblioteca.h"

#include "formatos/erro.h"
#include "formatos/regiao.h"
#include "nucleo/base/arquivos.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/recursos.h"
#include "nucleo/base/util.h"

#include <QCoreApplication>
#include <QDebug>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace nucleo {

namespace fs = std::filesystem;
using formatos::ErroFormato;

namespace {

// The position here is the rank ordemCategoria returns, so moving an entry reorders lista. These
// are the stored, untranslated names that the "cat" field is compared with.
const std::vector<std::string> &categorias() {
    static const std::vector<std::string> c = {
        "Pianos",          "Pianos elétricos", "Órgãos",    "Cordas e orquestra", "Pads e ambientes",    "Synths",
        "Metais e sopros", "Sinos e mallets",  "Baixos",    "Vozes e corais",     "Violões e guitarras", "Acordeons",
        "Efeitos",         "Coleções",         "Importados"};
    return c;
}

// A missing key and a value that is not text both give "", so callers test only for empty.
std::string texto(const Json &e, const char *chave) {
    // One look-up: a record's keys are searched in order.
    const auto it = e.find(chave);
    return it != e.end() && it->is_string() ? it->get<std::string>() : "";
}

// An import's detail line in the player's language, worded from the counts
// the import stored. An older import stored its sentence in Portuguese: it
// reads translated where it matches a text of the table, else as it stands.
std::string detalheImportado(const Json &e) {
    using Tipo = formatos::Resumo::Tipo;
    const auto it = e.find("detalhe");
    if (it == e.end()) return "";
    if (it->is_string()) return idioma::traduzido(it->get_ref<const std::string &>());
    const auto r = formatos::Resumo::fromJson(*it);
    if (!r) return "";
    switch (r->tipo) {
    case Tipo::timbres: return idioma::t("{0} timbres", {r->quantos});
    case Tipo::zonas: return idioma::t("{0} zonas", {r->quantos});
    case Tipo::porNome: return idioma::t("{0} notas × {1} camada(s), mapeado pelo nome", {r->quantos, r->camadas});
    case Tipo::sampleUnico: return idioma::t("sample único no teclado inteiro");
    case Tipo::kit: return idioma::t("kit cromático ({0} teclas a partir de C2)", {r->quantos});
    }
    // Reached when tipo matches none of the cases above.
    return "";
}

// Reduces the entry's category to one of the known list; an empty or unknown one becomes
// "Importados". Only catalogue entries pass through the short names first: "Piano" becomes
// "Pianos" for a built-in instrument but "Importados" for an import.
std::string categoria(const Json &e, bool embutido) {
    std::string c = texto(e, "cat");
    if (c.empty()) c = "Importados";
    if (embutido) {
        static const std::map<std::string, std::string> apelidos = {{"Piano", "Pianos"},
                                                                    {"E-Piano", "Pianos elétricos"},
                                                                    {"Cordas", "Cordas e orquestra"},
                                                                    {"SoundFont", "Coleções"}};
        if (auto it = apelidos.find(c); it != apelidos.end()) c = it->second;
    }
    const auto &cs = categorias();
    return std::find(cs.begin(), cs.end(), c) == cs.end() ? "Importados" : c;
}

// A name outside the list would rank after the last category.
std::size_t ordemCategoria(const std::string &c) {
    const auto &cs = categorias();
    return std::size_t(std::find(cs.begin(), cs.end(), c) - cs.begin());
}

// A plain folder name: no separators, no dots of its own, not empty.
bool idSimples(const std::string &id) {
    // The id becomes one path component under the library folder, so whatever could lead to
    // another folder, or cut the path short at a NUL, is refused. A leading dot passes here;
    // registrar refuses it on its own.
    return !id.empty() && id != "." && id != ".." && id.find_first_of("/\\") == std::string::npos &&
           id.find('\0') == std::string::npos;
}

// A description is a small text; anything far larger is not one, and is never
// read into memory whole.
constexpr std::uintmax_t kMaxMeta = 64u << 20;

// Folders of imports being made start with this; a dot keeps them off the list.
const std::string kProvisoria = ".importando-";

// Renames a folder to one that must not exist yet. Where the file system
// cannot refuse to replace, an empty folder made first holds the name.
void renomearSemSubstituir(const fs::path &de, const fs::path &para) {
    // The test for an existing target and the rename are one step in the kernel, so nothing can
    // take the name in between.
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EINVAL || errno == ENOSYS) {
        // mkdir fails on a name already taken, and its errno is what the throw below reports. The
        // rename then replaces the folder just made, which works only while that folder is empty.
        if (::mkdir(para.c_str(), 0700) == 0 && ::rename(de.c_str(), para.c_str()) == 0) return;
    }
    throw std::system_error(errno, std::generic_category(), para.filename().string());
}

std::vector<std::uint8_t> bytesDoJson(const Json &j) {
    const std::string t = j.dump();
    return {t.begin(), t.end()};
}

// With a provisional folder, meta.json is written first and the rename comes last, so the import
// appears under its id already described. Without one this updates an existing import, and a
// missing folder is an error, not a reason to create it.
void escreverMeta(const fs::path &pastaInst, const Json &meta, const std::optional<fs::path> &provisoria) {
    if (provisoria) {
        arquivos::gravar(*provisoria / "meta.json", bytesDoJson(meta));
        renomearSemSubstituir(*provisoria, pastaInst);
        return;
    }
    if (!fs::is_directory(pastaInst)) throw std::system_error(ENOENT, std::generic_category(), pastaInst.string());
    // A whole new file takes the old one's place: a reader sees one or the other.
    const fs::path temp = pastaInst / ".meta.json.novo";
    // The temporary file lies beside meta.json, so the rename stays within one file system.
    arquivos::gravar(temp, bytesDoJson(meta));
    fs::rename(temp, pastaInst / "meta.json");
}

// What imports left behind when the program ended in the middle of one.
void apagarProvisorias(const fs::path &pasta) {
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        // Each entry has its own error code: a folder that cannot be removed must not end the
        // loop, which stops on ec.
        std::error_code ecEntrada;
        // rfind at position 0 tests the prefix alone. A symbolic link with such a name is left as
        // it is.
        if (it->path().filename().string().rfind(kProvisoria, 0) == 0 && it->is_directory(ecEntrada) &&
            !it->is_symlink(ecEntrada))
            fs::remove_all(it->path(), ecEntrada);
    }
}

Tarefa<std::vector<std::uint8_t>> lerAssetDe(std::optional<fs::path> pasta, std::string chave) {
    return noFundo([pasta = std::move(pasta), chave = std::move(chave)] {
        // Thrown inside the worker, so a missing folder reaches the waiter as the task's failure,
        // by the same way as a failed read.
        if (!pasta) throw std::runtime_error("sem pasta de assets: " + chave);
        return lerTudo(*pasta / chave);
    });
}

}  // namespace

// "u:abc#0:12" gives base "u:abc" and the pair 0 and 12; "u:abc" leaves bancoPrograma unset. Once
// there is a '#', both numbers are required: "u:abc#5" has no colon and throws ErroFormato.
Referencia lerReferencia(const std::string &ref) {
    Referencia r;
    const auto h = ref.find('#');
    r.base = ref.substr(0, h);
    if (h == std::string::npos) return r;
    const std::string bp = ref.substr(h + 1);
    const auto dp = bp.find(':');
    auto inteiro = [](const std::string &s) -> std::optional<int> {
        // Six digits at most keep stoi within int, and the digit test refuses signs and spaces.
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        return std::stoi(s);
    };
    const auto b = dp == std::string::npos ? std::nullopt : inteiro(bp.substr(0, dp));
    const auto p = dp == std::string::npos ? std::nullopt : inteiro(bp.substr(dp + 1));
    if (!b || !p) throw ErroFormato(idioma::preencher("referência de instrumento inválida: {0}", {ref}));
    r.bancoPrograma = std::pair{*b, *p};
    return r;
}

// "Piano C#4.wav" gives "assets/sons/Piano_Cs4.wav".
std::string chaveAsset(const std::string &caminho) {
    std::string s = caminho;
    std::replace(s.begin(), s.end(), '#', 's');
    std::replace(s.begin(), s.end(), ' ', '_');
    return "assets/sons/" + s;
}

// One shared object, made at the first call. The quit signal is connected during that call only,
// so the application object must already exist then; later calls do not try again.
Biblioteca &Biblioteca::i() {
    static Biblioteca b;
    static const bool aoSair = [] {
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &b, [] { b.encerrar(); });
        return true;
    }();
    (void)aoSair;
    return b;
}

// lerAsset looks at pastaAssets each time it is called, so a folder set later is followed. It
// holds this, so it must not be called after the object is gone.
Biblioteca::Biblioteca()
    : pastaAssets(pastaRecursos().toStdString()),
      lerAsset([this](const std::string &chave) { return lerAssetDe(pastaAssets, chave); }) {}

// Loads the catalogue, removes leftovers and then reads the imports. A catalogue that cannot be
// read leaves the built-in list empty, and the imports are loaded all the same.
Tarefa<void> Biblioteca::init() {
    // Filled apart and stored only after the whole file was gone through, so catalogo keeps its
    // old content while the read is awaited.
    std::vector<Json> cat;
    try {
        const auto bytes = co_await lerAsset("assets/sons/catalogo.json");
        const Json j = Json::parse(bytes.begin(), bytes.end());
        if (!j.is_array()) throw ErroFormato("não é uma lista");
        for (const auto &e : j) {
            // An entry without a text id or name is skipped, never the whole list.
            if (e.is_object() && e.contains("id") && e["id"].is_string() && e.contains("name") && e["name"].is_string())
                cat.push_back(e);
            else
                qDebug().noquote() << "entrada do catálogo ignorada:" << QString::fromStdString(e.dump());
        }
    } catch (const std::exception &e) {
        qDebug().noquote() << "catálogo embutido ausente:" << e.what();
        cat.clear();
    }
    catalogo = std::move(cat);
    if (pasta) {
        // Must finish before any import starts: folders are deleted by their name's prefix, which
        // an import still being filled has too.
        const auto limpeza = noFundo([p = *pasta] { apagarProvisorias(p); });
        co_await limpeza;
    }
    // Read in place and not on a worker, so the lists are filled by the time init finishes.
    recarregarImportados();
}

// Made inside the library folder, so that registrar can rename it into place instead of copying.
// Once handed to registrar, it is renamed or cleaned up there; until then it is the caller's.
fs::path Biblioteca::novaPastaProvisoria() const {
    if (!pasta) throw std::logic_error("biblioteca sem pasta");
    const fs::path p = arquivos::pastaTemporaria(*pasta, kProvisoria);
    fs::create_directory(p / "f");
    return p;
}

// Writes the description and finishes after the folder has been read again, returning what was
// written. It takes over provisoria: on success that folder has become the import's own, and on
// failure its removal is tried before the failure is rethrown.
Tarefa<Json> Biblioteca::registrar(Json meta, std::optional<fs::path> provisoria) {
    const std::string id = texto(meta, "id");
    // A catch block cannot hold a co_await, so the failure is kept here and the clean-up is
    // awaited after the block.
    std::exception_ptr falha;
    Json escrito;
    try {
        if (!pasta) throw std::logic_error("biblioteca sem pasta");
        // idSimples refuses an empty id first, so front() has a character to read. A leading dot
        // is refused because provisional folders start with one and are deleted by that prefix.
        if (!idSimples(id) || id.front() == '.') throw ErroFormato("id inválido: " + id);
        // The description is moved into the worker and comes back as its result. Nothing may read
        // meta after this line, which is why id was taken out beforehand.
        const auto escrita = noFundo([pastaInst = *pasta / id, meta = std::move(meta), provisoria]() mutable {
            escreverMeta(pastaInst, meta, provisoria);
            return std::move(meta);
        });
        escrito = co_await escrita;
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (provisoria) {
            const auto limpeza = noFundo([p = *provisoria] {
                std::error_code ec;
                // The error code keeps a failed removal from hiding the failure that led here.
                fs::remove_all(p, ec);
            });
            co_await limpeza;
        }
        std::rethrow_exception(falha);
    }
    const auto recarga = recarregarImportadosNoFundo();
    co_await recarga;
    co_return escrito;
}

namespace {

// Why a parsed meta.json cannot describe the import in folder id; empty when it can.
std::string motivoInvalido(const Json &j, const std::string &id) {
    if (!j.is_object()) return idioma::t("não é um objeto");
    // The id must equal the folder's name, because registrar and apagar build the folder's path
    // from the id.
    if (!j.contains("id") || !j["id"].is_string() || j["id"] != id || !idSimples(id))
        return idioma::t("id não confere com a pasta");
    if (!j.contains("nome") || !j["nome"].is_string()) return idioma::t("sem nome");
    // An "sf2" import is accepted without regions or a file table; the checks below are for the
    // other kinds.
    if (texto(j, "tipo") == "sf2") return "";
    if (!j.contains("regioes") || !j["regioes"].is_array() || !j.contains("arquivos") || !j["arquivos"].is_object())
        return idioma::t("sem regiões");
    // Each file must be a relative path with no "." or ".." part: "f/a.wav" passes, "../a.wav" and
    // "/a.wav" do not. A value that is not text counts as empty and is refused as well.
    for (const auto &[k, v] : j["arquivos"].items()) {
        const std::string a = v.is_string() ? v.get<std::string>() : "";
        const fs::path rel(a);
        bool ok = !a.empty() && rel.is_relative();
        for (const auto &parte : rel) ok = ok && parte != ".." && parte != ".";
        if (!ok) return idioma::t("arquivo fora da pasta: {0}", {a});
    }
    return "";
}

}  // namespace

namespace {

// Both lists of one reading, handed over together so that they describe the same state of the
// folder.
struct Importados {
    std::vector<Json> lista;
    std::vector<Biblioteca::ImportDanificado> danificados;
};

// Every import's description in the library folder, newest first; reads the
// disk, so the app does it on a worker.
Importados lerImportados(const std::optional<fs::path> &pasta) {
    std::vector<Json> r;
    std::vector<Biblioteca::ImportDanificado> ruins;
    std::error_code ec;
    if (pasta && fs::is_directory(*pasta, ec)) {
        // Stepping with an error code: a folder that cannot be read further keeps
        // what was read so far instead of throwing away the whole list.
        fs::directory_iterator it(*pasta, ec), fim;
        for (; !ec && it != fim; it.increment(ec)) {
            const auto &d = *it;
            std::error_code ecEntrada;
            if (!d.is_directory(ecEntrada)) continue;
            const std::string id = d.path().filename().string();
            const fs::path meta = d.path() / "meta.json";
            // What a damaged description still says of its name.
            std::string nome = id;
            // The try covers a single folder: a damaged import is noted in ruins and the loop goes
            // on to the next.
            try {
                const auto st = fs::status(meta, ecEntrada);
                // A folder without a meta.json is passed over, not reported as damaged. This comes
                // before the error code test because status may set the code for a missing file
                // too.
                if (st.type() == fs::file_type::not_found) continue;
                if (ecEntrada) throw std::system_error(ecEntrada, meta.string());
                if (st.type() != fs::file_type::regular) throw ErroFormato(idioma::t("não é um arquivo"));
                const auto bytes = lerTudo(meta, kMaxMeta);
                // With false as the last argument, bad text gives a discarded value instead of a
                // throw, so the message can be a translated one.
                const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
                if (j.is_discarded()) throw ErroFormato(idioma::t("não é JSON válido"));
                if (j.is_object() && j.contains("nome") && j["nome"].is_string()) nome = j["nome"];
                const std::string motivo = motivoInvalido(j, id);
                if (!motivo.empty()) throw ErroFormato(motivo);
                r.push_back(j);
            } catch (const std::exception &e) {
                qDebug().noquote() << "instrumento importado ignorado:" << QString::fromStdString(meta.string())
                                   << e.what();
                // Hidden folders are imports being made; a name a reference cannot hold is no import.
                if (idSimples(id) && id.front() != '.' && id.find('#') == std::string::npos)
                    ruins.push_back({id, nome, e.what()});
            }
        }
        if (ec)
            qDebug().noquote() << "leitura da biblioteca interrompida:" << QString::fromStdString(pasta->string())
                               << QString::fromStdString(ec.message());
    }
    // An entry without a usable creation number counts as 0, and so comes after those with a
    // positive one. The stable sort leaves equal ones in the order they were read.
    auto criado = [](const Json &j) { return numeroDe(j.value("criado", Json(0))).value_or(0); };
    std::stable_sort(r.begin(), r.end(), [&](const Json &a, const Json &b) { return criado(a) > criado(b); });
    return {std::move(r), std::move(ruins)};
}

}  // namespace

void Biblioteca::recarregarImportados() {
    // Counts as a reading too, so a background one still running drops its older result.
    ++leiturasDaPasta_;
    Importados lidos = lerImportados(pasta);
    importados = std::move(lidos.lista);
    danificados = std::move(lidos.danificados);
    Q_EMIT mudou();
}

// Reads the folder on a worker and replaces both lists on the UI thread, unless another reading
// has begun since. If reading 1 is running when reading 2 starts, the counter is 2 and reading 1
// is dropped, even when it ends first. Its waiter then goes on before reading 2 has filled the
// lists.
Tarefa<void> Biblioteca::recarregarImportadosNoFundo() {
    const std::uint64_t minha = ++leiturasDaPasta_;
    // The worker gets its own copy of the path, and the lists travel behind a shared pointer, so
    // passing the result on never copies them.
    const auto leitura = noFundo([p = pasta] { return std::make_shared<Importados>(lerImportados(p)); });
    const std::shared_ptr<Importados> lidos = co_await leitura;
    // A later reading saw the folder later: an earlier one that ends after it changes nothing.
    if (minha != leiturasDaPasta_) co_return;
    importados = std::move(lidos->lista);
    danificados = std::move(lidos->danificados);
    Q_EMIT mudou();
}

// Catalogue entries have English keys and imports Portuguese ones, hence the two branches. The
// prefix put before the id keeps them apart: the same id in both lists gives two different items.
ItemBiblioteca Biblioteca::itemDe(const Json &e, bool embutido) const {
    ItemBiblioteca i;
    i.embutido = embutido;
    i.categoria = categoria(e, embutido);
    if (embutido) {
        i.id = "f:" + texto(e, "id");
        i.nome = texto(e, "name");
        const std::string detalhe = texto(e, "detail");
        i.detalhe = i.id == "f:gm"    ? idioma::t("General MIDI — centenas de timbres")
                    : detalhe.empty() ? ""
                                      : idioma::t(detalhe);
        i.autor = texto(e, "author");
        i.licenca = texto(e, "license");
        i.origem = texto(e, "source");
    } else {
        i.id = "u:" + texto(e, "id");
        i.nome = texto(e, "nome");
        i.detalhe = detalheImportado(e);
        i.licenca = texto(e, "licenca");
        i.origem = texto(e, "origem");
        i.colecao = texto(e, "colecao");
        const auto bytes = e.find("bytes");
        i.bytes = bytes != e.end() ? inteiroDe(*bytes).value_or(0) : 0;
    }
    // Without a list, presets stays unset; a list with no usable entry gives an empty vector. A
    // preset lacking its bank or program counts as 0 there.
    if (const auto presets = e.find("presets"); presets != e.end() && presets->is_array()) {
        std::vector<PresetItem> ps;
        for (const auto &p : *presets) {
            if (!p.is_object()) continue;
            ps.push_back({inteiroDe(p.value("banco", Json(0))).value_or(0), texto(p, "nome"),
                          inteiroDe(p.value("programa", Json(0))).value_or(0)});
        }
        i.presets = std::move(ps);
    }
    return i;
}

std::vector<ItemBiblioteca> Biblioteca::lista(bool comDanificados) const {
    // Ordered by the untranslated category: its translation must not move it.
    // Each name is folded once, into its key, not in every comparison.
    struct Chave {
        // The sort moves these small keys, not the items; indice is the item's place in itens
        // before sorting.
        std::size_t categoria;
        bool embutido;
        std::string nome;
        std::size_t indice;
    };
    std::vector<ItemBiblioteca> itens;
    std::vector<Chave> chaves;
    itens.reserve(catalogo.size() + importados.size() + (comDanificados ? danificados.size() : 0));
    chaves.reserve(itens.capacity());
    const auto juntar = [&](const Json &e, bool embutido) {
        itens.push_back(itemDe(e, embutido));
        // Both vectors grow in step, so chaves.size() before this push is the index of the item
        // just added.
        chaves.push_back({ordemCategoria(categoria(e, embutido)), embutido, util::minusculasUnicode(itens.back().nome),
                          chaves.size()});
    };
    for (const auto &e : catalogo) juntar(e, true);
    for (const auto &e : importados) juntar(e, false);
    if (comDanificados) {
        for (const auto &d : danificados) {
            ItemBiblioteca i;
            i.id = "u:" + d.id;
            i.nome = d.nome;
            i.categoria = idioma::t("Importados");
            i.erro = d.erro;
            i.detalhe = idioma::t("importação danificada: {0}", {d.erro});
            itens.push_back(std::move(i));
            // A damaged import ranks under "Importados" whatever category its description names.
            chaves.push_back({ordemCategoria("Importados"), false, util::minusculasUnicode(d.nome), chaves.size()});
        }
    }
    // Category first, then built-in before imported, then folded name, then id. The index decides
    // between items equal in all of these, so the order does not depend on how std::sort treats
    // ties.
    std::sort(chaves.begin(), chaves.end(), [&](const Chave &a, const Chave &b) {
        if (a.categoria != b.categoria) return a.categoria < b.categoria;
        if (a.embutido != b.embutido) return a.embutido;
        if (a.nome != b.nome) return a.nome < b.nome;
        const std::string &ia = itens[a.indice].id, &ib = itens[b.indice].id;
        return ia != ib ? ia < ib : a.indice < b.indice;
    });
    // Into that order in place, cycle by cycle: no second copy of ten thousand entries.
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        // chaves[i].indice names the item that belongs at place i. With items A, B, C and indices
        // 2, 0, 1, swapping places 0 and 2 gives C, B, A; swapping 2 and 1 gives C, A, B. Place 1
        // then asks for index 0, where the cycle began, and the loop ends.
        std::size_t j = i;
        while (chaves[j].indice != i) {
            const std::size_t k = chaves[j].indice;
            std::swap(itens[j], itens[k]);
            // A place that holds its final item is marked with its own index, so the outer loop
            // passes over it later.
            chaves[j].indice = j;
            j = k;
        }
        chaves[j].indice = j;
    }
    return itens;
}

// Ignores whatever follows the '#', so a preset's reference finds its instrument. Damaged imports
// are not searched and give none.
std::optional<ItemBiblioteca> Biblioteca::item(const std::string &ref) const {
    if (ref.empty()) return std::nullopt;
    const std::string base = ref.substr(0, ref.find('#'));
    for (const auto &e : catalogo)
        if ("f:" + texto(e, "id") == base) return itemDe(e, true);
    for (const auto &e : importados)
        if ("u:" + texto(e, "id") == base) return itemDe(e, false);
    return std::nullopt;
}

// Falls back step by step: a dash for an empty reference, a fixed text for an instrument not
// found, the preset's name where bank and program match, else the instrument's name. A malformed
// ending after '#' also shows the instrument's name instead of throwing.
std::string Biblioteca::nome(const std::string &ref) const {
    if (ref.empty()) return "—";
    const auto i = item(ref);
    if (!i) return idioma::t("(instrumento ausente)");
    Referencia r;
    try {
        r = lerReferencia(ref);
    } catch (const ErroFormato &) {
        return i->nome;
    }
    if (r.bancoPrograma && i->presets) {
        for (const auto &p : *i->presets)
            if (p.banco == r.bancoPrograma->first && p.programa == r.bancoPrograma->second) return p.nome;
    }
    return i->nome;
}

// Takes the id without its "f:". The pointer leads into catalogo and is void once init or limpar
// changes that list.
const Json *Biblioteca::entradaCatalogo(const std::string &id) const {
    for (const auto &e : catalogo)
        if (texto(e, "id") == id) return &e;
    return nullptr;
}

// Takes the id without its "u:". Reloading the imports replaces the list, so the pointer must not
// be kept across a co_await.
const Json *Biblioteca::importado(const std::string &id) const {
    for (const auto &e : importados)
        if (texto(e, "id") == id) return &e;
    return nullptr;
}

// Shares one open font per base: a caller that comes while the font is still opening gets the same
// task, and abrir is not called again. The map keeps a handle of its own, so while the entry stays
// each waiter gets a copy of the shared pointer and the result remains for the next.
Tarefa<std::shared_ptr<FonteAberta>> Biblioteca::fonte(const std::string &base,
                                                       std::function<Tarefa<std::shared_ptr<FonteAberta>>()> abrir) {
    auto it = fontes_.find(base);
    if (it != fontes_.end() && it->second.pronta()) {
        // An open that failed is tried again.
        try {
            // Called only to see whether it throws; the pointer it returns is dropped.
            it->second.resultado();
        } catch (...) {
            fontes_.erase(it);
            it = fontes_.end();
        }
    }
    if (it == fontes_.end()) it = fontes_.emplace(base, abrir()).first;
    return it->second;
}

// A null instrument is ignored, and one already waiting is not added again, so an instrument
// loaded under two keys is held once.
void Biblioteca::paraLixeira(Instrumento inst) {
    if (inst && std::find(lixeira.begin(), lixeira.end(), inst) == lixeira.end()) lixeira.push_back(std::move(inst));
}

// Drops what is held in memory for ref and its presets: "u:a" matches "u:a" and "u:a#0:5" but not
// "u:ab". Loaded instruments go to lixeira instead of being let go here. The font is dropped by
// its base, so passing a preset's reference closes it to the other presets too.
void Biblioteca::esquecer(const std::string &ref) {
    auto doRef = [&](const std::string &k) { return k == ref || k.rfind(ref + "#", 0) == 0; };
    for (auto it = carregados.begin(); it != carregados.end();) {
        if (doRef(it->first)) {
            paraLixeira(it->second);
            pendentes_.erase(it->first);
            it = carregados.erase(it);
        } else {
            ++it;
        }
    }
    // Takes the matching keys that had no entry in carregados, which the loop above did not reach.
    std::erase_if(pendentes_, [&](const auto &p) { return doRef(p.first); });
    // A load still reading the font holds its own reference; the font closes
    // when the last one lets go.
    fontes_.erase(ref.substr(0, ref.find('#')));
}

// Forgets the import in memory, deletes its folder, removes its saved edits and reads the library
// again. A failed deletion is held until the end, so the later steps still run. ref is taken by
// value because the coroutine may outlive the caller's string.
Tarefa<void> Biblioteca::apagar(std::string ref) {
    const std::string base = ref.substr(0, ref.find('#'));
    // The two characters of the prefix must be there to be cut off. "u:" alone gives an empty id,
    // which idSimples refuses below.
    if (base.size() < 2) co_return;
    const std::string id = base.substr(2);
    esquecer("u:" + id);
    // Checked here, on the UI thread, before anything is deleted: a plain id of
    // a listed import whose folder lies directly inside the library folder.
    std::optional<fs::path> alvo;
    const bool listado = idSimples(id) && pasta &&
                         (importado(id) || std::any_of(danificados.begin(), danificados.end(),
                                                       [&](const ImportDanificado &d) { return d.id == id; }));
    if (listado) {
        std::error_code ec;
        const fs::path p = *pasta / id;
        // canonical resolves links on both sides, so the library folder may itself be reached
        // through a link and still match.
        if (fs::is_directory(p, ec) && !fs::is_symlink(p, ec) &&
            fs::canonical(p, ec).parent_path() == fs::canonical(*pasta, ec))
            alvo = p;
    }
    // A large instrument takes long to delete; the UI goes on meanwhile.
    std::exception_ptr falha;
    // A listed import whose folder is gone or leads elsewhere is left alone, and said so.
    if (listado && !alvo)
        falha = std::make_exception_ptr(
            std::runtime_error(idioma::t("pasta do instrumento ausente ou fora da biblioteca: {0}", {id})));
    if (alvo) {
        const auto apagando = noFundo([alvo = *alvo] {
            std::error_code ec;
            fs::remove_all(alvo, ec);
            // remove_all reports through ec; thrown here, the error becomes the task's failure and
            // reaches the co_await below.
            if (ec) throw std::system_error(ec, alvo.string());
        });
        try {
            co_await apagando;
        } catch (...) {
            falha = std::current_exception();
        }
    }
    Json todas = todasEdicoes();
    // Hides the signal of the same name in this function; the reading at the end emits it.
    bool mudou = false;
    for (auto it = todas.begin(); it != todas.end();) {
        // The same match as in esquecer: the instrument's own edits and those of its presets.
        if (it.key() == "u:" + id || it.key().rfind("u:" + id + "#", 0) == 0) {
            it = todas.erase(it);
            mudou = true;
        } else {
            ++it;
        }
    }
    // Written only when an edit was removed, so deleting an import without edits leaves the
    // preference untouched.
    if (mudou) gravarPref("edicoes", todas.dump());
    const auto recarga = recarregarImportadosNoFundo();
    co_await recarga;
    if (falha) std::rethrow_exception(falha);
}

// Empties what is held in memory; the import folders and the saved edits stay. It does not emit
// mudou, so views built from the lists are not told.
void Biblioteca::limpar() {
    pendentes_.clear();
    fontes_.clear();
    carregados.clear();
    avulsos_.clear();
    lixeira.clear();
    catalogo.clear();
    importados.clear();
    contadorUso = 0;
}

}  // namespace nucleo

/*
 * Turns a set of sources into instruments stored in the library. One Importacao is shared by
 * reference through the whole run: archives and NCW samples are expanded first, then SoundFonts,
 * SFZ and DecentSampler descriptions and loose audio are imported, in that order. The order
 * matters, because each description marks the sources it consumed and only the audio left unmarked
 * is mapped as loose samples. Each instrument is built in a provisional folder that is either
 * registered with the library or erased. Problems with one SoundFont or description become
 * warnings in the result, while other failures reach the caller after the temporary folders are
 * cleaned.
 */
#include "nucleo/importacao/importador.h"

#include "formatos/audio_info.h"
#include "formatos/automap.h"
#include "formatos/dspreset.h"
#include "formatos/erro.h"
#include "formatos/soundfont.h"
#include "formatos/texto.h"
#include "nucleo/base/arquivos.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/biblioteca/carregador.h"
#include "nucleo/biblioteca/leitura_sfz.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace nucleo::importador {

namespace fs = std::filesystem;
using formatos::ErroFormato;
using formatos::Regiao;

namespace {

// Holds the usage callback for the whole process. It is empty until definirEventoUso sets it, so
// importar tests it before calling.
EventoUso &eventoUso() {
    static EventoUso e;
    return e;
}

// What one import works with, from the first step to the last.
struct Importacao {
    Fontes fontes;
    Opcoes opcoes;
    Progresso progresso;
    std::vector<fs::path> temporarias;
    std::vector<std::string> chaves;      // the sources once prepared
    std::set<std::string> usadas;         // consumed by some instrument
    std::set<std::string> incluidas;      // read as another description's include
    std::vector<std::string> semRegioes;  // descriptions that mapped no region
    // Null until preparar has built it; includes and sample names are both looked up through it,
    // so no description may be read earlier.
    std::shared_ptr<const Resolvedor> resolver;
    std::vector<std::string> soSfz;  // normalised, lower case
    std::uint64_t guardados = 0;     // bytes stored so far
    ResultadoImport r;
};

bool temExtensao(const std::string &chave, std::initializer_list<const char *> lista) {
    const std::string e = util::extensao(chave);
    return std::any_of(lista.begin(), lista.end(), [&](const char *x) { return e == x; });
}

bool ehAudio(const std::string &chave) {
    const auto &l = extensoesAudio();
    return std::find(l.begin(), l.end(), util::extensao(chave)) != l.end();
}

bool ehKontakt(const std::string &chave) {
    return temExtensao(chave, {"nki", "nkm", "nkx", "nkc", "nkr", "ncw", "nicnt"});
}

bool querPatch(const Importacao &im, const std::string &chave) {
    // An empty selection accepts every description. Otherwise one entry found anywhere inside the
    // key is enough: "grand" selects both "Pack/Grand.sfz" and "Pack/Grand Soft.sfz".
    if (im.soSfz.empty()) return true;
    const std::string k = util::minusculasUnicode(util::normCaminho(chave));
    return std::any_of(im.soSfz.begin(), im.soSfz.end(),
                       [&](const std::string &s) { return k.find(s) != std::string::npos; });
}

// How many keys a meta map has at most: the first four, the presets or the
// regions and their files, and the last six.
constexpr std::size_t chavesMeta = 12;

// The first keys of a meta map, in their stored order.
Json metaInicial(const std::string &id, const std::string &nome, const std::string &formato, const std::string &tipo) {
    Json m = Json::object();
    // Room for every key up front: the map's entries are copied, not moved,
    // when it grows, and a copy of the regions it holds took milliseconds.
    m.get_ref<Json::object_t &>().reserve(chavesMeta);
    m["id"] = id;
    m["nome"] = nome;
    m["formato"] = formato;
    m["tipo"] = tipo;
    return m;
}

// The last keys of a meta map, in their stored order. The detail is kept as
// counts, worded in the player's language when it is shown.
void metaFinal(Json &m, const formatos::Resumo &detalhe, bool automatico, std::uint64_t bytes, const Opcoes &op) {
    m["detalhe"] = detalhe.toJson();
    // The key is written only for instruments mapped from file names; for the others it is absent
    // rather than false.
    if (automatico) m["auto"] = true;
    m["bytes"] = bytes;
    m["origem"] = op.origem;
    m["licenca"] = op.licenca;
    m["criado"] = QDateTime::currentMSecsSinceEpoch();
}

Tarefa<void> registrar(Importacao &im, Json meta, fs::path provisoria) {
    const auto registro = Biblioteca::i().registrar(std::move(meta), provisoria);
    // The instrument joins the result only once the library has returned its record, so a failed
    // registration is not listed as imported.
    Json escrito = co_await registro;
    im.r.instrumentos.push_back(std::move(escrito));
}

[[noreturn]] void passouDoLimite() {
    throw ErroFormato(idioma::t("a importação passa de {0} bytes guardados", {config().maxImportacao}));
}

void contarGuardados(Importacao &im, std::uint64_t n) {
    // The count is never taken back: bytes of samples refused later, or of an instrument that ends
    // up erased, still weigh on the import's limit.
    im.guardados += n;
    if (im.guardados > config().maxImportacao) passouDoLimite();
}

// Stores a source's bytes unchanged in destino, a piece at a time; refused
// before writing when its size is known to pass limite or what the import
// may still store.
Tarefa<std::uint64_t> guardar(Importacao &im, const std::string &chave, fs::path destino, std::uint64_t limite) {
    const std::uint64_t resta = config().maxImportacao - im.guardados;
    const auto escrita = im.fontes.achar(chave)->gravarEm(destino, std::min(limite, resta));
    std::uint64_t n = 0;
    try {
        n = co_await escrita;
    } catch (const ErroGrandeDemais &) {
        // The smaller cap was the one applied, so it decides the message. With limite 100 and
        // resta 30 the import's total was the obstacle; with limite 30 and resta 100 the file
        // itself was too big and its own error goes on.
        if (resta < limite) passouDoLimite();
        throw;
    }
    // Another store may have come in meanwhile.
    contarGuardados(im, n);
    co_return n;
}

// The same, a failure naming the file it was storing.
Tarefa<std::uint64_t> guardarNomeando(Importacao &im, std::string chave, fs::path destino, std::uint64_t limite,
                                      std::string nome) {
    const auto guarda = guardar(im, chave, std::move(destino), limite);
    try {
        co_return co_await guarda;
    } catch (const std::exception &e) {
        // Whatever went wrong leaves here as a format error such as "s/C4.wav: ...", so callers
        // can no longer tell a size refusal from a read failure by its type.
        throw ErroFormato(nome + ": " + e.what());
    }
}

// What a stored sample is, read from its header alone: its root note and
// the memory it will take (none when the header tells no length).
struct Exame {
    std::optional<int> raiz;
    std::optional<std::int64_t> bytes;
};

Tarefa<Exame> examinar(fs::path arquivo) {
    // The path is copied into the closure because the header is read on a worker, apart from this
    // coroutine's own steps.
    return noFundo([arquivo] {
        const formatos::InfoAudio info = infoDoArquivo(arquivo);
        return Exame{info.raiz, bytesDeclarados(info)};
    });
}

// Stored samples that can never be loaded: removed again and told, by file,
// in the order of their numbers whichever worker stored them.
struct Recusados {
    std::vector<std::pair<std::size_t, std::string>> ilegiveis;  // the header tells no length
    std::vector<std::pair<std::size_t, std::string>> grandes;    // more than one sample may take

    // Whether sample n, stored in arquivo from chave, can be loaded; when not
    // it is noted and the file removed.
    bool aceitar(std::size_t n, const std::string &chave, const Exame &e, const fs::path &arquivo) {
        // A sample passes only when its header tells a length and that length fits the library's
        // maximum for one sample; a size exactly at the maximum is accepted.
        if (e.bytes && *e.bytes <= Biblioteca::i().maiorSample()) return true;
        if (e.bytes)
            grandes.emplace_back(n, util::nomeArquivo(chave) + " (" + util::fmtBytes(*e.bytes) + ")");
        else
            ilegiveis.emplace_back(n, util::nomeArquivo(chave));
        // The error code overload keeps a failed removal from throwing, so one file that can't be
        // deleted doesn't stop the import.
        std::error_code ec;
        fs::remove(arquivo, ec);
        return false;
    }
    void avisar(ResultadoImport &r) const {
        // Works on a copy, which lets this const method sort by sample number and then move the
        // names out without touching the noted lists.
        const auto lista = [](std::vector<std::pair<std::size_t, std::string>> v) {
            std::sort(v.begin(), v.end());
            std::vector<std::string> nomes;
            for (auto &[n, nome] : v) nomes.push_back(std::move(nome));
            return primeiros(nomes);
        };
        if (!ilegiveis.empty()) {
            const auto [nomes, mais] = lista(ilegiveis);
            r.avisos.push_back(idioma::t("{0} sample(s) não são áudio legível e ficaram de fora: {1}{2}",
                                         {ilegiveis.size(), nomes, mais}));
        }
        if (!grandes.empty()) {
            const auto [nomes, mais] = lista(grandes);
            r.avisos.push_back(idioma::t("{0} sample(s) passam do máximo de {1} por sample e ficaram de fora: {2}{3}",
                                         {grandes.size(), util::fmtBytes(Biblioteca::i().maiorSample()), nomes, mais}));
        }
    }
};

// --- SoundFonts ---

struct LidoSf {
    std::string nome;
    bool comprimido = false;
    Json presets = Json::array();
};

// Only presets that make some region are offered: one that makes none
// would fail at every load.
LidoSf lerSoundFont(const fs::path &arquivo) {
    const auto sf = formatos::SoundFont::arquivo(arquivo.string());
    LidoSf l{std::string(formatos::aparar(sf.nome())), sf.comprimido()};
    for (const auto &p : sf.presets()) {
        try {
            if (sf.regioes(p).empty()) continue;
        } catch (const formatos::ErroFormato &) {
            // A preset whose regions can't be read is passed over like an empty one, so one
            // damaged preset doesn't cost the whole font.
            continue;
        }
        Json e = Json::object();
        e["banco"] = p.banco;
        e["programa"] = p.programa;
        e["nome"] = p.nome;
        l.presets.push_back(std::move(e));
    }
    if (l.presets.empty()) throw ErroFormato(idioma::t("nenhum timbre do SoundFont tem som (presets sem regiões)"));
    return l;
}

Tarefa<void> importarSoundFont(Importacao &im, std::string chave) {
    const std::string arquivo = util::nomeArquivo(chave);
    im.progresso(idioma::t("lendo {0}…", {arquivo}));
    std::optional<fs::path> provisoria;
    std::exception_ptr falha;
    try {
        provisoria = Biblioteca::i().novaPastaProvisoria();
        const fs::path destino = *provisoria / "font.sf2";
        // SoundFonts have no limit of their own here: with the largest value as limite, what the
        // import may still store is the cap that applies, and passing it gives the import's
        // message.
        const auto copia = guardar(im, chave, destino, std::numeric_limits<std::uint64_t>::max());
        const std::uint64_t bytes = co_await copia;
        const auto leitura = noFundo([destino] { return lerSoundFont(destino); });
        LidoSf sf = co_await leitura;
        // A placeholder name inside the font, such as "Untitled", or an empty one gives way to the
        // file's name without its extension.
        const std::string nome =
            nomeGenerico(sf.nome) ? std::string(formatos::aparar(util::semExtensao(chave))) : sf.nome;
        Json m = metaInicial(util::novoId(), nome, sf.comprimido ? "sf3" : "sf2", "sf2");
        // The count is taken before the presets are moved into the map on the next line; after the
        // move the size would no longer be theirs.
        const formatos::Resumo timbres{formatos::Resumo::Tipo::timbres, std::int64_t(sf.presets.size())};
        m["presets"] = std::move(sf.presets);
        metaFinal(m, timbres, false, bytes, im.opcoes);
        const auto registro = registrar(im, std::move(m), *provisoria);
        co_await registro;
        im.usadas.insert(chave);
        provisoria.reset();
    } catch (...) {
        // A coroutine can't await inside a catch handler, so the exception is kept and the folder
        // is erased after the block. The other import steps below follow the same pattern.
        falha = std::current_exception();
    }
    if (!falha) co_return;
    im.r.avisos.push_back(arquivo + ": " + util::textoDoErro(falha));
    // When creating the folder was itself what failed, the warning is enough and there is nothing
    // to erase.
    if (!provisoria) co_return;
    const auto limpeza = arquivos::apagarPastas({*provisoria});
    co_await limpeza;
}

// --- SFZ and DecentSampler ---

Tarefa<std::optional<Bytes>> includeDaImportacao(Importacao &im, std::string caminho) {
    const auto chave = (*im.resolver)(caminho);
    if (!chave) co_return std::nullopt;
    // Marking the include as used keeps importarTudo from importing it again as an instrument when
    // its turn comes later in the key list.
    im.usadas.insert(*chave);
    // Needed for the opposite order too: a file of defines read on its own first lands in
    // semRegioes, and this mark later silences its warning about mapping no region.
    im.incluidas.insert(*chave);
    const auto leitura = im.fontes.achar(*chave)->bytes(config().maxTexto);
    co_return co_await leitura;
}

Tarefa<std::shared_ptr<formatos::ResultadoParse>> lerDescricao(Importacao &im, std::string chave) {
    const auto leitura = im.fontes.achar(chave)->bytes(config().maxTexto);
    Bytes b = co_await leitura;
    // SFZ text may pull in other sources, so its reader gets a callback that resolves includes
    // among the import's own files. The remaining case is a .dspreset, since importarTudo passes
    // only these two extensions.
    if (util::extensao(chave) == "sfz") {
        const auto sfz =
            lerSfzComIncludes(std::move(b), chave, [&im](const std::string &c) { return includeDaImportacao(im, c); });
        co_return co_await sfz;
    }
    const auto ds = noFundo([b = std::move(b), chave] {
        return std::make_shared<formatos::ResultadoParse>(formatos::dspreset::lerDspreset(textoSfz(b), chave));
    });
    co_return co_await ds;
}

// One instrument of a description: the samples its regions name are stored
// two at a time; regions whose sample is missing are left out.
Tarefa<void> montarInstrumento(Importacao &im, std::string chave, std::string formato, std::string nome,
                               std::vector<Regiao> regioes) {
    const std::string arquivo = util::nomeArquivo(chave);
    const fs::path provisoria = Biblioteca::i().novaPastaProvisoria();
    std::exception_ptr falha;
    try {
        std::vector<std::string> amostras;
        {
            // Each sample is stored once however many regions use it. Regions naming A, B, A give
            // the list A, B, and the position in that list becomes the stored name: f/0.bin and
            // f/1.bin.
            std::set<std::string> vistas;
            for (const auto &r : regioes)
                if (vistas.insert(r.sample).second) amostras.push_back(r.sample);
        }
        // One slot per sample, written by its number; a slot still empty after the batch means the
        // sample was missing or refused.
        std::vector<std::optional<std::string>> guardadas(amostras.size());
        std::uint64_t bytes = 0;
        std::size_t feitas = 0;
        std::vector<std::size_t> faltam;
        Recusados recusados;
        // The coroutines reach their captures through this lambda object and change the locals
        // above by reference, so the lambda and those locals must outlive the whole batch.
        auto trabalho = [&](const std::string &amostra, std::size_t n) -> Tarefa<int> {
            const auto chaveFonte = (*im.resolver)(amostra);
            if (!chaveFonte) {
                faltam.push_back(n);
                co_return 0;
            }
            const std::string relativo = "f/" + std::to_string(n) + ".bin";
            const auto guarda = guardarNomeando(im, *chaveFonte, provisoria / relativo, config().maxEntrada, amostra);
            const std::uint64_t guardados = co_await guarda;
            // Marked before the header is judged, so a sample refused here is not tried and
            // reported a second time as loose audio.
            im.usadas.insert(*chaveFonte);
            const auto exame = examinar(provisoria / relativo);
            if (!recusados.aceitar(n, amostra, co_await exame, provisoria / relativo)) co_return 0;
            // Only accepted samples count towards the size shown for the instrument, unlike the
            // import's own total, which has already grown in guardar.
            bytes += guardados;
            guardadas[n] = relativo;
            // Reports on every eighth accepted sample, not on each one; the last few of an
            // instrument may pass without a message.
            if (++feitas % 8 == 0)
                im.progresso(arquivo + ": " + std::to_string(feitas) + "/" + std::to_string(amostras.size()) +
                             " samples");
            co_return 0;
        };
        const auto lotes = util::emLotes(amostras, 2, trabalho);
        co_await lotes;

        // On a worker: finding a name in the files' map is a walk along it.
        const auto escrita = noFundo([regioes = std::move(regioes), amostras, guardadas = std::move(guardadas)] {
            Json arquivos = Json::object();
            for (std::size_t n = 0; n < amostras.size(); ++n)
                if (guardadas[n]) arquivos[amostras[n]] = *guardadas[n];
            Json zonas = Json::array();
            // A region survives only if its sample was stored, so no zone in the record names a
            // file that isn't there.
            for (const auto &r : regioes)
                if (arquivos.contains(r.sample)) zonas.push_back(r.toJson());
            return std::pair{std::move(zonas), std::move(arquivos)};
        });
        auto [zonas, arquivos] = co_await escrita;
        recusados.avisar(im.r);
        if (zonas.empty()) {
            // Found but refused, every one: the refusal said it.
            if (!faltam.empty())
                im.r.avisos.push_back(idioma::t(
                    "{0}: nenhum sample encontrado (o instrumento referencia {1} arquivos — importe a pasta inteira ou "
                    "o .zip).",
                    {arquivo, amostras.size()}));
            // Ends normally instead of throwing, so the description's next groups are still
            // assembled.
            const auto limpeza = arquivos::apagarPastas({provisoria});
            co_await limpeza;
            co_return;
        }
        if (!faltam.empty()) {
            // In the order the description names them, whichever worker missed them.
            std::sort(faltam.begin(), faltam.end());
            std::vector<std::string> nomes;
            for (const std::size_t n : faltam) nomes.push_back(amostras[n]);
            const auto [lista, mais] = primeiros(nomes);
            im.r.avisos.push_back(idioma::t("{0}: {1} sample(s) não encontrados e ignorados: {2}{3}",
                                            {arquivo, nomes.size(), lista, mais}));
        }
        Json m = metaInicial(util::novoId(), nome, formato, "regioes");
        const formatos::Resumo resumo{formatos::Resumo::Tipo::zonas, std::int64_t(zonas.size())};
        m["regioes"] = std::move(zonas);
        m["arquivos"] = std::move(arquivos);
        metaFinal(m, resumo, false, bytes, im.opcoes);
        const auto registro = registrar(im, std::move(m), provisoria);
        co_await registro;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return;
    const auto limpeza = arquivos::apagarPastas({provisoria});
    co_await limpeza;
    // Rethrown for importarDescricao, which turns it into a warning. The description's remaining
    // groups are then not assembled, while groups registered before stay in the result.
    std::rethrow_exception(falha);
}

// The regions by group label when asked for and there is more than one;
// else one group with the empty key.
std::vector<std::pair<std::string, std::vector<Regiao>>> agrupar(std::vector<Regiao> regioes, const std::string &titulo,
                                                                 bool separar) {
    std::set<std::string> rotulos;
    for (const auto &r : regioes)
        if (!r.rotuloGrupo.empty()) rotulos.insert(r.rotuloGrupo);
    std::vector<std::pair<std::string, std::vector<Regiao>>> grupos;
    // With a single label or none, splitting would gain nothing, so the regions go back whole and
    // their volumes and velocity settings stay as the description set them.
    if (!separar || rotulos.size() <= 1) {
        grupos.emplace_back("", std::move(regioes));
        return grupos;
    }
    std::map<std::string, std::size_t> indice;
    for (auto &r : regioes) {
        // Regions without a label are gathered under the title. With labels "Close" and "Far" plus
        // some unlabelled regions in a description titled "Piano", the result is three groups:
        // "Close", "Far" and "Piano".
        const std::string k = r.rotuloGrupo.empty() ? titulo : r.rotuloGrupo;
        // The map only remembers each label's position in grupos; the groups themselves keep the
        // order in which their labels first appear, not alphabetical order.
        auto [it, novo] = indice.emplace(k, grupos.size());
        if (novo) grupos.emplace_back(k, std::vector<Regiao>{});
        grupos[it->second].second.push_back(std::move(r));
    }
    // nivelarGrupos takes bare region lists, so the lists are taken out, levelled in place and put
    // back at the same positions, which keeps each one with its label.
    std::vector<std::vector<Regiao>> soRegioes;
    for (auto &g : grupos) soRegioes.push_back(std::move(g.second));
    nivelarGrupos(soRegioes);
    for (std::size_t i = 0; i < grupos.size(); ++i) grupos[i].second = std::move(soRegioes[i]);
    return grupos;
}

Tarefa<void> importarDescricao(Importacao &im, std::string chave) {
    const std::string arquivo = util::nomeArquivo(chave);
    im.progresso(idioma::t("interpretando {0}…", {arquivo}));
    try {
        const auto leitura = lerDescricao(im, chave);
        const auto lido = co_await leitura;
        im.usadas.insert(chave);
        // A file of defines or headers for others to include, or a description
        // that maps nothing: said once every description has been read.
        if (lido->regioes.empty()) {
            // The file may still turn out to be an include of a description not yet read, so the
            // warning is left to importarTudo.
            im.semRegioes.push_back(chave);
            co_return;
        }
        const std::string titulo = lido->nome.empty() ? util::semExtensao(chave) : lido->nome;
        auto grupos = agrupar(std::move(lido->regioes), titulo, im.opcoes.separarGrupos);
        for (auto &[grupo, regioes] : grupos) {
            const std::string nome = grupo.empty() ? titulo : titulo + " · " + grupo;
            const auto montagem = montarInstrumento(im, chave, lido->formato, nome, std::move(regioes));
            co_await montagem;
        }
    } catch (const std::exception &e) {
        // A description that fails costs only itself: the error becomes a warning and importarTudo
        // goes on to the next key.
        im.r.avisos.push_back(arquivo + ": " + e.what());
    }
}

// --- Loose audio ---

// Loose keys by folder; folders that share one parent (Piano/pp, Piano/ff)
// make one instrument of it.
std::vector<std::pair<std::string, std::vector<std::string>>> agruparSoltos(const std::vector<std::string> &chaves) {
    std::vector<std::pair<std::string, std::vector<std::string>>> grupos;
    std::map<std::string, std::size_t> indice;
    for (const auto &k : chaves) {
        auto [it, novo] = indice.emplace(util::pastaDe(k), grupos.size());
        if (novo) grupos.emplace_back(util::pastaDe(k), std::vector<std::string>{});
        grupos[it->second].second.push_back(k);
    }
    // A single folder has nothing to merge, and files lying at the root, whose folder is the empty
    // string, keep every folder separate.
    if (grupos.size() <= 1 || indice.count("")) return grupos;
    std::set<std::string> pais;
    for (const auto &[pasta, ks] : grupos) pais.insert(util::pastaDe(pasta));
    // Files in Piano/pp and Piano/ff share the parent Piano and become one group holding all the
    // keys; Piano/pp and Baixo/ff have two parents and stay two groups.
    if (pais.size() != 1) return grupos;
    return {{*pais.begin(), chaves}};
}

Tarefa<void> importarSoltos(Importacao &im, std::string pasta, std::vector<std::string> chaves) {
    im.progresso(idioma::t("mapeando {0}…", {pasta.empty() ? std::string("samples") : util::nomeArquivo(pasta)}));
    const fs::path provisoria = Biblioteca::i().novaPastaProvisoria();
    std::exception_ptr falha;
    try {
        // Both lists have their full size before the batch starts, so each task writes its own
        // slot by number and the order in which they finish doesn't matter.
        std::vector<std::uint64_t> tamanhos(chaves.size());
        std::vector<std::optional<Exame>> exames(chaves.size());  // none: refused
        Recusados recusados;
        auto trabalho = [&](const std::string &chave, std::size_t n) -> Tarefa<int> {
            const fs::path destino = provisoria / "f" / (std::to_string(n) + ".bin");
            const auto guarda = guardarNomeando(im, chave, destino, config().maxEntrada, util::nomeArquivo(chave));
            tamanhos[n] = co_await guarda;
            const auto exame = examinar(destino);
            const Exame e = co_await exame;
            // The slot is filled only on acceptance; the loop after the batch takes an empty one
            // as a refused file and leaves it out of the mapping.
            if (recusados.aceitar(n, chave, e, destino)) exames[n] = e;
            co_return 0;
        };
        const auto lotes = util::emLotes(chaves, 2, trabalho);
        co_await lotes;
        recusados.avisar(im.r);
        std::vector<formatos::automap::ArquivoSolto> registros;
        // Stored files keep their first number even when others are refused. With files 0, 1 and 2
        // and number 1 refused, the records are 0 and 1 but numeros holds 0 and 2, so the second
        // record points to f/2.bin.
        std::vector<std::size_t> numeros;  // the stored file of each record
        std::uint64_t bytes = 0;
        for (std::size_t n = 0; n < chaves.size(); ++n) {
            if (!exames[n]) continue;
            registros.push_back({chaves[n], exames[n]->raiz});
            numeros.push_back(n);
            bytes += tamanhos[n];
        }
        // Every file was refused and avisar has already said so; the empty folder is erased and no
        // instrument is made.
        if (registros.empty()) {
            const auto limpeza = arquivos::apagarPastas({provisoria});
            co_await limpeza;
            co_return;
        }
        // On a worker: each name put in the files' map walks along it first.
        const auto mapa = noFundo([registros = std::move(registros), numeros = std::move(numeros)] {
            const auto r = formatos::automap::mapearAutomatico(registros);
            Json zonas = Json::array();
            for (const auto &z : r.regioes) zonas.push_back(z.toJson());
            Json arquivos = Json::object();
            for (std::size_t i = 0; i < registros.size(); ++i)
                arquivos[registros[i].caminho] = "f/" + std::to_string(numeros[i]) + ".bin";
            return std::tuple{std::move(zonas), r.resumo, std::move(arquivos)};
        });
        auto [zonas, resumo, arquivos] = co_await mapa;
        // Decided by how many files were offered, not how many were accepted: a lone file gives
        // its own name, files of the root a fixed one, and a folder its last part.
        const std::string nome = chaves.size() == 1 ? std::string(formatos::aparar(util::semExtensao(chaves[0])))
                                 : pasta.empty()    ? std::string("Samples importados")
                                                    : util::nomeArquivo(pasta);
        Json m = metaInicial(util::novoId(), nome, "Samples", "regioes");
        m["regioes"] = std::move(zonas);
        m["arquivos"] = std::move(arquivos);
        metaFinal(m, resumo, true, bytes, im.opcoes);
        const auto registro = registrar(im, std::move(m), provisoria);
        co_await registro;
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return;
    const auto limpeza = arquivos::apagarPastas({provisoria});
    co_await limpeza;
    // Nothing in importarTudo catches this, so a failure while storing or registering loose
    // samples ends the import with an error instead of a warning.
    std::rethrow_exception(falha);
}

// What a Kontakt package brings that can be used, and how to get the rest.
std::string avisoKontakt(const Importacao &im, bool pacote, int convertidos, bool haSoltos) {
    std::string aviso = pacote ? idioma::t("Pacote Kontakt detectado: o .nki não é lido (o formato é fechado).")
                               : idioma::t("Samples de Kontakt (NCW) detectados.");
    if (convertidos > 0) aviso += idioma::t(" {0} sample(s) em NCW foram descomprimidos para WAV.", {convertidos});
    aviso += " ";
    // The cases go from the most useful outcome to the least. The text is made before loose audio
    // is imported, so haSoltos speaks of files about to be mapped and r.instrumentos holds only
    // what SoundFonts and descriptions gave.
    if (haSoltos)
        aviso += idioma::t(
            "O áudio aberto do pacote entrou mapeado pelo nome dos arquivos; para o mapeamento do autor (teclas, "
            "camadas, loops), converta o .nki para SFZ com um conversor gratuito e importe o SFZ.");
    else if (!im.r.instrumentos.empty())
        aviso += idioma::t("Os samples entraram pelo mapeamento do SFZ/DecentSampler que veio junto.");
    else if (std::any_of(im.chaves.begin(), im.chaves.end(), ehAudio))
        aviso += idioma::t("Há áudio aberto no pacote, mas nenhum instrumento foi montado com ele.");
    else
        aviso += idioma::t(
            "O pacote não tem áudio aberto (os samples NKX são cifrados): converta o .nki para SFZ com um conversor "
            "gratuito e importe o resultado.");
    return aviso;
}

// Archives expanded, NCW converted, the keys taken and the resolver built.
// Returns the number of NCW files converted.
Tarefa<int> preparar(Importacao &im) {
    // Archives come first because the NCW files inside them must already be among the sources when
    // the conversion runs.
    const auto zips = expandirZips(im.fontes, im.progresso, Biblioteca::i().pasta);
    co_await zips;
    const auto conversao = expandirNcw(im.fontes, im.progresso, im.temporarias);
    const ResultadoNcw ncw = co_await conversao;
    if (!ncw.falhas.empty()) {
        const auto [lista, mais] = primeiros(ncw.falhas);
        im.r.avisos.push_back(idioma::t("{0} sample(s) em NCW não puderam ser descomprimidos e ficaram de fora: {1}{2}",
                                        {ncw.falhas.size(), lista, mais}));
    }
    // Built on a worker: an import may hold a hundred thousand keys. The
    // sources stay untouched until it is done.
    const auto indice = noFundo([&f = im.fontes] { return std::make_shared<const Resolvedor>(f); });
    im.resolver = co_await indice;
    // Taken only now, so the list shows the sources as expansion and conversion left them; the
    // later steps all walk this list.
    im.chaves = im.fontes.chaves();
    // Each entry gets the same normalising and lower case that querPatch gives the keys, since the
    // two are compared as plain text.
    if (im.opcoes.soSfz)
        for (const auto &s : *im.opcoes.soSfz) im.soSfz.push_back(util::minusculasUnicode(util::normCaminho(s)));
    co_return ncw.convertidos;
}

Tarefa<void> importarTudo(Importacao &im) {
    const auto preparo = preparar(im);
    const int convertidos = co_await preparo;
    // SoundFonts are imported whatever soSfz says; that selection applies to descriptions alone.
    for (const auto &k : im.chaves) {
        if (!temExtensao(k, {"sf2", "sf3"})) continue;
        const auto sf = importarSoundFont(im, k);
        co_await sf;
    }
    for (const auto &k : im.chaves) {
        // An include another description already read is part of that instrument.
        if (!temExtensao(k, {"sfz", "dspreset"}) || !querPatch(im, k) || im.usadas.count(k)) continue;
        const auto d = importarDescricao(im, k);
        co_await d;
    }
    // Only now is incluidas complete, as any description could have included a file read before
    // it.
    for (const auto &k : im.semRegioes)
        if (!im.incluidas.count(k))
            im.r.avisos.push_back(idioma::t("{0}: nenhum sample encontrado (o arquivo não mapeia nenhuma região).",
                                            {util::nomeArquivo(k)}));
    // Samples of a description that soSfz left out were never marked as used, so with soltos on
    // they are taken here as loose audio.
    std::vector<std::string> soltos;
    if (im.opcoes.soltos)
        for (const auto &k : im.chaves)
            if (ehAudio(k) && !im.usadas.count(k)) soltos.push_back(k);
    const bool pacote = std::any_of(im.chaves.begin(), im.chaves.end(), ehKontakt);
    if (pacote || convertidos > 0) im.r.avisos.push_back(avisoKontakt(im, pacote, convertidos, !soltos.empty()));
    const auto grupos = agruparSoltos(soltos);
    for (const auto &[pasta, chaves] : grupos) {
        const auto s = importarSoltos(im, pasta, chaves);
        co_await s;
    }
    // The general hint appears only when nothing was imported and nothing else explains why.
    if (im.r.instrumentos.empty() && im.r.avisos.empty())
        im.r.avisos.push_back(
            idioma::t("Nada reconhecido. Formatos aceitos: SFZ, SF2/SF3, DecentSampler (.dspreset/.dslibrary), ZIP e "
                      "samples WAV/AIFF/FLAC/OGG/MP3."));
}

}  // namespace

Tarefa<ResultadoImport> importar(Fontes fontes, Progresso progresso, Opcoes opcoes) {
    // Every step below works on this one object by reference, so it has to live until the last of
    // them and the cleanup are done.
    const auto im = std::make_shared<Importacao>();
    im->fontes = std::move(fontes);
    im->opcoes = std::move(opcoes);
    // An empty callback is replaced by one that does nothing, which lets the steps report progress
    // without testing it.
    im->progresso = progresso ? std::move(progresso) : [](const std::string &) {};
    std::exception_ptr falha;
    try {
        const auto tudo = importarTudo(*im);
        co_await tudo;
    } catch (...) {
        falha = std::current_exception();
    }
    // The temporary folders go whether the import worked or not, and before the failure is passed
    // on; rethrowing first would leave them behind.
    const auto limpeza = arquivos::apagarPastas(im->temporarias);
    co_await limpeza;
    if (falha) std::rethrow_exception(falha);
    // Reached only when the import didn't throw, so failed imports send no usage event.
    if (eventoUso())
        eventoUso()("importacao", {{"origem", im->opcoes.tipo},
                                   {"instrumentos", double(im->r.instrumentos.size())},
                                   {"avisos", double(im->r.avisos.size())}});
    // The result is a member of a shared object, not a local, so without the explicit move it
    // would be copied.
    co_return std::move(im->r);
}

void definirEventoUso(EventoUso evento) { eventoUso() = std::move(evento); }

bool nomeGenerico(const std::string &nome) {
    static const std::set<std::string> genericos = {"",        "soundfont", "user bank", "user define bank", "untitled",
                                                    "unnamed", "noname",    "no name",   "new soundfont",    "new bank",
                                                    "bank"};
    // Compared trimmed and in lower case, so " Untitled " counts as generic; the empty string in
    // the set covers a missing name.
    return genericos.count(util::minusculasUnicode(formatos::aparar(nome))) > 0;
}

void nivelarGrupos(std::vector<std::vector<Regiao>> &grupos) {
    for (auto &g : grupos) {
        // An empty group has no loudest region, and reading the result of max_element would then
        // go past the end.
        if (g.empty()) continue;
        const double maior = std::max_element(g.begin(), g.end(), [](const Regiao &a, const Regiao &b) {
                                 return a.volume < b.volume;
                             })->volume;
        for (auto &r : g) {
            // The group's loudest region ends at 0 and the others keep their distance from it:
            // volumes of -6 and -9 become 0 and -3. Regions in different groups lose their
            // relative level, as each group becomes an instrument of its own.
            r.volume -= maior;
            // The description's velocity settings are replaced in every region, so all the groups
            // answer to velocity in the same way.
            r.veltrack = 100;
            r.velcurve.reset();
        }
    }
}

}  // namespace nucleo::importador

// Imports from the network: one file by its address, or a folder or an SFZ
// instrument of a public code-host repository. Every address, repository,
// branch, path and filter is checked before the first request; downloads
// land in a temporary folder as numbered files and are only ever read.

#include "formatos/erro.h"
#include "nucleo/base/arquivos.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/biblioteca/carregador.h"
#include "nucleo/biblioteca/leitura_sfz.h"
#include "nucleo/importacao/importador.h"
#include "nucleo/servicos/servicos.h"

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <set>

namespace nucleo::importador {

namespace fs = std::filesystem;

namespace {

// An empty std::function throws when called, so the two public imports put this in place of a
// missing callback and the helpers call progresso without testing it.
const Progresso kSemProgresso = [](const std::string &) {};

bool temControle(const std::string &s) {
    // The cast matters for text beyond ASCII: where char is signed, the UTF-8 byte 0xC3 of "ã" is
    // -61 and would count as below 0x20.
    return std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

// "/"-separated segments, none of them empty, "." or "..", and no control
// characters: a path that names exactly what it says.
bool caminhoValido(const std::string &c) {
    if (c.empty() || temControle(c)) return false;
    std::size_t i = 0;
    for (;;) {
        const std::size_t fim = c.find('/', i);
        const std::string seg = c.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
        // The empty-segment test covers three cases at once: "/a" has an empty first segment,
        // "a//b" an empty middle one and "a/" an empty last one.
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (fim == std::string::npos) return true;
        i = fim + 1;
    }
}

bool repoValido(const std::string &repo) {
    static const QRegularExpression re("^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$");
    // Neither test is enough alone. The pattern accepts "../x", because dots are allowed, and its
    // "$" also matches before a final line break; caminhoValido refuses both.
    return re.match(QString::fromStdString(repo)).hasMatch() && caminhoValido(repo);
}

// An http(s) address with a host; anything else is refused before a request.
QUrl urlValida(const std::string &texto) {
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(texto).trimmed());
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != "http" && esquema != "https") || url.host().isEmpty())
        throw ErroHttp(idioma::t("URL inválida"));
    return url;
}

Tarefa<RespostaGet> obter(std::string url, std::uint64_t limite, std::optional<fs::path> arquivo,
                          ProgressoGet progresso = {}) {
    const Config &c = config();
    // With arquivo set the body goes into that file and callers use only tamanho or the file
    // itself; without it the body comes back in corpo.
    const auto pedido = Servicos::i().clienteHttp().obter(
        {std::move(url), limite, c.prazoMs, c.maxRedirecionamentos, arquivo, std::move(progresso)});
    RespostaGet r = co_await pedido;
    // Anything but 200 is a failure, other 2xx answers included. The status travels in the
    // exception because callers choose by it: 404 for an include, 403 for the listing.
    if (r.status != 200) throw ErroHttp("HTTP " + std::to_string(r.status), r.status);
    co_return r;
}

// A file downloaded straight into destino.
Tarefa<std::uint64_t> baixarPara(std::string url, fs::path destino, std::uint64_t limite) {
    const auto download = obter(std::move(url), limite, std::move(destino));
    co_return (co_await download).tamanho;
}

// The temporary folder of one operation; its downloads are numbered files.
struct Downloads {
    fs::path pasta;
    // Only ever grows, so a number is not used again within one operation even after its file was
    // removed.
    int proximo = 0;
};

// A file downloaded into the folder, read, and let go.
Tarefa<Bytes> baixarBytes(std::shared_ptr<Downloads> d, std::string url, std::uint64_t limite) {
    // The number is taken before the first wait, so a second download started meanwhile gets
    // another file: 0.bin, then 1.bin.
    const fs::path destino = d->pasta / (std::to_string(d->proximo++) + ".bin");
    const auto download = obter(std::move(url), limite, destino);
    co_await download;
    // Reading and removing run together on a worker. A failed removal is ignored because the whole
    // folder is deleted when the operation ends; that also clears what a failed download left
    // behind.
    const auto leitura = noFundo([destino, limite] {
        Bytes b = lerTudo(destino, limite);
        std::error_code ec;
        fs::remove(destino, ec);
        return b;
    });
    co_return co_await leitura;
}

// A file of the repository: read whole (a description), or written straight
// into the library (a sample), never held in memory then.
Fonte fonteRemota(std::shared_ptr<Downloads> d, std::string url) {
    // No size is declared, so the limit can only act during the transfer. Loading passes through
    // the temporary folder, which the shared Downloads names but does not keep on disk: the source
    // must be loaded before importarDoGitHub deletes that folder. Writing goes directly to destino
    // and does not use it.
    return Fonte::carregada([d, url] { return baixarBytes(d, url, config().maxEntrada); }, std::nullopt,
                            [url](fs::path destino, std::uint64_t limite) { return baixarPara(url, destino, limite); });
}

// The same for a sample of the repository's SFZ, counted once it is here.
Tarefa<std::uint64_t> baixarAmostra(Fonte::Gravar baixar, fs::path destino, std::uint64_t limite,
                                    std::shared_ptr<int> baixadas, std::size_t total, Progresso progresso) {
    const auto download = baixar(std::move(destino), limite);
    const std::uint64_t n = co_await download;
    // Counted after the wait, so the numbers follow completion and not start: with two of 40
    // samples running, whichever ends first reports 1/40. A failed download is not counted.
    progresso(idioma::t("baixando {0}/{1}", {++*baixadas, total}));
    co_return n;
}

// A function with a by-value parameter, not a coroutine lambda: the bytes live in the coroutine's
// own frame, while a lambda's captures would die with the lambda object.
Tarefa<Bytes> jaLido(Bytes b) { co_return b; }

// Text decoded as the importer decodes it, and encoded again.
Fonte fonteDeTexto(const Bytes &b) {
    const std::string t = textoSfz(b);
    // The captured bytes are const inside the lambda, so each call hands out a copy and the source
    // can be read more than once.
    return Fonte::carregada([b = Bytes(t.begin(), t.end())] { return jaLido(b); });
}

// One repository operation: what it reads and where its downloads go.
struct Repo {
    std::string repo;
    std::string ramo;
    // The branch fontesDoSfz takes samples from; the SFZ and its includes come from ramo. Both are
    // the same when the request names no separate branch.
    std::string ramoSamples;
    std::shared_ptr<Downloads> downloads;
    Progresso progresso;

    std::string raw(const std::string &ramoArquivo, const std::string &caminho) const {
        // repo goes in unencoded because repoValido has limited it to characters an address can
        // carry. The branch and the path may hold spaces or "#", so they pass through cod, which
        // keeps their slashes.
        return config().rawCodigo + "/" + repo + "/" + cod(ramoArquivo) + "/" + cod(caminho);
    }
};

Tarefa<void> fontesDaPasta(const Repo &r, std::string pasta, std::optional<QRegularExpression> filtro, Fontes &fontes,
                           std::vector<std::string> &avisos) {
    r.progresso(idioma::t("listando a pasta no GitHub…"));
    const std::string url = config().apiCodigo + "/repos/" + r.repo + "/git/trees/" + cod(r.ramo) + "?recursive=1";
    RespostaGet resposta;
    try {
        const auto pedido = obter(url, config().maxListagem, std::nullopt);
        resposta = co_await pedido;
    } catch (const ErroHttp &e) {
        // Status 0 means there is no answer code to report, so that error goes on with its own
        // text instead of being reworded.
        if (e.status == 0) throw;
        throw ErroHttp(
            idioma::t("GitHub respondeu {0}{1}",
                      {e.status, e.status == 403 ? idioma::t(" (limite de 60 consultas por hora — tente mais tarde)")
                                                 : std::string()}),
            e.status);
    }
    // The added "/" keeps neighbours out: "Piano/" does not match "Piano Bar/C4.wav", which plain
    // "Piano" would. Parsing runs on a worker since a listing may be as large as maxListagem.
    const auto leitura = noFundo([corpo = std::move(resposta.corpo), prefixo = util::normCaminho(pasta) + "/", filtro] {
        return lerListagem(corpo, prefixo, filtro);
    });
    const Listagem l = co_await leitura;
    if (l.truncada)
        avisos.push_back(
            idioma::t("A listagem do GitHub veio incompleta: alguns arquivos da pasta podem ter ficado de fora."));
    // Nothing is downloaded here: each path only gets a source that fetches it on use, keyed by
    // its full path in the repository.
    for (const auto &c : l.caminhos) fontes.por(c, fonteRemota(r.downloads, r.raw(r.ramo, c)));
    // Also reached when the folder exists but the filter left out every file in it.
    if (fontes.empty()) throw std::runtime_error(idioma::t("pasta vazia ou não encontrada no repositório"));
}

// An include of the repository's SFZ: missing when the host has no such
// file; any other failure ends the operation.
Tarefa<std::optional<Bytes>> includeDoRepo(const Repo &r, std::shared_ptr<std::map<std::string, Bytes>> lidos,
                                           std::string caminho) {
    // A path such as "../x.sfz" is reported as a missing include, without a request, and does not
    // end the import.
    if (!caminhoValido(caminho)) co_return std::nullopt;
    // An include named several times is fetched once. Absent ones are not remembered, so naming
    // one again asks the host again.
    if (auto it = lidos->find(caminho); it != lidos->end()) co_return it->second;
    bool ausente = false;
    Bytes b;
    try {
        const auto download = baixarBytes(r.downloads, r.raw(r.ramo, caminho), config().maxTexto);
        b = co_await download;
    } catch (const ErroHttp &e) {
        if (e.status != 404) throw;
        ausente = true;
    }
    if (ausente) co_return std::nullopt;
    (*lidos)[caminho] = b;
    co_return b;
}

Tarefa<void> fontesDoSfz(const Repo &r, std::string sfz, Fontes &fontes) {
    r.progresso(idioma::t("lendo o SFZ…"));
    const auto download = baixarBytes(r.downloads, r.raw(r.ramo, sfz), config().maxTexto);
    const Bytes bytes = co_await download;
    const auto lidos = std::make_shared<std::map<std::string, Bytes>>();
    // The lambda borrows r, which outlives it because the caller waits for this function. Each
    // include read through it also lands in lidos, from which the sources are built below.
    const auto leitura =
        lerSfzComIncludes(bytes, sfz, [&r, lidos](const std::string &c) { return includeDoRepo(r, lidos, c); });
    const auto lido = co_await leitura;
    // Added before its includes and samples, so the description leads the list.
    fontes.por(sfz, fonteDeTexto(bytes));
    for (const auto &[c, b] : *lidos) fontes.por(c, fonteDeTexto(b));
    std::vector<std::string> amostras;
    // The set only detects repeats; the vector keeps the order of first use. Regions that share
    // one sample thus give one download and count once in the progress total.
    std::set<std::string> vistas;
    for (const auto &reg : lido->regioes)
        if (caminhoValido(reg.sample) && vistas.insert(reg.sample).second) amostras.push_back(reg.sample);
    // Fetched only when the importer stores them, two at a time.
    const auto baixadas = std::make_shared<int>(0);
    for (const auto &c : amostras) {
        Fonte f = fonteRemota(r.downloads, r.raw(r.ramoSamples, c));
        // The capture copies the plain writer before the assignment replaces it; reading f.gravar
        // inside the lambda instead would not reach the original download. The counter is shared
        // by all the samples, and total is already final here.
        f.gravar = [baixar = f.gravar, baixadas, total = amostras.size(), progresso = r.progresso](
                       fs::path destino, std::uint64_t limite) {
            return baixarAmostra(baixar, std::move(destino), limite, baixadas, total, progresso);
        };
        fontes.por(c, std::move(f));
    }
}

}  // namespace

Listagem lerListagem(const Bytes &corpo, const std::string &prefixo, const std::optional<QRegularExpression> &filtro) {
    const std::string texto =
        QString::fromUtf8(reinterpret_cast<const char *>(corpo.data()), qsizetype(corpo.size())).toStdString();
    // With exceptions off, broken text gives a discarded value, which is not an object and so ends
    // in the same error as a listing of the wrong shape.
    const Json j = Json::parse(texto, nullptr, false);
    if (!j.is_object() || !j.contains("tree") || !j["tree"].is_array())
        throw formatos::ErroFormato(idioma::t("a listagem do GitHub não pôde ser lida"));
    Listagem l;
    // Compared, not read as a type: an entry of another type is simply not one we take.
    l.truncada = j.contains("truncated") && j["truncated"] == true;
    for (const auto &e : j["tree"]) {
        // Only "blob" entries are files; folders come as "tree". The type of path is checked
        // before the conversion to a string, which would throw on anything else.
        if (!e.is_object() || !e.contains("type") || e["type"] != "blob" || !e.contains("path") ||
            !e["path"].is_string())
            continue;
        const std::string c = e["path"];
        if (c.rfind(prefixo, 0) != 0 || !caminhoValido(c)) continue;
        // The filter sees the whole path, not just the file name, and is not anchored: "piano"
        // also accepts every file under a folder of that name.
        if (filtro && !filtro->match(QString::fromStdString(c)).hasMatch()) continue;
        l.caminhos.push_back(c);
    }
    return l;
}

// Percent-encodes each segment by itself so the slashes survive: "Piano Bar/C#4.wav" becomes
// "Piano%20Bar/C%234.wav". Left as it is, the "#" would cut the address short at a fragment.
std::string cod(const std::string &caminho) {
    std::string r;
    std::size_t i = 0;
    for (;;) {
        const std::size_t fim = caminho.find('/', i);
        const std::string seg = caminho.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
        r += QUrl::toPercentEncoding(QString::fromStdString(seg), "!*'()").toStdString();
        if (fim == std::string::npos) return r;
        r += '/';
        i = fim + 1;
    }
}

Tarefa<ResultadoImport> importarDeUrl(std::string texto, Progresso progresso, std::string licenca) {
    if (!progresso) progresso = kSemProgresso;
    progresso(idioma::t("baixando…"));
    // Checked before the temporary folder exists, so a refused address leaves nothing to clean up.
    const QUrl url = urlValida(texto);
    const std::string nome = url.fileName(QUrl::FullyDecoded).isEmpty()
                                 ? std::string("download")
                                 : url.fileName(QUrl::FullyDecoded).toStdString();
    const fs::path pasta = arquivos::pastaTemporaria(fs::temp_directory_path(), "orvalis_download_");
    std::exception_ptr falha;
    ResultadoImport r;
    try {
        // The name on disk is fixed and owes nothing to the address. The address's own name serves
        // only as the source's key, whose extension tells the importer what the file is.
        const fs::path arquivo = pasta / "0.bin";
        const auto download = obter(
            url.toEncoded().toStdString(), config().maxDownload, arquivo,
            [progresso](std::uint64_t n, std::optional<std::uint64_t> total) {
                progresso(total ? idioma::t("baixando… {0} de {1}",
                                            {util::fmtBytes(std::int64_t(n)), util::fmtBytes(std::int64_t(*total))})
                                : idioma::t("baixando… {0}", {util::fmtBytes(std::int64_t(n))}));
            });
        co_await download;
        Fontes fontes;
        fontes.por(nome, Fonte::doDisco(arquivo));
        Opcoes opcoes;
        opcoes.origem = url.host().toStdString();
        opcoes.tipo = "url";
        opcoes.licenca = licenca;
        const auto importacao = importar(std::move(fontes), progresso, opcoes);
        // Awaited inside the try, so the downloaded file stays on disk until the import has
        // finished with it.
        r = co_await importacao;
    } catch (...) {
        // Kept and not handled here, since co_await is not allowed in a catch block and the
        // cleanup below must be awaited. It is thrown again once the folder is gone.
        falha = std::current_exception();
    }
    const auto limpeza = arquivos::apagarPastas({pasta});
    co_await limpeza;
    if (falha) std::rethrow_exception(falha);
    co_return r;
}

Tarefa<ResultadoImport> importarDoGitHub(Repositorio espec, std::string licenca, std::string nome,
                                         Progresso progresso) {
    if (!progresso) progresso = kSemProgresso;
    const auto valor = [&](const char *k) -> std::optional<std::string> {
        const auto it = espec.find(k);
        return it == espec.end() ? std::nullopt : std::optional(it->second);
    };
    Repo r;
    r.repo = valor("repo").value_or("");
    // A missing value becomes an empty string, which the checks below refuse, so an absent
    // repository or branch needs no case of its own.
    r.ramo = valor("ramo").value_or("");
    r.ramoSamples = valor("ramoSamples").value_or(r.ramo);
    r.progresso = progresso;
    const auto sfz = valor("sfz");
    const std::string pasta = valor("pasta").value_or("");
    if (!repoValido(r.repo)) throw ErroHttp(idioma::t("repositório inválido: {0}", {r.repo}));
    for (const auto &ramo : {r.ramo, r.ramoSamples})
        if (!caminhoValido(ramo)) throw ErroHttp(idioma::t("ramo inválido: {0}", {ramo}));
    // When an SFZ is named, pasta is ignored. Otherwise it must not be empty, so a request cannot
    // mean the whole repository.
    if (sfz ? !caminhoValido(*sfz) : !caminhoValido(pasta))
        throw ErroHttp(idioma::t("caminho inválido no repositório: {0}", {sfz.value_or(pasta)}));
    std::optional<QRegularExpression> filtro;
    if (const auto f = valor("filtro"); f && !sfz) {
        filtro.emplace(QString::fromStdString(*f), QRegularExpression::CaseInsensitiveOption);
        if (!filtro->isValid())
            throw ErroHttp(idioma::t("filtro inválido: {0} ({1})", {*f, filtro->errorString().toStdString()}));
    }

    r.downloads = std::make_shared<Downloads>();
    // Created only after all checks have passed; from here on every way out must reach
    // apagarPastas.
    r.downloads->pasta = arquivos::pastaTemporaria(fs::temp_directory_path(), "orvalis_download_");
    std::exception_ptr falha;
    ResultadoImport resultado;
    try {
        Fontes fontes;
        std::vector<std::string> avisos;
        if (sfz) {
            const auto coleta = fontesDoSfz(r, *sfz, fontes);
            co_await coleta;
        } else {
            const auto coleta = fontesDaPasta(r, pasta, filtro, fontes, avisos);
            co_await coleta;
        }
        Opcoes opcoes;
        opcoes.origem = config().webCodigo + "/" + r.repo;
        opcoes.tipo = "repositorio";
        opcoes.licenca = licenca;
        // The sources of an SFZ are the samples it names: one that could not
        // be fetched is not tried again as a loose sample.
        opcoes.soltos = !sfz;
        const auto importacao = importar(std::move(fontes), progresso, opcoes);
        resultado = co_await importacao;
        // The requested name fits only a single result; when the import gives several instruments
        // they keep the names they have.
        if (resultado.instrumentos.size() == 1) {
            resultado.instrumentos[0]["nome"] = nome;
            // The entry is moved out to be registered under its new name, so the value that comes
            // back must refill the slot before the result is returned.
            const auto registro = Biblioteca::i().registrar(std::move(resultado.instrumentos[0]));
            resultado.instrumentos[0] = co_await registro;
        }
        resultado.avisos.insert(resultado.avisos.begin(), avisos.begin(), avisos.end());
    } catch (...) {
        falha = std::current_exception();
    }
    // Must come after the import has ended, since the sources given to it still load through this
    // folder.
    const auto limpeza = arquivos::apagarPastas({r.downloads->pasta});
    co_await limpeza;
    if (falha) std::rethrow_exception(falha);
    co_return resultado;
}

}  // namespace nucleo::importador

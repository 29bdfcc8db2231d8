/*
 * Parses SFZ text whose includes are fetched asynchronously although the parser asks for them
 * synchronously. Each pass parses the whole text on a worker and collects the paths it lacked; the
 * coroutine then fetches those and parses again. The shared map of fetched files is written
 * between passes, after the worker's result has been awaited.
 */
#include "nucleo/biblioteca/leitura_sfz.h"

#include "formatos/erro.h"
#include "formatos/sfz.h"

#include <QString>

#include <map>
#include <set>
#include <stdexcept>

namespace nucleo {

using formatos::ErroFormato;

std::string textoSfz(const std::vector<std::uint8_t> &b) {
    if (b.size() > formatos::sfz::kMaxTexto) throw ErroFormato("SFZ grande demais");
    return QString::fromUtf8(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())).toStdString();
}

// If the main file includes a and a includes b, the first pass misses a, the second misses b, and
// the third can finish. The parameters are taken by value so that they outlive the suspensions.
Tarefa<std::shared_ptr<formatos::ResultadoParse>> lerSfzComIncludes(std::vector<std::uint8_t> bytes,
                                                                    std::string caminho, BuscarInclude buscar) {
    // Path -> bytes; none for a file that is missing. Changed only between
    // passes, while no worker reads it.
    using Lidos = std::map<std::string, std::optional<std::vector<std::uint8_t>>>;
    const auto lidos = std::make_shared<Lidos>();
    const auto principal = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    for (;;) {
        const std::shared_ptr<const Lidos> vistos = lidos;
        const auto passo = noFundo([principal, vistos, caminho] {
            std::set<std::string> faltam;
            // What it cannot give (missing, unreadable, too large) the reader skips.
            const formatos::sfz::LeitorInclude leitor = [&](const std::string &c) -> std::string {
                const auto it = vistos->find(c);
                // A path fetched earlier but found missing has an entry without bytes, so it is
                // not requested again; otherwise the loop would never end.
                if (it == vistos->end()) faltam.insert(c);
                if (it == vistos->end() || !it->second) throw std::out_of_range(c);
                return textoSfz(*it->second);
            };
            auto lido = formatos::sfz::lerSfz(textoSfz(*principal), leitor, caminho);
            return std::pair{std::make_shared<formatos::ResultadoParse>(std::move(lido)), std::move(faltam)};
        });
        const auto [resultado, faltam] = co_await passo;
        if (faltam.empty()) co_return resultado;
        // Missing files count towards the limit too, and the check comes before fetching.
        if (lidos->size() + faltam.size() > std::size_t(formatos::sfz::kMaxIncludes))
            throw ErroFormato("SFZ com includes demais");
        for (const auto &c : faltam) {
            const auto busca = buscar(c);
            (*lidos)[c] = co_await busca;
        }
    }
}

}  // namespace nucleo

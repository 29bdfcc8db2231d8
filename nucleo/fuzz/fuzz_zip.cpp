// Any bytes as a zip or dslibrary archive handed to the importer: its entries
// replace it among the import's sources, and each is read. Only the format
// error may refuse the archive or an entry; no entry may give more bytes
// than it declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_nucleo.h"
#include "nucleo/importacao/importador_fontes.h"

namespace imp = nucleo::importador;

namespace {

nucleo::Tarefa<imp::Bytes> jaLido(imp::Bytes b) { co_return b; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::iniciarAplicacao();
    // Caps small enough for the fuzzer's memory limit; the ratio cap is tried too.
    imp::config().maxEntrada = 64u << 20;
    imp::config().maxImportacao = 256u << 20;
    imp::config().maxEntradas = 2000;
    imp::config().razaoMinimaAcima = 4096;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    imp::Fontes fontes;
    fontes.por("Pacote.dslibrary",
               imp::Fonte::carregada([b = imp::Bytes(dados, dados + tamanho)] { return jaLido(b); }, tamanho));
    soErroDeFormato([&] {
        const auto expansao = imp::expandirZips(fontes, [](const std::string &) {});
        fuzz::esperar(expansao);
        expansao.resultado();
        for (const auto &par : fontes) {
            const std::string &chave = par.first;
            const imp::Fonte &fonte = par.second;
            if (chave.rfind("Pacote/", 0) != 0 || (chave + "/").find("/../") != std::string::npos) std::abort();
            soErroDeFormato([&] {
                const auto leitura = fonte.bytes(imp::config().maxEntrada);
                fuzz::esperar(leitura);
                const imp::Bytes b = leitura.resultado();
                if (fonte.tamanho && b.size() > *fonte.tamanho) std::abort();
            });
        }
    });
    return 0;
}

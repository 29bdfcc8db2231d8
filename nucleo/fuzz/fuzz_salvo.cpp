// Any bytes as the stored state a start reads: the settings, the programs,
// the setlist, the setups, the factory extras and the last session, each a
// text cut from the input. The restore takes what it can and keeps the rest
// as damaged; nothing it restores may fail to be stored again and read back
// by the next start.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_nucleo.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::iniciarAplicacao();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    FuzzedDataProvider entrada(dados, tamanho);
    apoio::PreferenciasMemoria prefs;
    for (const char *chave : {"cfg", "presets", "setlist", "setups", "extrasFabrica", "ultimo"}) {
        if (entrada.ConsumeBool()) prefs.dados[chave] = entrada.ConsumeRandomLengthString(tamanho);
    }
    try {
        nucleo::Estado estado;
        estado.definirPreferencias(&prefs);
        estado.restaurarSalvo();
        for (const auto &p : estado.presets) {
            (void)p.toJson();
            (void)p.bytesMidiOut();
        }
        estado.salvarAgora();
        nucleo::Estado seguinte;
        seguinte.definirPreferencias(&prefs);
        seguinte.restaurarSalvo();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the restore failed: %s\n", e.what());
        std::abort();
    }
    return 0;
}

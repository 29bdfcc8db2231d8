// Any bytes as the region lookup's answer: a country is two capital letters
// taken from a line "loc=XX" (carriage returns left out), or there is none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_nucleo.h"
#include "nucleo/servicos/medicao.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::iniciarAplicacao();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const std::string_view corpo(reinterpret_cast<const char *>(dados), tamanho);
    const auto pais = nucleo::paisDoTraco(corpo);
    if (!pais) return 0;
    std::string semRetorno(corpo);
    std::erase(semRetorno, '\r');
    if (pais->size() != 2 || semRetorno.find("loc=" + *pais) == std::string::npos) std::abort();
    (void)nucleo::paisExigeConsentimento(*pais);
    return 0;
}

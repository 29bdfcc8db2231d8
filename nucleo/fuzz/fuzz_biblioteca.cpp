// Any bytes as the library's records: the meta.json of an imported
// instrument (in its folder "x") and the stored instrument edits, each a text
// cut from the input. A record the library cannot use is left out of its
// list; the regions it stores are read one by one, and the edits are laid
// over them as a load does. Only the format error may refuse a value.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_nucleo.h"
#include "nucleo/biblioteca/biblioteca.h"

namespace fs = std::filesystem;

namespace {

fs::path pasta;

std::vector<formatos::Regiao> regioesDe(const nucleo::Json &meta) {
    std::vector<formatos::Regiao> r;
    const auto zonas = meta.find("regioes");
    if (zonas == meta.end() || !zonas->is_array()) return r;
    for (const auto &z : *zonas) soErroDeFormato([&] { r.push_back(formatos::Regiao::fromJson(z)); });
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::iniciarAplicacao();
    char modelo[] = "/tmp/orvalis-fuzz-biblioteca-XXXXXX";
    if (!mkdtemp(modelo)) std::abort();
    pasta = modelo;
    fs::create_directories(pasta / "x");
    nucleo::Biblioteca::i().pasta = pasta;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    FuzzedDataProvider entrada(dados, tamanho);
    const std::string edicoes = entrada.ConsumeRandomLengthString(tamanho);
    const std::string meta = entrada.ConsumeRemainingBytesAsString();
    std::ofstream(pasta / "x" / "meta.json", std::ios::binary | std::ios::trunc) << meta;
    auto &b = nucleo::Biblioteca::i();
    b.lerPref = [edicoes](const std::string &chave) {
        return chave == "edicoes" ? std::optional<std::string>(edicoes) : std::nullopt;
    };
    b.recarregarImportados();
    for (const auto &item : b.lista()) (void)b.nome(item.id);
    if (!b.existe("u:x")) return 0;
    std::vector<formatos::Regiao> regioes = regioesDe(nucleo::Json::parse(meta));
    nucleo::InstrumentoCarregado inst("u:x", b.nome("u:x"), regioes, regioes,
                                      std::vector<nucleo::SampleNativo>(regioes.size()));
    soErroDeFormato([&] {
        (void)b.dinamica(inst.id);
        b.aplicarEdicoes(inst);
    });
    return 0;
}

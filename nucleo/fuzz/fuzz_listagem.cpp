// Any bytes as the code host's answer listing a repository's tree. The
// listing is read or refused with the format error; every path it keeps lies
// under the asked folder, matches the filter and names one file.

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_nucleo.h"
#include "nucleo/importacao/importador.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::iniciarAplicacao();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    namespace imp = nucleo::importador;
    const imp::Bytes corpo(dados, dados + tamanho);
    const QRegularExpression filtro("\\.(wav|sfz)$", QRegularExpression::CaseInsensitiveOption);
    soErroDeFormato([&] {
        for (const auto &f : {std::optional<QRegularExpression>{}, std::optional(filtro)}) {
            const imp::Listagem l = imp::lerListagem(corpo, "Piano/", f);
            for (const auto &c : l.caminhos) {
                if (c.rfind("Piano/", 0) != 0 || (c + "/").find("/../") != std::string::npos) std::abort();
                if (f && !f->match(QString::fromStdString(c)).hasMatch()) std::abort();
            }
        }
    });
    return 0;
}

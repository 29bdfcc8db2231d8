/*
 * Builds the list of libraries on offer and sorts the text of the address field into accepted,
 * refused or ignored. Each library carries either a repository description or the address of a
 * single file, never both: the small helpers fill in the repository kind, and the single file is
 * written out in the list itself. Nothing here opens a connection; both functions only return
 * values for the caller to act on.
 */
#include "ui/biblioteca_tela/online.h"

#include <QUrl>

namespace biblioteca_tela {

namespace {

using nucleo::importador::config;

const char *const versilian = "CC0 — Versilian Studios";

BibliotecaOnline repositorio(std::string nome, std::string detalhe, std::string licenca,
                             nucleo::importador::Repositorio fonte) {
    // The empty optional is url: an entry made here is fetched through fonte.
    return {std::move(nome), std::move(detalhe), std::move(licenca), std::nullopt, std::move(fonte)};
}

// One of the orchestral set's SFZ files, whose samples lie on another branch.
BibliotecaOnline vsco(std::string nome, std::string detalhe, std::string sfz) {
    return repositorio(std::move(nome), std::move(detalhe), versilian,
                       {{"repo", config().donoVersilian + "/VSCO-2-CE"},
                        {"ramo", "SFZ"},
                        {"ramoSamples", "master"},
                        {"sfz", std::move(sfz)}});
}

// Names a folder of samples where vsco() names an SFZ file, and needs no second branch for the
// samples.
BibliotecaOnline vcsl(std::string nome, std::string detalhe, std::string pasta) {
    return repositorio(std::move(nome), std::move(detalhe), versilian,
                       {{"repo", config().donoVersilian + "/VCSL"}, {"ramo", "master"}, {"pasta", std::move(pasta)}});
}

}  // namespace

// The list is made anew at each call, so it takes the owners and the mirror from config() as they
// are at that moment.
std::vector<BibliotecaOnline> bibliotecasOnline() {
    return {
        repositorio("Salamander Grand Piano (16 camadas, FLAC)",
                    "Piano de cauda completo: 16 dinâmicas, ressonância e ruídos · 748 MB",
                    "CC-BY 3.0 — Alexander Holm",
                    {{"repo", config().donoSalamander + "/SalamanderGrandPiano"},
                     {"ramo", "master"},
                     {"sfz", "Salamander Grand Piano V3.sfz"}}),
        vsco("Violinos — seção (VSCO-2 CE)", "sustentado com vibrato · 46 MB", "ViolinEnsSusVib.sfz"),
        vsco("Violas — seção (VSCO-2 CE)", "sustentado com vibrato · 72 MB", "ViolaEnsSusVib.sfz"),
        vsco("Violoncelos — seção (VSCO-2 CE)", "sustentado com vibrato · 73 MB", "CelloEnsSusVib.sfz"),
        vsco("Harpa (VSCO-2 CE)", "harpa de concerto", "Harp.sfz"),
        vsco("Órgão de tubos — cheio (VSCO-2 CE)", "órgão de igreja, registro forte", "OrganLoud.sfz"),
        vsco("Marimba (VSCO-2 CE)", "percussão de teclas", "Marimba.sfz"),
        vsco("Glockenspiel (VSCO-2 CE)", "percussão de teclas", "Glockenspiel.sfz"),
        vcsl("Vibrafone — baqueta dura (VCSL)", "WAV mapeado pelo nome do arquivo",
             "Idiophones/Struck Idiophones/Vibraphone/Hard Mallets"),
        vcsl("FM Piano TX81Z (VCSL)", "piano FM estilo DX · 68 MB", "Electrophones/TX81Z/FM Piano"),
        {"MuseScore General (SoundFont SF3)", "General MIDI completo, 40 MB", "MIT — S. Christian Collins / MuseScore",
         config().espelhoMuseScore + "/pub/musescore/soundfont/MuseScore_General/MuseScore_General.sf3", std::nullopt},
    };
}

// The checks run from cheap to strict: "piano" is ignored, while "http:" alone is refused because
// it has no host.
Endereco lerEndereco(const QString &texto) {
    const QString limpo = texto.trimmed();
    if (!limpo.startsWith(QStringLiteral("http"))) return {Endereco::Tipo::ignorado, {}};
    // The length is taken after trimming: 2048 characters still pass, 2049 are refused before any
    // parsing.
    if (limpo.size() > maxEndereco) return {Endereco::Tipo::recusado, {}};
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(limpo, QUrl::StrictMode);
    const QString esquema = url.scheme();
    // The scheme is compared whole, since a word such as "httpx" also passes the prefix test
    // above.
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QStringLiteral("http") && esquema != QStringLiteral("https")))
        return {Endereco::Tipo::recusado, {}};
    // Hands on the trimmed text as typed, not a form rewritten by QUrl.
    return {Endereco::Tipo::aceito, limpo.toStdString()};
}

}  // namespace biblioteca_tela

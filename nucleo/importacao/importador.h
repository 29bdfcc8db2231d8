#pragma once

// The importer: import sources become instruments of the sound library.
// SoundFonts are stored whole, SFZ and DecentSampler descriptions with the
// samples they name, and loose audio files mapped by their names; Kontakt
// packages get a notice of what can be used from them. Each instrument is
// made in a hidden folder of the library and appears only once whole.

#include "formatos/regiao.h"
#include "nucleo/base/json.h"
#include "nucleo/importacao/importador_fontes.h"
#include "nucleo/servicos/analytics.h"

#include <QRegularExpression>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nucleo::importador {

struct ResultadoImport {
    std::vector<Json> instrumentos;  // the meta maps, in the order registered
    std::vector<std::string> avisos;
};

struct Opcoes {
    std::string licenca;
    std::string origem = "importado";
    // What the usage event names as the origin: "importado", "url" or
    // "repositorio"; never a host or a repository.
    std::string tipo = "importado";
    bool separarGrupos = false;
    std::optional<std::vector<std::string>> soSfz;  // only descriptions whose key holds one of these
    bool soltos = true;                             // map loose audio files
};

// Runs on the UI thread; reading, writing and parsing go to workers. Fails
// on a damaged or capped archive and on any failure while storing loose
// samples; instruments made before stay, temporary folders go.
Tarefa<ResultadoImport> importar(Fontes fontes, Progresso progresso, Opcoes opcoes = {});

// Downloads one file (http or https) and imports it under the last segment of
// its address ("download" without one), from the address's host.
Tarefa<ResultadoImport> importarDeUrl(std::string url, Progresso progresso, std::string licenca = {});

// A branch ("ramo") of a public code-host repository ("repo", owner/name):
// with "sfz", that SFZ with its includes and the samples it names (from
// "ramoSamples" when given); else the files of the folder "pasta" whose path
// the case-insensitive expression "filtro" finds a match in. Refused before
// any request when one of them is malformed. When it makes exactly one
// instrument, that one is named nome.
using Repositorio = std::map<std::string, std::string>;
Tarefa<ResultadoImport> importarDoGitHub(Repositorio espec, std::string licenca, std::string nome, Progresso progresso);

// A code host's listing of a repository's tree (the body of its answer): the
// files under prefixo that filtro finds a match in; a path that does not
// name exactly one file is skipped. Fails with a format error on a body that
// is not a listing. Runs on a worker.
struct Listagem {
    std::vector<std::string> caminhos;
    bool truncada = false;
};
Listagem lerListagem(const Bytes &corpo, const std::string &prefixo, const std::optional<QRegularExpression> &filtro);

// Each "/"-separated segment percent-encoded as an address component.
std::string cod(const std::string &caminho);

// Receives the usage event of every import that ends well ("importacao").
using EventoUso = std::function<void(const std::string &nome, const ParametrosAnalytics &parametros)>;
void definirEventoUso(EventoUso evento);

// Whether a SoundFont's name says nothing ("Untitled", "User Bank", ...).
bool nomeGenerico(const std::string &nome);

// Puts each group's loudest region at 0 dB with full velocity tracking.
void nivelarGrupos(std::vector<std::vector<formatos::Regiao>> &grupos);

}  // namespace nucleo::importador

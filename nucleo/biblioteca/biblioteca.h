#pragma once

// The sound library: the built-in catalogue and the imported instruments,
// the references that name them ("f:id", "u:id", either with "#bank:prog"),
// loading them into the engine, their edits, the memory budget and freeing.
// It runs on the UI thread; reading files, converting presets and making
// samples run on workers, and the UI thread makes the instrument calls.

#include "formatos/soundfont.h"
#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/biblioteca/carregador.h"
#include "nucleo/estado/partes.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nucleo {

struct PresetItem {
    int banco = 0;
    std::string nome;
    int programa = 0;
    bool operator==(const PresetItem &) const = default;
};

struct ItemBiblioteca {
    std::string id;
    std::string nome;
    std::string detalhe;
    std::string categoria;
    std::string selo = "KMV";
    std::string autor;
    std::string licenca;
    std::string origem;
    std::string colecao;
    std::optional<std::vector<PresetItem>> presets;
    bool embutido = false;
    std::int64_t bytes = 0;
    // Why an import cannot be used (its meta.json is damaged); empty when it can.
    std::string erro;
    bool operator==(const ItemBiblioteca &) const = default;
};

// A reference split at its first "#".
struct Referencia {
    std::string base;  // "f:id" or "u:id"
    std::optional<std::pair<int, int>> bancoPrograma;
};
// Throws ErroFormato with a clear text on a malformed "#bank:prog".
Referencia lerReferencia(const std::string &ref);

// "assets/sons/" + path with "#" as "s" and blanks as "_".
std::string chaveAsset(const std::string &caminho);

// An opened SoundFont and the bytes it reads from (empty for a file font).
struct FonteAberta {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<formatos::SoundFont> sf;
};

using Instrumento = std::shared_ptr<InstrumentoCarregado>;

class Biblioteca : public Notificador {
public:
    static Biblioteca &i();

    // The folder the app's asset files lie in, the program's by default; none
    // when lerAsset reads them from elsewhere. Catalogue SoundFonts in it are
    // opened for random access, never read whole.
    std::optional<std::filesystem::path> pastaAssets;
    // Reads one asset file of the app whole; by default from pastaAssets.
    std::function<Tarefa<std::vector<std::uint8_t>>(const std::string &chave)> lerAsset;
    std::function<std::optional<std::string>(const std::string &)> lerPref = [](const std::string &) {
        return std::optional<std::string>{};
    };
    std::function<void(const std::string &, const std::string &)> gravarPref = [](const std::string &,
                                                                                  const std::string &) {};
    // The references the slots and the pad hold right now; never evicted.
    std::function<std::set<std::string>()> referenciasEmUso = [] { return std::set<std::string>{}; };
    std::optional<std::filesystem::path> pasta;
    double orcamentoRam = 1.2e9;
    std::vector<Json> catalogo;
    std::vector<Json> importados;
    // Import folders whose meta.json cannot be read: shown so they can be deleted.
    struct ImportDanificado {
        std::string id;
        std::string nome;
        std::string erro;
    };
    std::vector<ImportDanificado> danificados;
    std::map<std::string, Instrumento> carregados;
    std::vector<Instrumento> lixeira;
    std::int64_t contadorUso = 0;

    Biblioteca();

    // Deletes the folders of imports that never finished, then lists.
    Tarefa<void> init();
    void recarregarImportados();
    // The same with the folder read on a worker; of readings that overlap, the last one started wins.
    Tarefa<void> recarregarImportadosNoFundo();
    // A new hidden folder for an instrument being imported, with its "f"
    // subfolder, inside the library folder.
    std::filesystem::path novaPastaProvisoria() const;
    // Writes meta.json into provisoria and renames that folder to the id,
    // never over an existing one; any failure deletes provisoria. Without
    // provisoria it replaces the meta.json of a registered instrument whole.
    // Then reloads the list. Gives meta back as written: an import's regions
    // are never copied on the UI thread.
    Tarefa<Json> registrar(Json meta, std::optional<std::filesystem::path> provisoria = {});
    // With comDanificados, the damaged imports too (the library page's list,
    // where they can be deleted), under "Importados" with their erro.
    std::vector<ItemBiblioteca> lista(bool comDanificados = false) const;
    std::optional<ItemBiblioteca> item(const std::string &ref) const;
    bool existe(const std::string &ref) const { return item(ref).has_value(); }
    std::string nome(const std::string &ref) const;

    void esquecer(const std::string &ref);
    // Deletes an imported instrument's folder on a worker; only a plain id that
    // names a listed import (a damaged one too), inside the library folder. Its edits go and the
    // list is reloaded even when the deletion fails; the failure is passed on,
    // as is a listed import whose folder is gone or is a link.
    Tarefa<void> apagar(std::string ref);

    // Loading (shared per reference; emUso is never evicted).
    Tarefa<Instrumento> carregar(const std::string &ref, std::set<std::string> emUso = {},
                                 std::function<void(double, const std::string &)> progresso = {});
    Instrumento carregado(const std::string &ref) const;
    // An instance of ref for one holder alone, loaded anew (the SoundFont is
    // still shared) and never handed to anyone else, so changing it (a loop
    // for a drone) leaves the shared one alone. Counts in the budget until
    // handed back with descartar.
    Tarefa<Instrumento> carregarAvulso(std::string ref, std::set<std::string> emUso = {},
                                       std::function<void(double, const std::string &)> progresso = {});
    void descartar(const Instrumento &inst);
    void garantirLoop(const Instrumento &inst);

    // Edits, budget and freeing.
    Json edicoes(const std::string &ref) const;
    void salvarEdicoes(const std::string &ref, const Json &edicoes);
    void aplicarEdicoes(InstrumentoCarregado &inst) const;
    std::optional<double> dinamica(const std::string &ref) const;
    std::int64_t ramUsada() const;
    // The most one sample may take: a slot's share of the budget, so that no
    // single sample crowds out the other slots. A larger one is refused
    // before it is decoded, and the importer does not store it.
    std::int64_t maiorSample() const { return std::int64_t(orcamentoRam / kSlots); }
    void coletar();

    // Drops every load, SoundFont and record (tests and shutdown); frees nothing.
    void limpar();
    // At quit: loads under way stop at their next step and new ones fail, and
    // this waits (up to a few seconds) until they have ended, so no load is
    // left half-way when the program's objects go.
    void encerrar();
    static constexpr int kEsperaAoEncerrarMs = 5000;

private:
    struct Pendente {
        std::uint64_t geracao;
        std::optional<Tarefa<Instrumento>> tarefa;
    };

    Json todasEdicoes() const;
    const Json *entradaCatalogo(const std::string &id) const;
    const Json *importado(const std::string &id) const;
    ItemBiblioteca itemDe(const Json &e, bool embutido) const;
    Tarefa<std::shared_ptr<FonteAberta>> fonte(const std::string &base,
                                               std::function<Tarefa<std::shared_ptr<FonteAberta>>()> abrir);
    // A load, step by step: find the source, decode its samples, fix up its
    // regions, publish the instrument to the engine.
    using Progresso = std::function<void(double, const std::string &)>;
    struct Origem;
    struct Feitos;
    struct Trabalho;
    struct Decodificados {
        std::map<std::string, SampleNativo> amostras;
        std::vector<std::string> avisos;  // the samples left out, and why
    };
    Tarefa<Instrumento> montar(std::string ref, std::set<std::string> emUso, Progresso progresso);
    Tarefa<std::shared_ptr<Origem>> acharOrigem(std::string ref, Progresso progresso);
    // The room a load of ref may fill: the budget less what stays loaded
    // (what is in use) and what the loads running beside it hold.
    std::shared_ptr<Cota> cotaPara(const std::string &ref, std::set<std::string> emUso) const;
    static Tarefa<Decodificados> decodificarAmostras(const Origem &origem, std::shared_ptr<Cota> cota,
                                                     const Progresso &progresso, Feitos &feitos);
    static Trabalho repararRegioes(std::vector<formatos::Regiao> regioes,
                                   const std::map<std::string, SampleNativo> &decodificados, bool mapeado);
    static void repararRegioes(std::vector<formatos::Regiao> regioes,
                               const std::map<std::string, SampleNativo> &decodificados, bool mapeado, Trabalho &t);
    Instrumento publicar(const std::string &ref, const Origem &origem, Trabalho trabalho, Feitos &feitos) const;
    Tarefa<Instrumento> concluir(std::string ref, std::uint64_t geracao, std::set<std::string> emUso,
                                 Progresso progresso);
    void autoLoop(InstrumentoCarregado &inst) const;
    void despejar(const std::set<std::string> &protegidos);
    void paraLixeira(Instrumento inst);

    std::map<std::string, Pendente> pendentes_;
    std::set<Instrumento> avulsos_;
    void pararSeEncerrando() const;
    bool encerrando_ = false;
    int montagens_ = 0;
    std::uint64_t leiturasDaPasta_ = 0;
    std::map<std::string, Tarefa<std::shared_ptr<FonteAberta>>> fontes_;
    std::uint64_t geracoes_ = 0;
    // Done when the last load to publish has published.
    std::optional<Tarefa<void>> vezDePublicar_;
    // What the samples of the loads running now hold, taken before decoding.
    std::shared_ptr<std::atomic<std::int64_t>> emCarga_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace nucleo

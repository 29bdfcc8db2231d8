#pragma once

// Configuracao: the player's settings, kept as one JSON map under "cfg".
//
// One table names every key: its type, its default, its range and who must
// hear of a change. Reads are typed and never fail (a stored value of the
// wrong type reads as the default); every change goes through a setter that
// holds the value to its range, stores the map and tells whoever must hear,
// so no caller has to remember which key the engine needs.

#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo {

enum class TipoCfg : std::uint8_t { booleano, inteiro, numero, texto, lista, mapa };

// Who hears of a change besides the store and the key's own signal.
enum class OuvinteCfg : std::uint8_t { ninguem, motor, idioma };

struct ChaveCfg {
    const char *nome;
    TipoCfg tipo;
    // What a missing value, or one of the wrong type, reads as.
    Json padrao;
    // Written in a fresh map; the others stay absent until something sets them.
    bool desdeInicio = true;
    // Numbers are held to this range.
    double minimo = -std::numeric_limits<double>::infinity();
    double maximo = std::numeric_limits<double>::infinity();
    // Texts: the values allowed (none listed: any).
    std::vector<std::string> opcoes = {};
    // Lists: what every element of a stored list must be (texto or mapa).
    TipoCfg elemento = TipoCfg::texto;
    OuvinteCfg ouvinte = OuvinteCfg::ninguem;
};

class Configuracao {
public:
    // What must hear of a change.
    struct Ligacoes {
        // Stores the whole map (guardado()).
        std::function<void()> salvar = [] {};
        // The engine takes the values of the keys marked for it again.
        std::function<void()> motor = [] {};
    };

    Configuracao();
    explicit Configuracao(Ligacoes ligacoes);
    Configuracao(const Configuracao &) = delete;
    Configuracao &operator=(const Configuracao &) = delete;

    // Every key, in the order of a fresh map.
    static const std::vector<ChaveCfg> &tabela();
    // The row of a key; a key not in the table throws std::out_of_range.
    static const ChaveCfg &chave(std::string_view nome);
    // A fresh map: every key with a default from the start.
    static Json padroes();

    // ---- Reads ----
    bool booleano(std::string_view chave) const;
    double numero(std::string_view chave) const;  // finite
    int inteiro(std::string_view chave) const;    // saturates
    std::string texto(std::string_view chave) const;
    // The stored value as it stands, or the default when the key is absent.
    const Json &valor(std::string_view chave) const;
    bool contem(std::string_view chave) const;
    // The whole map as it is stored.
    const Json &guardado() const { return mapa_; }

    // ---- Changes: held to the range, stored unless salvar is false (a
    // later call stores them), then heard. A value the key cannot take
    // (NaN, a text not allowed, a list for a number) changes nothing. ----
    void definirBool(std::string_view chave, bool v, bool salvar = true);
    void definirInt(std::string_view chave, int v, bool salvar = true);
    void definirNumero(std::string_view chave, double v, bool salvar = true);
    void definirTexto(std::string_view chave, std::string v, bool salvar = true);
    void definirLista(std::string_view chave, Json lista, bool salvar = true);
    void definirMapa(std::string_view chave, Json mapa, bool salvar = true);
    // Any JSON value, by the key's type (a settings choice).
    void definir(std::string_view chave, const Json &v, bool salvar = true);
    // The key goes from the map, as if never set.
    void apagar(std::string_view chave, bool salvar = true);
    void salvar() const { lig_.salvar(); }

    // Notifies each time the key's stored value changes.
    const Notificador &mudou(std::string_view chave) const;

    // A stored map over the defaults (stored values win; keys of other
    // versions stay): lists and maps made sound, the old controller map
    // moved into "mapa". True when something had to be left out. Nothing is
    // stored or heard but the keys' signals.
    bool restaurar(Json lido);

private:
    void gravar(const ChaveCfg &c, Json v, bool salvar);
    std::size_t lugar(const ChaveCfg &c) const;

    Ligacoes lig_;
    Json mapa_;
    std::unique_ptr<Notificador[]> sinais_;
};

}  // namespace nucleo

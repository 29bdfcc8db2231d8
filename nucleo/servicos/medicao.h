#pragma once

// Medicao: anonymous usage analytics behind the player's consent. Nothing is
// collected before collection is on: the player said yes, or never answered
// and the region check found no consent required. Only the events and
// parameters of its own table leave the app. UI thread only.

#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/servicos/analytics.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nucleo {

class Configuracao;

// The country code of a region lookup's body ("loc=DE" on a line of its own);
// none when the body is not UTF-8 or names none.
std::optional<std::string> paisDoTraco(std::string_view corpo);
// Whether a country asks for consent before collection.
bool paisExigeConsentimento(std::string_view pais);
// An event's parameters from a hook that speaks the client's form.
Json parametrosJson(const ParametrosAnalytics &parametros);

class Medicao {
public:
    // What Medicao needs of the rest of the app.
    struct Ligacoes {
        // The configuration it reads and changes ("medir", "medirMarcado", "medirId", "idioma").
        std::function<Configuracao &()> cfg;
        std::function<NucleoAnalytics &()> nucleo;
        std::function<ClienteAnalytics &()> cliente;
        // The library's entry for a reference, when it lists one.
        std::function<std::optional<ItemBiblioteca>(const std::string &ref)> item;
    };

    explicit Medicao(Ligacoes ligacoes);
    Medicao(const Medicao &) = delete;
    Medicao &operator=(const Medicao &) = delete;
    // The app's one instance: the registered services, Estado's configuration, the library.
    static Medicao &i();

    // Starts analytics once; later calls return the same operation.
    Tarefa<void> iniciar();
    // The player's answer, from the consent prompt or the settings.
    Tarefa<void> responder(bool permitir);
    // Turns collection on or off from the answer and the region.
    Tarefa<void> aplicar();

    void evento(const std::string &nome, const Json &parametros = Json::object());
    // A screen view for the shell's tab index.
    void tela(int indice);
    // An instrument chosen for a slot.
    void timbre(int slot, const std::string &ref);
    // The on-screen keyboard sounded: logged once a run.
    void tecladoTela();

    // The stored answer; a stored value that is not a boolean counts as no.
    std::optional<bool> escolha() const;

    ClienteAnalytics *cliente = nullptr;
    std::optional<bool> exigeConsentimento;
    Observavel<bool> ativa{false};
    Observavel<bool> pedirConsentimento{false};
    bool tecladoContado = false;

    // Longest text a parameter carries.
    static constexpr std::size_t kTextoMaximo = 64;

private:
    Tarefa<void> _subir();
    Tarefa<bool> _regiaoExige();
    // The stored identifier, made anew when missing or not a UUID.
    std::string _identificador();
    // A client call whose failure is ignored.
    template <class F>
    void _noCliente(F f);

    Ligacoes lig_;
    std::optional<Tarefa<void>> inicio_;
};

}  // namespace nucleo

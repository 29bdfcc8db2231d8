/*
 * Sends a fixed set of usage events to an analytics client, and only while collection is on.
 * iniciar brings the service up, applies the stored answer and, when there is none, looks up the
 * region to decide whether the player must be asked; responder stores an answer and applies it.
 * Both rely on aplicar, which works out ativa, the switch that evento and tela check before
 * sending. timbre and tecladoTela go through evento and its table, while tela sends names built
 * from the tab index alone.
 */
#include "nucleo/servicos/medicao.h"

#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/pad.h"
#include "nucleo/servicos/servicos.h"

#include <QDebug>
#include <QStringDecoder>
#include <QUuid>

#include <array>
#include <cmath>
#include <map>
#include <set>

namespace nucleo {

namespace {

// Values a parameter may take; empty: any text or number.
using Valores = std::set<std::string, std::less<>>;
using Parametros = std::map<std::string, Valores, std::less<>>;

// Every event the app may send, with the parameters it may carry. Anything
// else stays in the app, so no caller can leak a name, path or host.
const std::map<std::string, Parametros, std::less<>> &eventosPermitidos() {
    // The two kinds of {} differ: an event with {} is sent without parameters, while a parameter
    // with {} takes any value.
    static const std::map<std::string, Parametros, std::less<>> tabela = {
        {"programa_carregado", {{"tipo", {"setup", "fabrica", "usuario"}}}},
        {"setup_chamado", {{"setup", {}}}},
        {"setup_salvo", {{"setup", {}}}},
        {"midi_conectado", {{"transporte", {"usb", "bluetooth"}}, {"automatico", {"true", "false"}}}},
        {"gravacao_iniciada", {}},
        {"panico", {}},
        {"consentimento_aceito", {}},
        {"pad_ligado", {{"tom", {}}, {"voz", {Pad::kVozOitava, Pad::kVozNona}}}},
        {"timbre_escolhido", {{"slot", {}}, {"origem", {"gm", "fabrica", "importado"}}, {"categoria", {}}}},
        {"teclado_tela_tocado", {}},
        {"importacao", {{"origem", {"importado", "url", "repositorio"}}, {"instrumentos", {}}, {"avisos", {}}}},
    };
    return tabela;
}

// At most kTextoMaximo characters, cut between UTF-8 sequences.
std::string cortar(const std::string &texto) {
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Continuation bytes (10xxxxxx) don't count, so the cut falls on the first byte of the
        // 65th character: 65 two-byte letters are cut at byte 128.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
        if (++caracteres > Medicao::kTextoMaximo) return texto.substr(0, i);
    }
    return texto;
}

// A parameter's value as it is sent; none for null and non-finite numbers.
std::optional<std::variant<std::string, double>> valorEnviado(const Json &v) {
    if (v.is_null()) return std::nullopt;
    // Booleans become texts so they can match a list such as the one of "automatico".
    if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
    if (v.is_number()) {
        const double x = v.get<double>();
        if (!std::isfinite(x)) return std::nullopt;
        return x;
    }
    return cortar(v.is_string() ? v.get<std::string>() : v.dump());
}

bool aceito(const Valores &valores, const std::variant<std::string, double> &v) {
    if (valores.empty()) return true;
    const auto *texto = std::get_if<std::string>(&v);
    // The lists hold texts only, so a number is refused wherever there is a list.
    return texto && valores.contains(*texto);
}

std::string nomeDoSlot(int slot) {
    static const std::array<const char *, kSlots> nomes = {"piano", "sample", "camada_a", "camada_b", "orgao"};
    if (slot >= 0 && slot < static_cast<int>(nomes.size())) return nomes[static_cast<std::size_t>(slot)];
    return "slot_" + std::to_string(slot);
}

}  // namespace

std::optional<std::string> paisDoTraco(std::string_view corpo) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(QByteArrayView(corpo.data(), static_cast<qsizetype>(corpo.size())));
    if (utf8.hasError()) return std::nullopt;
    for (QString linha : texto.split(u'\n')) {
        // Lets a body with CRLF line ends match: "loc=PT\r" shrinks to the six characters tested
        // below, while "loc=pt" and "loc=PRT" are passed over.
        linha.remove(u'\r');
        if (linha.size() == 6 && linha.startsWith(u"loc=") && linha[4] >= u'A' && linha[4] <= u'Z' &&
            linha[5] >= u'A' && linha[5] <= u'Z')
            return linha.mid(4).toStdString();
    }
    return std::nullopt;
}

bool paisExigeConsentimento(std::string_view pais) {
    static const std::set<std::string, std::less<>> paises = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT",
        "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO",
        "GB", "CH", "GP", "MQ", "GF", "RE", "YT", "MF", "AX", "GI", "IM", "JE", "GG"};
    // The match is case-sensitive and relies on the capitals paisDoTraco insists on; "pt" would
    // count as needing no consent.
    return paises.contains(pais);
}

Json parametrosJson(const ParametrosAnalytics &parametros) {
    Json j = Json::object();
    for (const auto &par : parametros) std::visit([&](const auto &v) { j[par.first] = v; }, par.second);
    return j;
}

Medicao::Medicao(Ligacoes ligacoes) : lig_(std::move(ligacoes)) {}

// The links are looked up at each use, not here, so creating the instance touches neither the
// services nor the configuration.
Medicao &Medicao::i() {
    static Medicao medicao(Ligacoes{
        []() -> Configuracao & { return Estado::i().cfg; },
        []() -> NucleoAnalytics & { return Servicos::i().nucleoAnalytics(); },
        []() -> ClienteAnalytics & { return Servicos::i().clienteAnalytics(); },
        [](const std::string &ref) { return Biblioteca::i().item(ref); },
    });
    return medicao;
}

template <class F>
void Medicao::_noCliente(F f) {
    try {
        f();
    } catch (...) {  // analytics never gets in the player's way
    }
}

Tarefa<void> Medicao::iniciar() {
    if (!inicio_) inicio_ = _subir();
    return *inicio_;
}

Tarefa<void> Medicao::_subir() {
    try {
        // On false, cliente stays null: nothing is sent and the player isn't asked.
        if (!lig_.nucleo().inicializar()) co_return;
        cliente = &lig_.cliente();
    } catch (...) {
        qDebug().noquote() << QString::fromStdString("medição: o serviço de medição não iniciou (" +
                                                     util::textoDoErro(std::current_exception()) + ")");
        cliente = nullptr;
        co_return;
    }
    // The region isn't known yet, so without a stored answer this leaves collection off.
    co_await aplicar();
    // A stored answer makes the check useless: the player's address stays home.
    if (escolha()) co_return;
    exigeConsentimento = co_await _regiaoExige();
    co_await aplicar();
    // The answer is read again because the player may have given one in the settings while the
    // lookup was waiting.
    if (!escolha() && exigeConsentimento == true) pedirConsentimento = true;
}

Tarefa<bool> Medicao::_regiaoExige() {
    std::optional<std::string> pais;
    try {
        pais = paisDoTraco(co_await lig_.nucleo().regiao());
    } catch (...) {  // no answer: consent required
    }
    // A failed lookup or a body without a country counts as a country that requires consent.
    co_return !pais || paisExigeConsentimento(*pais);
}

std::optional<bool> Medicao::escolha() const {
    const Configuracao &cfg = lig_.cfg();
    // A missing key means "not answered", which must stay apart from a stored no: only the former
    // leads to the lookup and the prompt.
    if (!cfg.contem("medir")) return std::nullopt;
    return cfg.booleano("medir");
}

std::string Medicao::_identificador() {
    Configuracao &cfg = lig_.cfg();
    const std::string guardado = cfg.texto("medirId");
    const QUuid uuid = QUuid::fromString(QString::fromStdString(guardado));
    // The round trip keeps only the exact form written below. A UUID in braces or capitals still
    // parses but is replaced by a new one.
    if (!uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toStdString() == guardado) return guardado;
    std::string novo = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    cfg.definirTexto("medirId", novo);
    return novo;
}

Tarefa<void> Medicao::aplicar() {
    const std::optional<bool> resposta = escolha();
    // An answer wins over the region. Without one, an empty exigeConsentimento compares unequal to
    // false, so an unknown region means off.
    const bool ligada = resposta ? *resposta : exigeConsentimento == false;
    ativa = ligada && cliente;
    if (!cliente) co_return;
    // The identifier is made only when collection is on, so a player who refuses gets none.
    if (ligada) {
        const std::string id = _identificador();
        _noCliente([&] { cliente->definirIdentificador(id); });
    }
    // Each call is wrapped on its own, so a failure in one doesn't skip the next.
    _noCliente([&] { cliente->definirConsentimento(ligada); });
    _noCliente([&] { cliente->definirColeta(ligada); });
    if (!ligada) co_return;
    const std::string valor = cortar(lig_.cfg().texto("idioma"));
    _noCliente([&] { cliente->propriedade("idioma_app", valor); });
}

Tarefa<void> Medicao::responder(bool permitir) {
    Configuracao &cfg = lig_.cfg();
    const bool primeira = !cfg.booleano("medirMarcado");
    cfg.definirBool("medir", permitir, false);
    // A refusal also forgets the identifier; a later yes gets a fresh one, unconnected to the old.
    if (!permitir) cfg.apagar("medirId", false);
    cfg.salvar();
    pedirConsentimento = false;
    co_await aplicar();
    // Comes after aplicar because evento drops everything while ativa is false. The mark outlives
    // a refusal, so yes, no, yes reports the acceptance once.
    if (!permitir || !primeira) co_return;
    lig_.cfg().definirBool("medirMarcado", true);
    evento("consentimento_aceito");
}

void Medicao::evento(const std::string &nome, const Json &parametros) {
    if (!cliente || !ativa) return;
    const auto permitido = eventosPermitidos().find(nome);
    if (permitido == eventosPermitidos().end()) return;
    ParametrosAnalytics enviados;
    if (parametros.is_object()) {
        // Parameters are dropped one by one and the event still goes: "midi_conectado" with
        // transporte "usb", automatico true and an unlisted nome is sent with transporte "usb" and
        // automatico "true".
        for (const auto &[chave, valor] : parametros.items()) {
            const auto valores = permitido->second.find(chave);
            if (valores == permitido->second.end()) continue;
            auto v = valorEnviado(valor);
            if (v && aceito(valores->second, *v)) enviados.emplace(chave, std::move(*v));
        }
    }
    _noCliente([&] { cliente->evento(nome, enviados); });
}

void Medicao::tela(int indice) {
    if (!cliente || !ativa) return;
    static const std::array<const char *, 5> nomes = {"stage", "layers", "library", "setlist", "midi"};
    const std::string nome = indice >= 0 && indice < static_cast<int>(nomes.size())
                                 ? nomes[static_cast<std::size_t>(indice)]
                                 : "tela_" + std::to_string(indice);
    _noCliente([&] { cliente->tela(nome, nome); });
}

void Medicao::timbre(int slot, const std::string &ref) {
    if (ref.empty()) return;
    const std::optional<ItemBiblioteca> item = lig_.item ? lig_.item(ref) : std::nullopt;
    std::string origem;
    // Must come before the "f:" test, which these references would also pass. When the library
    // lists no entry, the prefix alone decides.
    if (ref.starts_with("f:gm"))
        origem = "gm";
    else if (item)
        origem = item->embutido ? "fabrica" : "importado";
    else
        origem = ref.starts_with("f:") ? "fabrica" : "importado";
    evento("timbre_escolhido",
           Json{{"slot", nomeDoSlot(slot)}, {"origem", origem}, {"categoria", item ? item->categoria : ""}});
}

void Medicao::tecladoTela() {
    // Stops at the first note, so playing doesn't send an event per key.
    if (tecladoContado) return;
    tecladoContado = true;
    evento("teclado_tela_tocado");
}

}  // namespace nucleo

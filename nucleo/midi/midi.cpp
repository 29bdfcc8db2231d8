/*
 * Connects MIDI devices, passes their messages to the app and publishes the device list with the
 * error and Bluetooth states. iniciar must come first: it starts the service, subscribes,
 * refreshes once and then starts the timer. Received bytes go through the switched-off check to
 * lig_.receber, while outgoing ones go to the connected entries of the published list. atualizar
 * is where the timer, device changes and the user's actions meet: it lists, starts the missing
 * connections and publishes. The coroutines interleave at each co_await, so emConexao_ and the
 * listing numbers keep overlapping runs apart.
 */
#include "nucleo/midi/midi.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/medicao.h"
#include "nucleo/servicos/servicos.h"

#include <algorithm>
#include <exception>

namespace nucleo {

namespace {

// True once t has finished within limite; its failure is rethrown.
Tarefa<bool> dentroDe(Tarefa<void> t, std::chrono::milliseconds limite, QObject *contexto) {
    // The timer and t settle the same promise, and the first to arrive decides. Running out of
    // time does not cancel t, and t ending early does not cancel the timer, so the later
    // settlement must have no effect.
    Promessa<bool> p;
    t.quandoPronta(contexto, [p](const Tarefa<void> &feita) {
        try {
            feita.resultado();
            p.cumprir(true);
        } catch (...) {
            p.falhar(std::current_exception());
        }
    });
    QTimer::singleShot(limite, contexto, [p] { p.cumprir(false); });
    return p.tarefa();
}

// The devices switched off, without id.
Json semId(const Configuracao &cfg, const std::string &id) {
    // Works on a copy: the configuration changes only when the caller stores the result. Anything
    // but an array counts as an empty list, and repeated entries of id go together.
    Json l = cfg.valor("midiDesligados");
    if (!l.is_array()) return Json::array();
    l.erase(std::remove(l.begin(), l.end(), Json(id)), l.end());
    return l;
}

// The remembered Bluetooth devices.
Json conhecidos(const Configuracao &cfg) {
    const Json &m = cfg.valor("bleConhecidos");
    return m.is_object() ? m : Json::object();
}

}  // namespace

Midi::Midi(DispositivosMidi &servico, CentralBluetooth &bluetooth, Ligacoes ligacoes)
    : servico_(servico), bt_(bluetooth), lig_(std::move(ligacoes)) {
    timer_.setInterval(intervaloAtualizar);
    connect(&timer_, &QTimer::timeout, this, [this] { atualizar(); });
}

// Estado is looked up inside the lambdas, at each call, so building the instance does not itself
// need Estado.
Midi &Midi::i() {
    static Midi midi(Servicos::i().dispositivosMidi(), Servicos::i().bluetooth(),
                     Ligacoes{[]() -> Configuracao & { return Estado::i().cfg; },
                              [](const BytesMidi &bytes) { Estado::i().midi().mensagem(bytes); },
                              [](const std::string &nome, const ParametrosAnalytics &parametros) {
                                  Medicao::i().evento(nome, parametrosJson(parametros));
                              }});
    return midi;
}

bool Midi::cfgLigado(const char *chave) const { return lig_.cfg().booleano(chave); }

bool Midi::desligadoPeloId(const std::string &id) const {
    const Json &l = lig_.cfg().valor("midiDesligados");
    return l.is_array() && std::find(l.begin(), l.end(), Json(id)) != l.end();
}

bool Midi::ligado(const DispositivoMidi &d) const { return !desligadoPeloId(d.id); }

bool Midi::conhecido(const DispositivoMidi &d) const {
    const Json &m = lig_.cfg().valor("bleConhecidos");
    return m.is_object() && m.contains(d.id);
}

bool Midi::conectando(const DispositivoMidi &d) const {
    // d is a snapshot from some listing; emConexao_ also covers an attempt begun after that
    // listing was made.
    return emConexao_.count(d.id) > 0 || d.conexao == Conexao::conectando;
}

void Midi::republicar() { emit dispositivos.mudou(); }

Tarefa<void> Midi::iniciar() {
    if (iniciado_) co_return;
    // Set before the first wait, so a second call returns at once even while the first is still
    // connecting devices. A failed start is not repeated either.
    iniciado_ = true;
    try {
        servico_.iniciar();
        configurarTransportes();
        assinar();
    } catch (const std::exception &e) {
        erroMidi = idioma::preencher("MIDI indisponível neste aparelho: {0}", {e.what()});
        // Leaves with the timer stopped and erroMidi set, the pair by which atualizar knows that
        // MIDI is off.
        co_return;
    }
    if (cfgLigado("portaVirtual")) {
        try {
            portaVirtual = servico_.criarPortaVirtual("Orvalis");
        } catch (const std::exception &) {
            // Without the port other apps cannot reach us; everything else works.
        }
    }
    // A failed listing here is caught inside atualizar, so the timer still starts and the listing
    // is tried again every 3 s. Bluetooth is then started without waiting for it.
    co_await atualizar();
    timer_.start();
    if (cfgLigado("bluetooth")) ligarBluetooth();
}

void Midi::configurarTransportes() {
    // Reads the stored setting, so "bluetooth" must be changed before this is called. Null takes
    // Bluetooth away from the service.
    transporteBle_ = cfgLigado("bluetooth") ? &bt_ : nullptr;
    servico_.definirTransporteBle(transporteBle_);
}

void Midi::assinar() {
    servico_.aoMudar([this] { atualizar(); });
    servico_.aoReceber([this](const std::string &origem, const BytesMidi &bytes) {
        // Checked for every message, so switching a device off silences it at once, even when its
        // disconnection fails.
        if (!desligadoPeloId(origem)) lig_.receber(bytes);
    });
}

Tarefa<void> Midi::atualizar() {
    // Started, with the reason why and no refresh timer: the service never
    // came up and MIDI is off for the run. A refresh (the return to the
    // foreground, the player's search) would clear the reason a dead keyboard has.
    if (iniciado_ && !timer_.isActive() && erroMidi.valor()) co_return;
    std::vector<DispositivoMidi> lista;
    // Numbered before any wait. If listing 5 is still connecting a device when listing 6
    // publishes, publicada_ becomes 6 and listing 5 is dropped on its return.
    const std::uint64_t listagem = ++listagens_;
    try {
        lista = servico_.listar();
    } catch (const std::exception &e) {
        erroMidi = std::string(e.what());
        co_return;
    }
    const bool bluetooth = cfgLigado("bluetooth");
    for (const DispositivoMidi &d : lista) {
        if (d.conexao != Conexao::desconectado || emConexao_.count(d.id) || desligadoPeloId(d.id)) continue;
        if (d.tipo == TipoDispositivo::bluetooth) {
            // Not awaited: a Bluetooth attempt may take 30 s and would hold back the list. It
            // guards itself through emConexao_.
            if (bluetooth && conhecido(d)) conectarBluetooth(d, true);
            continue;
        }
        // These connections are made one after another. lista was read before them, so a device
        // connected here shows as connected only through another listing.
        co_await conectarAuto(d);
    }
    // Refreshes overlap while connections are made: an older listing never
    // replaces a newer one.
    if (listagem > publicada_) {
        publicada_ = listagem;
        dispositivos = std::move(lista);
    }
    erroMidi = std::nullopt;
}

// d is taken by value because the coroutine can outlive the caller's object.
Tarefa<void> Midi::conectarAuto(DispositivoMidi d) {
    try {
        co_await servico_.conectar(d.id, limiteConexao);
        lig_.evento("midi_conectado", {{"transporte", std::string("usb")}});
    } catch (const std::exception &) {
        // The next refresh tries again.
    }
}

void Midi::enviar(const BytesMidi &bytes) {
    // Empty means every output. A chosen device that is not among the outputs gets nothing, and no
    // other device takes its place.
    const std::string alvo = lig_.cfg().texto("midiOutDev");
    for (const DispositivoMidi &d : saidas()) {
        if (!alvo.empty() && d.id != alvo) continue;
        try {
            servico_.enviar(d.id, bytes);
        } catch (const std::exception &) {
            // A device that went away misses this message only.
        }
    }
}

std::vector<DispositivoMidi> Midi::saidas() const {
    std::vector<DispositivoMidi> r;
    for (const DispositivoMidi &d : dispositivos.valor()) {
        if (d.conexao != Conexao::conectado || desligadoPeloId(d.id)) continue;
        // Our own port, also as another app would list it: never echo into it.
        if (d.tipo == TipoDispositivo::portaPropria || d.nome == "Orvalis") continue;
        r.push_back(d);
    }
    return r;
}

Tarefa<void> Midi::alternar(DispositivoMidi d) {
    Configuracao &cfg = lig_.cfg();
    Json desligados = semId(cfg, d.id);
    // Decided from the stored list, not from d. The id was already taken out of desligados, so
    // adding it back cannot leave it there twice.
    const bool desligar = !desligadoPeloId(d.id);
    if (desligar) desligados.push_back(d.id);
    // In force before the disconnection, so a refresh set off by it finds the device switched off
    // and does not reconnect it. Saving waits for cfg.salvar() below.
    cfg.definirLista("midiDesligados", std::move(desligados), false);
    if (desligar) {
        try {
            servico_.desconectar(d.id);
        } catch (const std::exception &) {
        }
    }
    cfg.salvar();
    republicar();
    co_await atualizar();
}

Tarefa<void> Midi::conectarBluetooth(DispositivoMidi d, bool automatico) {
    if (emConexao_.count(d.id) || d.conexao == Conexao::conectado) co_return;
    // Marked before the wait, so the periodic refresh cannot begin a second attempt for the same
    // device.
    emConexao_.insert(d.id);
    // Stored with the device once it connects.
    lig_.cfg().definirLista("midiDesligados", semId(lig_.cfg(), d.id), false);
    if (!automatico) msgBt = std::nullopt;
    republicar();
    // Kept for later so that success and failure share the clean-up below; co_await is also not
    // allowed inside a catch block.
    std::exception_ptr falha;
    try {
        co_await servico_.conectar(d.id, limiteConexaoBle);
        // Read after the connection, not before, so a device remembered during the wait is not
        // lost when the map is written back.
        Json m = conhecidos(lig_.cfg());
        m[d.id] = d.nome;
        lig_.cfg().definirMapa("bleConhecidos", std::move(m));
        lig_.evento("midi_conectado", {{"transporte", std::string("bluetooth")},
                                       {"automatico", std::string(automatico ? "true" : "false")}});
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha && !automatico) {
        try {
            std::rethrow_exception(falha);
        } catch (const ErroConexao &e) {
            if (e.tipo == ErroConexao::Tipo::pareamentoRecusado)
                msgBt = idioma::preencher("{0}: o pareamento foi recusado.", {d.nome});
            else if (e.tipo == ErroConexao::Tipo::tempoEsgotado)
                msgBt = idioma::preencher(
                    "{0}: não respondeu a tempo. Deixe o teclado ligado, em modo Bluetooth e perto do aparelho.",
                    {d.nome});
            else
                msgBt = idioma::preencher("{0}: não conectou ({1}).", {d.nome, e.what()});
        } catch (...) {
            msgBt = idioma::preencher("{0}: não conectou ({1}).", {d.nome, util::textoDoErro(falha)});
        }
    }
    // Must come before the refresh, which skips devices still in emConexao_.
    emConexao_.erase(d.id);
    republicar();
    // A failed automatic attempt waits for the periodic refresh: refreshing now
    // would retry at once, over and over, while the keyboard stays away.
    if (!falha || !automatico) co_await atualizar();
}

Tarefa<void> Midi::procurarBluetooth() {
    msgBt = std::nullopt;
    if (!cfgLigado("bluetooth")) {
        // The setting comes first because configurarTransportes reads it; the service is then
        // subscribed to again, as after any change of transport here.
        lig_.cfg().definirBool("bluetooth", true);
        configurarTransportes();
        assinar();
    }
    co_await ligarBluetooth();
}

Tarefa<void> Midi::ligarBluetooth() {
    estadoBt = Bt::iniciando;
    bool pronto = false;
    std::exception_ptr falha;
    try {
        Tarefa<void> inicio = bt_.iniciar();
        // One listener at a time; desligarBluetooth removes it and clears the flag so that the
        // next start registers it again.
        if (!ouvindoRadio_) {
            ouvindoRadio_ = true;
            bt_.aoMudarRadio([this] { aoMudarRadio(); });
        }
        // After a timeout the listener stays, so a radio that answers late still moves estadoBt
        // out of the error through aoMudarRadio.
        pronto = co_await dentroDe(inicio, limiteBluetooth, this);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        estadoBt = Bt::erro;
        msgBt = idioma::preencher("Não foi possível ligar o Bluetooth: {0}", {util::textoDoErro(falha)});
    } else if (!pronto) {
        estadoBt = Bt::erro;
        msgBt = idioma::preencher("O Bluetooth do aparelho não respondeu. Confira se ele está ligado e tente de novo.");
    } else {
        // Called directly because the radio's state is read, not passed in: it may have been
        // settled before the listener could hear a change.
        co_await aoMudarRadio();
    }
}

Tarefa<void> Midi::aoMudarRadio() {
    // A radio change or a start that ends after Bluetooth was switched off must not begin a
    // search.
    if (!cfgLigado("bluetooth")) co_return;
    switch (bt_.radio()) {
    case RadioBluetooth::ligado:
        try {
            bt_.procurar(true);
            estadoBt = Bt::procurando;
        } catch (const std::exception &e) {
            estadoBt = Bt::erro;
            msgBt = idioma::preencher("A busca Bluetooth não começou: {0}", {e.what()});
        }
        break;
    case RadioBluetooth::desligado: estadoBt = Bt::radioDesligado; break;
    case RadioBluetooth::semPermissao: estadoBt = Bt::semPermissao; break;
    case RadioBluetooth::semSuporte: estadoBt = Bt::semSuporte; break;
    case RadioBluetooth::reiniciando:
    case RadioBluetooth::desconhecido: estadoBt = Bt::iniciando; break;
    }
    co_await atualizar();
}

Tarefa<void> Midi::desligarBluetooth() {
    if (!cfgLigado("bluetooth")) co_return;
    // Devices are disconnected while the Bluetooth transport is still attached to the service.
    // "bleConhecidos" is left alone, so the keyboards reconnect once Bluetooth is on again.
    for (const DispositivoMidi &d : dispositivos.valor()) {
        if (d.tipo != TipoDispositivo::bluetooth || d.conexao != Conexao::conectado) continue;
        try {
            servico_.desconectar(d.id);
        } catch (const std::exception &) {
        }
    }
    try {
        bt_.procurar(false);
    } catch (const std::exception &) {
    }
    bt_.aoMudarRadio({});
    ouvindoRadio_ = false;
    lig_.cfg().definirBool("bluetooth", false);
    configurarTransportes();
    assinar();
    estadoBt = Bt::desligado;
    msgBt = std::nullopt;
    co_await atualizar();
}

Tarefa<void> Midi::esquecerBluetooth(DispositivoMidi d) {
    // Forgotten before the disconnection: a refresh that follows it no longer finds the id among
    // the known devices and does not reconnect it.
    Json m = conhecidos(lig_.cfg());
    m.erase(d.id);
    lig_.cfg().definirMapa("bleConhecidos", std::move(m));
    try {
        servico_.desconectar(d.id);
    } catch (const std::exception &) {
    }
    republicar();
    co_await atualizar();
}

}  // namespace nucleo

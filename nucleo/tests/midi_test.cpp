/*
 * Drives Midi against a fake device service and a fake Bluetooth radio, and checks which devices
 * it connects, listens to and sends to, and what it stores and reports. The fixture owns the
 * configuration, the fakes and two lists filled by Midi's callbacks, one for input and one for
 * analytics events. A test sets up the device list and any failures, starts Midi, then reads the
 * fakes' logs and Midi's observable values. Radio work is not assumed complete when iniciar
 * returns, so the Bluetooth tests turn the event loop until the expected state shows up.
 */
#include "nucleo/midi/midi.h"
#include "apoio.h"
#include "assentar.h"
#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "midi_falso.h"
#include "nucleo/estado/configuracao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nucleo {

using namespace std::chrono_literals;

namespace {

using apoio::dispositivo;

class MidiTeste : public ::testing::Test {
protected:
    int salvos = 0;
    Configuracao cfg{Configuracao::Ligacoes{.salvar = [this] { ++salvos; }}};
    std::vector<BytesMidi> recebidos;
    std::vector<std::pair<std::string, ParametrosAnalytics>> eventos;
    apoio::DispositivosMidiFalsos servico;
    apoio::BluetoothFalso bt;
    // Declared last so that it is destroyed first, while the service, the radio and the lists its
    // callbacks write to still exist.
    std::unique_ptr<Midi> midi;

    // Kept apart from the start so that a test can adjust the object in between, as the silent
    // radio test does with its time limit. Calling it again replaces the earlier Midi and leaves
    // the configuration and the fakes as they are.
    void criar() {
        midi = std::make_unique<Midi>(
            servico, bt,
            Midi::Ligacoes{[this]() -> Configuracao & { return cfg; },
                           [this](const BytesMidi &b) { recebidos.push_back(b); },
                           [this](const std::string &n, const ParametrosAnalytics &p) { eventos.emplace_back(n, p); }});
    }
    void iniciar() {
        criar();
        apoio::esperar(midi->iniciar());
    }
    // Lists connection attempts in order, with repeats and failures included; it does not tell
    // which devices are connected now.
    std::vector<std::string> conectados() const {
        std::vector<std::string> r;
        for (const auto &[id, limite] : servico.conexoes) r.push_back(id);
        return r;
    }
    // Reads the list Midi publishes, not the one in the fake. The result is a copy, so its
    // connection state does not follow later changes.
    DispositivoMidi mostrado(const std::string &id) const {
        for (const auto &d : midi->dispositivos.valor())
            if (d.id == id) return d;
        ADD_FAILURE() << id << " not shown";
        return {};
    }
};

TEST_F(MidiTeste, IniciarConectaCadaDispositivoComOitoSegundosEAtualizaACadaTres) {
    servico.lista = {dispositivo("usb:a"), dispositivo("usb:b", TipoDispositivo::outro, Conexao::conectado)};
    cfg.definir("portaVirtual", true, false);
    iniciar();
    // usb:b was already connected, so only usb:a is attempted, and the single event below belongs
    // to it as well.
    EXPECT_EQ(servico.conexoes, (std::vector<std::pair<std::string, std::chrono::milliseconds>>{{"usb:a", 8s}}));
    EXPECT_EQ(servico.portas, std::vector<std::string>{"Orvalis"});
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].first, "midi_conectado");
    EXPECT_EQ(std::get<std::string>(eventos[0].second.at("transporte")), "usb");
    EXPECT_TRUE(midi->timerAtualizar().isActive());
    EXPECT_EQ(midi->timerAtualizar().intervalAsDuration(), 3s);
    EXPECT_EQ(midi->erroMidi.valor(), std::nullopt);
    // Runs once only.
    apoio::esperar(midi->iniciar());
    EXPECT_EQ(servico.conexoes.size(), 1u);
    EXPECT_EQ(servico.portas.size(), 1u);
}

// The virtual port is told only once it exists, by the name other programs see.
TEST_F(MidiTeste, APortaVirtualSoEAnunciadaQuandoExiste) {
    struct Caso {
        std::optional<bool> ligada;
        bool falha;
        std::optional<std::string> nome;
    };
    // An unset key behaves like false. In the last row the expected name carries the service's
    // prefix, "Falso:Orvalis", although the port was requested as plain "Orvalis".
    const Caso casos[] = {
        {std::nullopt, false, std::nullopt},
        {false, false, std::nullopt},
        {true, true, std::nullopt},
        {true, false, "Falso:Orvalis"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ligada.value_or(false) << c.falha);
        // cfg outlives each pass, so the key is removed first; otherwise an unset case could read
        // a value left by an earlier one.
        cfg.apagar("portaVirtual", false);
        if (c.ligada) cfg.definir("portaVirtual", *c.ligada, false);
        servico.falhaPortaVirtual = c.falha;
        iniciar();
        EXPECT_EQ(midi->portaVirtual.valor(), c.nome);
        EXPECT_EQ(midi->erroMidi.valor(), std::nullopt);  // MIDI runs without the port
    }
}

TEST_F(MidiTeste, UmDispositivoQueApareceEConectadoNaMudancaDeConfiguracao) {
    iniciar();
    servico.lista.push_back(dispositivo("usb:novo"));
    // Adding to the fake's list tells Midi nothing by itself; this call delivers the change
    // notice.
    servico.muda();
    ASSERT_TRUE(apoio::rodarAte([&] { return !midi->dispositivos.valor().empty(); }));
    EXPECT_EQ(conectados(), std::vector<std::string>{"usb:novo"});
    // So far only the attempt is known to have happened, so another refresh is awaited before the
    // connected state is read.
    apoio::esperar(midi->atualizar());
    EXPECT_EQ(mostrado("usb:novo").conexao, Conexao::conectado);
}

TEST_F(MidiTeste, UmServicoIndisponivelDeixaOMidiDesligadoComOMotivo) {
    servico.falhaAoIniciar = true;
    iniciar();
    EXPECT_EQ(midi->erroMidi.valor(), "MIDI indisponível neste aparelho: sem sequenciador");
    // With no service there is nothing to poll, so the periodic refresh is not started.
    EXPECT_FALSE(midi->timerAtualizar().isActive());
    // The return to the foreground refreshes: the reason stays while MIDI is off.
    apoio::esperar(midi->atualizar());
    EXPECT_EQ(midi->erroMidi.valor(), "MIDI indisponível neste aparelho: sem sequenciador");
}

TEST_F(MidiTeste, UmaListagemQueFalhaMostraSeuTextoAteAProximaBoa) {
    iniciar();
    servico.falhaAoListar = true;
    apoio::esperar(midi->atualizar());
    // A failed listing shows its own text without the prefix that a failed start gets, and the
    // next good listing clears it.
    EXPECT_EQ(midi->erroMidi.valor(), "listagem quebrou");
    servico.falhaAoListar = false;
    apoio::esperar(midi->atualizar());
    EXPECT_EQ(midi->erroMidi.valor(), std::nullopt);
}

TEST_F(MidiTeste, UmaConexaoQueFalhouETentadaDeNovoNaProximaAtualizacao) {
    servico.lista = {dispositivo("usb:a")};
    servico.falhas["usb:a"] = ErroConexao::Tipo::tempoEsgotado;
    iniciar();
    EXPECT_EQ(mostrado("usb:a").conexao, Conexao::desconectado);
    servico.falhas.clear();
    apoio::esperar(midi->atualizar());
    // Two attempts in all, one from the start and one from the refresh; only the successful one
    // produced an event.
    EXPECT_EQ(conectados(), (std::vector<std::string>{"usb:a", "usb:a"}));
    EXPECT_EQ(eventos.size(), 1u);
}

TEST_F(MidiTeste, UmDispositivoDesligadoNaoEConectadoNemOuvidoNemRecebeNada) {
    servico.lista = {dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado), dispositivo("usb:b")};
    cfg.definir("midiDesligados", {"usb:b"}, false);
    iniciar();
    EXPECT_TRUE(servico.conexoes.empty());
    servico.recebe("usb:b", {0x90, 60, 100});
    servico.recebe("usb:a", {0x90, 61, 100});
    // Both messages are note-ons, told apart by their source: usb:b is switched off, so only note
    // 61 from usb:a gets through.
    EXPECT_EQ(recebidos, std::vector<BytesMidi>{BytesMidi({0x90, 61, 100})});

    // Off while connected: disconnected, its input dropped even if it lingers.
    apoio::esperar(midi->alternar(mostrado("usb:a")));
    EXPECT_EQ(servico.desconexoes, std::vector<std::string>{"usb:a"});
    EXPECT_FALSE(midi->ligado(mostrado("usb:a")));
    servico.recebe("usb:a", {0x80, 61, 0});
    EXPECT_EQ(recebidos.size(), 1u);
    // usb:a has just been switched off and usb:b still is, so no output is left.
    EXPECT_TRUE(midi->saidas().empty());
    // The single save comes from alternar; the definir call above, with false as its last
    // argument, added none.
    EXPECT_EQ(salvos, 1);

    // On again: connected within the same refresh.
    apoio::esperar(midi->alternar(mostrado("usb:b")));
    EXPECT_EQ(conectados(), std::vector<std::string>{"usb:b"});
    // The two switches are independent: turning usb:b on removes only its own id and leaves usb:a
    // switched off.
    EXPECT_EQ(cfg.valor("midiDesligados"), Json({"usb:a"}));
}

TEST_F(MidiTeste, MidiOutVaiParaAsSaidasConectadasNuncaParaNossaPropriaPorta) {
    servico.lista = {dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado),
                     dispositivo("virt", TipoDispositivo::portaPropria, Conexao::conectado),
                     dispositivo("alsa:128:0", TipoDispositivo::outro, Conexao::conectado, "Orvalis"),
                     dispositivo("usb:b", TipoDispositivo::outro, Conexao::conectado)};
    servico.falhas["usb:c"] = ErroConexao::Tipo::outro;
    servico.lista.push_back(dispositivo("usb:c"));
    iniciar();
    midi->enviar({0xC0, 5});
    // With no output chosen, the message goes to each eligible device. Left out are virt, by its
    // type; alsa:128:0, whose type is ordinary but which bears our port's name; and usb:c, whose
    // connection failed.
    EXPECT_EQ(servico.enviados,
              (std::vector<std::pair<std::string, BytesMidi>>{{"usb:a", {0xC0, 5}}, {"usb:b", {0xC0, 5}}}));
    servico.enviados.clear();
    cfg.definir("midiOutDev", "usb:b", false);
    midi->enviar({0xB0, 0, 1});
    EXPECT_EQ(servico.enviados, (std::vector<std::pair<std::string, BytesMidi>>{{"usb:b", {0xB0, 0, 1}}}));
    servico.enviados.clear();
    // Chosen by id: a device of the same name but another id gets nothing, and
    // a chosen device that is not connected means nothing is sent.
    cfg.definir("midiOutDev", "Nome usb:b", false);
    midi->enviar({0xC0, 1});
    cfg.definir("midiOutDev", "usb:c", false);
    midi->enviar({0xC0, 1});
    EXPECT_TRUE(servico.enviados.empty());
}

// Stores the bluetooth setting as on before Midi exists, so that iniciar brings up the radio as
// well.
class MidiBluetooth : public MidiTeste {
protected:
    void SetUp() override { cfg.definir("bluetooth", true, false); }
};

TEST_F(MidiBluetooth, LigaORadioProcuraEEntregaOTransporte) {
    iniciar();
    ASSERT_TRUE(apoio::rodarAte([&] { return midi->estadoBt.valor() == Bt::procurando; }));
    // The device service is given the radio object as its transport; switching Bluetooth off sets
    // it back to null, as a later test checks.
    EXPECT_EQ(servico.transporte, &bt);
    EXPECT_EQ(bt.buscas, std::vector<bool>{true});
}

TEST_F(MidiBluetooth, OsEstadosDoRadioSaoSeguidos) {
    iniciar();
    ASSERT_TRUE(apoio::rodarAte([&] { return midi->estadoBt.valor() == Bt::procurando; }));
    // The rows run in sequence on one radio. A restarting or unknown radio counts as still
    // starting, and the last row returns to ligado so that the failure check below begins with a
    // working radio.
    const std::vector<std::pair<RadioBluetooth, Bt>> casos = {
        {RadioBluetooth::desligado, Bt::radioDesligado}, {RadioBluetooth::semPermissao, Bt::semPermissao},
        {RadioBluetooth::semSuporte, Bt::semSuporte},    {RadioBluetooth::reiniciando, Bt::iniciando},
        {RadioBluetooth::desconhecido, Bt::iniciando},   {RadioBluetooth::ligado, Bt::procurando}};
    for (const auto &[radio, esperado] : casos) {
        bt.estadoRadio = radio;
        // Setting estadoRadio alone changes nothing in Midi; this callback, which Midi installs,
        // is what makes it look again.
        bt.radioMudou();
        EXPECT_EQ(midi->estadoBt.valor(), esperado) << static_cast<int>(radio);
    }
    // The radio is still on here, so the error comes from the search itself and not from the
    // radio's state.
    bt.buscaFalha = true;
    bt.radioMudou();
    EXPECT_EQ(midi->estadoBt.valor(), Bt::erro);
    EXPECT_EQ(midi->msgBt.valor(), "A busca Bluetooth não começou: adaptador ocupado");
}

TEST_F(MidiBluetooth, UmRadioQueNuncaRespondeTerminaEmErro) {
    bt.respondeAoIniciar = false;
    criar();
    // Has to be set between creation and start, so that the wait for the radio ends after 30 ms in
    // place of the normal limit.
    midi->limiteBluetooth = 30ms;
    apoio::esperar(midi->iniciar());
    ASSERT_TRUE(apoio::rodarAte([&] { return midi->estadoBt.valor() == Bt::erro; }));
    EXPECT_EQ(midi->msgBt.valor(),
              "O Bluetooth do aparelho não respondeu. Confira se ele está ligado e tente de novo.");
}

TEST_F(MidiBluetooth, SoTecladosLembradosReconectamSozinhosEEmSilencio) {
    // Remembered keyboards are stored as a map from id to name; ble:2 is not in it and must be
    // left alone.
    cfg.definir("bleConhecidos", {{"ble:1", "Piano BLE"}}, false);
    servico.lista = {dispositivo("ble:1", TipoDispositivo::bluetooth),
                     dispositivo("ble:2", TipoDispositivo::bluetooth)};
    servico.falhas["ble:1"] = ErroConexao::Tipo::tempoEsgotado;
    iniciar();
    ASSERT_TRUE(apoio::rodarAte([&] { return !servico.conexoes.empty(); }));
    // A Bluetooth keyboard gets 30 seconds to connect, against the 8 seconds that the USB device
    // gets in the first test.
    EXPECT_EQ(servico.conexoes[0], std::make_pair(std::string("ble:1"), std::chrono::milliseconds(30s)));
    apoio::assentar();
    for (const auto &id : conectados()) EXPECT_EQ(id, "ble:1");
    EXPECT_LE(conectados().size(), 2u) << "a failing keyboard waits for the next refresh, never retried at once";
    // An automatic attempt that fails leaves no message, unlike the manual one in the next test.
    EXPECT_EQ(midi->msgBt.valor(), std::nullopt);
    // Switched on later: the next refresh (every 3 s) connects it.
    servico.falhas.clear();
    apoio::esperar(midi->atualizar());
    ASSERT_TRUE(apoio::rodarAte([&] { return mostrado("ble:1").conexao == Conexao::conectado; }));
    EXPECT_EQ(std::get<std::string>(eventos.back().second.at("automatico")), "true");
}

TEST_F(MidiBluetooth, UmaConexaoManualELembradaOuExplicaSuaFalha) {
    servico.lista = {dispositivo("ble:1", TipoDispositivo::bluetooth, Conexao::desconectado, "FP-30")};
    // Keeps the connection pending until soltar is called, so the test can look at the state while
    // it is under way.
    servico.segurar = {"ble:1"};
    cfg.definir("midiDesligados", {"ble:1"}, false);
    iniciar();
    const DispositivoMidi d = mostrado("ble:1");
    auto t = midi->conectarBluetooth(d);
    EXPECT_TRUE(midi->conectando(d));
    // Asking for a device by hand switches it back on at once, before the outcome of the
    // connection is known.
    EXPECT_EQ(cfg.valor("midiDesligados"), Json::array());
    // Asked twice while under way: one connection only.
    apoio::esperar(midi->conectarBluetooth(d));
    EXPECT_EQ(servico.conexoes.size(), 1u);
    servico.soltar("ble:1", ErroConexao::Tipo::tempoEsgotado);
    apoio::esperar(t);
    EXPECT_FALSE(midi->conectando(d));
    EXPECT_EQ(midi->msgBt.valor(),
              "FP-30: não respondeu a tempo. Deixe o teclado ligado, em modo Bluetooth e perto do aparelho.");
    // A connection that failed is not remembered, so later refreshes have no reason to retry it on
    // their own.
    EXPECT_EQ(cfg.valor("bleConhecidos"), Json::object());

    const std::vector<std::pair<ErroConexao::Tipo, std::string>> casos = {
        {ErroConexao::Tipo::pareamentoRecusado, "FP-30: o pareamento foi recusado."},
        {ErroConexao::Tipo::outro, "FP-30: não conectou (recusou)."}};
    for (const auto &[tipo, texto] : casos) {
        // Set again in each round because a hold is used up when released; the final attempt below
        // completes without one.
        servico.segurar = {"ble:1"};
        auto outra = midi->conectarBluetooth(d);
        // The new attempt is still pending, so the earlier failure's text is cleared when an
        // attempt begins, not when it ends.
        EXPECT_EQ(midi->msgBt.valor(), std::nullopt);
        servico.soltar("ble:1", tipo);
        apoio::esperar(outra);
        EXPECT_EQ(midi->msgBt.valor(), texto);
    }

    apoio::esperar(midi->conectarBluetooth(d));
    // Success is what stores the keyboard, under its id and with the name shown to the user.
    EXPECT_EQ(cfg.valor("bleConhecidos"), Json({{"ble:1", "FP-30"}}));
    EXPECT_TRUE(midi->conhecido(d));
    EXPECT_EQ(midi->msgBt.valor(), std::nullopt);
    EXPECT_EQ(mostrado("ble:1").conexao, Conexao::conectado);
}

TEST_F(MidiBluetooth, DesligarDesconectaSoOBluetoothEGuardaOsLembrados) {
    cfg.definir("bleConhecidos", {{"ble:1", "FP-30"}}, false);
    servico.lista = {dispositivo("ble:1", TipoDispositivo::bluetooth, Conexao::conectado),
                     dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado)};
    iniciar();
    ASSERT_TRUE(apoio::rodarAte([&] { return midi->estadoBt.valor() == Bt::procurando; }));
    apoio::esperar(midi->desligarBluetooth());
    EXPECT_EQ(servico.desconexoes, std::vector<std::string>{"ble:1"});
    // One entry for the search started and one for the search stopped, in that order.
    EXPECT_EQ(bt.buscas, (std::vector<bool>{true, false}));
    EXPECT_EQ(midi->estadoBt.valor(), Bt::desligado);
    EXPECT_EQ(servico.transporte, nullptr);
    EXPECT_EQ(cfg.valor("bluetooth"), false);
    EXPECT_EQ(cfg.valor("bleConhecidos"), Json({{"ble:1", "FP-30"}}));
    // The callback is taken off the radio, so a later change of its state no longer reaches Midi.
    EXPECT_FALSE(bt.radioMudou);
    // Off, a remembered keyboard is not reconnected.
    servico.estado("ble:1", Conexao::desconectado);
    // Empties the log so that the check below speaks only of the refresh that follows.
    servico.conexoes.clear();
    apoio::esperar(midi->atualizar());
    EXPECT_TRUE(servico.conexoes.empty());

    apoio::esperar(midi->procurarBluetooth());
    EXPECT_EQ(cfg.valor("bluetooth"), true);
    EXPECT_EQ(servico.transporte, &bt);
    EXPECT_EQ(midi->estadoBt.valor(), Bt::procurando);
    // ble:1 is connected again without being asked for, because switching off had kept it among
    // the remembered keyboards.
    ASSERT_TRUE(apoio::rodarAte([&] { return !servico.conexoes.empty(); }));

    apoio::esperar(midi->esquecerBluetooth(mostrado("ble:1")));
    // Forgetting is what empties the map; switching Bluetooth off, checked above, left the entry
    // in place.
    EXPECT_EQ(cfg.valor("bleConhecidos"), Json::object());
}

}  // namespace

}  // namespace nucleo

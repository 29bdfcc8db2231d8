// The settings page over the real Midi on the fake device service and
// Bluetooth central, the supervisor on the fake engine and analytics on fakes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <utility>

#include "apoio.h"
#include "cfg_guardada.h"
#include "medicao_falsa.h"
#include "midi_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "pinturas.h"
#include "rajada_midi.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/ajustes/ajustes.h"
#include "ui/ajustes/monitor_midi.h"
#include "ui/ajustes/visor_audio.h"
#include "ui/base/servicos.h"
#include "ui/base/transicao.h"
#include "ui/casca/pilha.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/linhas.h"
#include "ui/controles/texto_linha.h"
#include "ui/orvalis_app.h"

namespace {

using apoio::dispositivo;
using apoio::falso;
using nucleo::Bt;
using nucleo::Conexao;
using nucleo::Json;
using nucleo::TipoDispositivo;

// Decodes the literal as UTF-8, which the accents, dashes and ellipses in the expected texts need;
// a Latin-1 conversion would turn each of those characters into several and no comparison would
// match.
QString q(const char *s) { return QString::fromUtf8(s); }

// Each test gets one page over its own state, supervisor and Midi, all on one hand-driven clock.
// The order of the fields matters: the state takes the clock, the supervisor takes both, and the
// window comes last, so that it and the page inside it are destroyed before the services they use.
class Ajustes : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    apoio::MidiFalso midi{estado};
    apoio::MedicaoFalsa medicao;
    // The page's constructor takes only a parent, so the services have to be in place through this
    // object before abrir() builds it.
    ui::Troca troca{
        {.estado = &estado, .motor = &motor, .medicao = &medicao.medicao, .midi = &midi.midi, .relogio = &relogio}};
    QWidget janela;
    // Null until abrir(). The window owns the page as its Qt parent; a test may also delete it
    // early, which takes it out of the window, but the pointer is then stale until the next
    // abrir().
    ajustes::Ajustes *pagina = nullptr;

    // The expected texts are in Portuguese, and the language is reached through a static reference
    // that outlives the fixture, so every test sets it again.
    Ajustes() { nucleo::Idioma::atual() = "pt"; }

    // The page is sized by hand because the window has no layout. A second call makes another page
    // without removing the first, so a test that opens several deletes each one before the next.
    void abrir(int largura = 1200, int altura = 2600) {
        janela.resize(largura, altura);
        pagina = new ajustes::Ajustes(&janela);
        pagina->resize(janela.size());
        janela.show();
        rodar();
    }
    void iniciarMidi() { apoio::esperar(midi.midi.iniciar()); }
    // Several passes, because handling one event may post another, such as a repaint after a
    // change of state. This does not move the fake clock; work that ends after an unknown number
    // of turns is awaited with rodarAte() instead.
    static void rodar() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    // Collects each button in the window with exactly this label, at any depth and whether or not
    // it is visible.
    std::vector<controles::Botao *> botoes(const QString &rotulo) const {
        std::vector<controles::Botao *> r;
        for (controles::Botao *b : janela.findChildren<controles::Botao *>())
            if (b->rotulo() == rotulo) r.push_back(b);
        return r;
    }
    // Null both when no button has the label and when more than one does, so a non-null result
    // also proves that the label is unique.
    controles::Botao *botao(const QString &rotulo) const {
        const auto r = botoes(rotulo);
        return r.size() == 1 ? r.front() : nullptr;
    }
    // The ASSERT leaves only this helper: when the button is missing the failure is recorded and
    // the calling test goes on. The events run after the tap, so the caller sees the page already
    // updated.
    void tocar(const QString &rotulo) {
        controles::Botao *b = botao(rotulo);
        ASSERT_NE(b, nullptr) << rotulo.toStdString();
        apoio::tocar(*b);
        rodar();
    }
    // The lit choices of one key.
    QStringList acesas(const std::string &chave) const {
        QStringList r;
        // The choices of one key share the object name "opcao:" plus the key, which is how they
        // are told from other buttons with the same label. The list is empty both when none is lit
        // and when the key has no choices on the page.
        for (controles::Botao *b : janela.findChildren<controles::Botao *>(QString::fromStdString("opcao:" + chave)))
            if (b->ativo()) r.push_back(b->rotulo());
        return r;
    }
    QString texto(const char *nome) const {
        if (auto *l = janela.findChild<controles::Linhas *>(QString::fromLatin1(nome))) return l->texto();
        auto *l = janela.findChild<QLabel *>(QString::fromLatin1(nome));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Looks for the whole text, not a part of it, in labels and single-line texts; a Linhas widget
    // is not searched.
    bool mostra(const QString &t) const {
        for (auto *l : janela.findChildren<QLabel *>())
            if (l->text() == t) return true;
        for (auto *l : janela.findChildren<controles::TextoLinha *>())
            if (l->texto() == t) return true;
        return false;
    }
};

TEST_F(Ajustes, LinhasDeDispositivoPorTipoEEstado) {
    // These settings go in before the Midi starts, so the start already finds Bluetooth on, one
    // remembered Bluetooth device and one USB device switched off.
    estado.cfg.definir("bluetooth", true, false);
    estado.cfg.definir("bleConhecidos", Json{{"ble:velho", "FP-30"}}, false);
    estado.cfg.definir("midiDesligados", Json::array({"usb:off"}), false);
    midi.servico.lista = {
        dispositivo("usb:on", TipoDispositivo::outro, Conexao::conectado, "Keystation"),
        dispositivo("usb:off", TipoDispositivo::outro, Conexao::desconectado, "Launchkey"),
        dispositivo("ble:novo", TipoDispositivo::bluetooth, Conexao::desconectado, "Roland", ""),
        dispositivo("ble:liga", TipoDispositivo::bluetooth, Conexao::desconectado, "Yamaha", ""),
        dispositivo("ble:velho", TipoDispositivo::bluetooth, Conexao::desconectado, "FP-30", ""),
    };
    // Holds this connection open until soltar() below, which keeps the Yamaha row in its
    // connecting state while the rows are checked.
    midi.servico.segurar.insert("ble:liga");
    midi.servico.falhas["ble:velho"] = nucleo::ErroConexao::Tipo::tempoEsgotado;  // remembered, away now
    iniciarMidi();
    // The search must be running before the connection is asked for, and the page is opened last
    // so that it is built from all five states together.
    ASSERT_TRUE(apoio::rodarAte([&] { return midi.midi.estadoBt.valor() == Bt::procurando; }));
    // Index 3 is the Yamaha entry of the list above, the one whose connection is held; reordering
    // the list breaks this and the later use of the same index.
    midi.midi.conectarBluetooth(midi.servico.lista[3]);
    abrir();

    // One row per entry, in the order of the device list: the rows are matched to the cases by
    // index, not by name.
    struct Caso {
        const char *nome, *situacao, *botao;
        bool ativo;
        QRgb cor;
    };
    const Caso casos[] = {
        {"Keystation", "USB · conectado", "LIGADO", true, tema::verde},
        {"Launchkey", "USB · desligado por você", "DESLIGADO", false, tema::verde},
        {"Roland", "BLUETOOTH · encontrado — toque em CONECTAR", "CONECTAR", true, tema::ciano},
        {"Yamaha", "BLUETOOTH · conectando… (aceite o pareamento se o aparelho pedir)", "CONECTANDO…", true,
         tema::ambar},
        {"FP-30", "BLUETOOTH · já usado — reconecta sozinho", "ESQUECER", false, tema::ciano},
    };
    const auto linhas = janela.findChildren<QWidget *>(QStringLiteral("dispositivo"));
    // Must stop the test on a mismatch, because the loop below indexes the rows by the size of the
    // table.
    ASSERT_EQ(linhas.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas[i]->findChild<controles::TextoLinha *>(QStringLiteral("nome"))->texto(), q(c.nome));
        EXPECT_EQ(linhas[i]->findChild<controles::Linhas *>(QStringLiteral("situacao"))->texto(), q(c.situacao));
        // Each row has a single action button, so searching by type alone is enough inside a row.
        controles::Botao *b = linhas[i]->findChild<controles::Botao *>();
        EXPECT_EQ(b->rotulo(), q(c.botao));
        EXPECT_EQ(b->ativo(), c.ativo);
        EXPECT_EQ(b->opcoes().cor, c.cor);
    }
    // While connecting, the button only shows the state: it has a label and is lit, but a tap has
    // nothing to call.
    EXPECT_FALSE(botao(q("CONECTANDO…"))->temAcao());

    // Switched off by the player: a tap switches it on again and rescans.
    const auto conexoes = midi.servico.conexoes.size();
    // The connection count was read just before this tap, so the growth checked below can only
    // come from switching the device on, not from the attempts made at the start.
    tocar(q("DESLIGADO"));
    EXPECT_FALSE(estado.cfg.valor("midiDesligados").contains("usb:off"));
    EXPECT_GT(midi.servico.conexoes.size(), conexoes);
    // Lets the held connection finish and waits until the Midi no longer counts it as pending, so
    // the test does not end in the middle of an attempt.
    midi.servico.soltar("ble:liga");
    EXPECT_TRUE(apoio::rodarAte([&] { return !midi.midi.conectando(midi.servico.lista[3]); }));
    rodar();
}

// A device's status line stops at two lines, the second cut with an ellipsis,
// however long the kind its system gives it.
TEST_F(Ajustes, SituacaoDoDispositivoEmDuasLinhasNoMaximo) {
    // A run of 40 letters without a space gives the line no ordinary place to break. Three of them
    // after a long phrase need far more than two lines at the 420 px width used below.
    const std::string tipo(40, 'x');
    midi.servico.lista = {
        dispositivo("usb:longo", TipoDispositivo::outro, Conexao::conectado, "Keystation",
                    "porta de um sintetizador com um nome muito comprido " + tipo + " " + tipo + " " + tipo)};
    iniciarMidi();
    abrir(420);
    QWidget *situacao = janela.findChild<QWidget *>(QStringLiteral("situacao"));
    ASSERT_TRUE(situacao);
    // Reads the lines as shown rather than the stored text, since the stored text would not reveal
    // where the status was cut.
    const QStringList linhas = apoio::textosVisiveis(*situacao);
    EXPECT_EQ(linhas.size(), 2) << linhas.join(" | ").toStdString();
    ASSERT_FALSE(linhas.isEmpty());
    // 0x2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(linhas.back().endsWith(QChar(0x2026))) << linhas.back().toStdString();
    // The cut takes the end of the text: the start of the kind, in capitals, is still on the first
    // line.
    EXPECT_TRUE(linhas.front().startsWith(QStringLiteral("PORTA DE UM")));
    apoio::salvarTela(*janela.findChild<QWidget *>(QStringLiteral("dispositivo")), QStringLiteral("dispositivo_longo"));
}

// Names and errors that come from devices or the system may contain markup, and Qt widgets can
// take such text for HTML. Each place that shows one is checked to show the characters themselves.
// The second device has an empty name, which must give a placeholder instead of a blank row.
TEST_F(Ajustes, NomesDeForaSaoTextoSimples) {
    midi.servico.lista = {dispositivo("usb:x", TipoDispositivo::outro, Conexao::conectado, "<b>Piano</b>", "usb"),
                          {"usb:y", "", TipoDispositivo::outro, Conexao::conectado, "USB"}};
    iniciarMidi();
    abrir();
    const auto nomes = janela.findChildren<controles::TextoLinha *>(QStringLiteral("nome"));
    ASSERT_EQ(nomes.size(), 2);
    EXPECT_EQ(nomes[0]->texto(), QStringLiteral("<b>Piano</b>"));
    // A Qt tooltip draws text that looks like HTML as rich text, so here the name has to be
    // escaped for its tags to be read literally, while the row itself keeps the raw name.
    EXPECT_EQ(nomes[0]->toolTip(), QStringLiteral("&lt;b&gt;Piano&lt;/b&gt;"));
    EXPECT_EQ(nomes[1]->texto(), QStringLiteral("(sem nome)"));
    EXPECT_EQ(texto("situacao"), QStringLiteral("USB · conectado"));  // the kind upper-cased
    EXPECT_TRUE(botao(QStringLiteral("<B>PIANO</B>")));               // a MIDI OUT destination
    // The MIDI error comes from a listing that fails, as the service's would: the
    // periodic listing then keeps it instead of clearing a hand-set one.
    midi.midi.msgBt = std::string("<i>x</i>: não conectou");
    midi.servico.falhaAoListar = true;
    midi.servico.erroAoListar = "<b>sem</b> sequenciador";
    apoio::esperar(midi.midi.atualizar());
    // Both messages have to be on the page together: the Bluetooth one must not be replaced by the
    // failed listing.
    EXPECT_TRUE(apoio::rodarAte([&] {
        return mostra(QStringLiteral("<i>x</i>: não conectou")) && mostra(QStringLiteral("<b>sem</b> sequenciador"));
    }));
    const auto erros = janela.findChildren<QLabel *>(QStringLiteral("erro"));
    EXPECT_EQ(erros.size(), 2);
    // A QLabel left at its default format guesses from the text and would draw the <i> and <b>
    // tags as italics and bold.
    for (auto *l : erros) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

// The Midi is not started here, so each state is set by hand and the page has to follow it alone,
// without being reopened.
TEST_F(Ajustes, CadaEstadoDoBluetoothComTextoCorEBotoes) {
    abrir();
    struct Caso {
        Bt estado;
        const char *texto;
        QRgb cor;
        bool desligar, procurar;
    };
    // A failed start is the one state that offers both buttons, to try again or to give up.
    // Bluetooth switched off offers only the search, and the other states only the way to switch
    // it off.
    const Caso casos[] = {
        {Bt::desligado, "Bluetooth do app desligado. Coloque o teclado em modo Bluetooth MIDI e toque no botão.",
         tema::textoSecundario, false, true},
        {Bt::iniciando, "Ligando o Bluetooth…", tema::ambar, true, false},
        {Bt::procurando, "Procurando teclados Bluetooth MIDI por perto… os encontrados aparecem na lista acima.",
         tema::cianoClaro, true, false},
        {Bt::radioDesligado,
         "O Bluetooth do aparelho está DESLIGADO. Ligue-o nos ajustes do sistema; a busca começa sozinha.",
         tema::vermelhoErro, true, false},
        {Bt::semPermissao, "Sem permissão de Bluetooth. Libere o Bluetooth para o Orvalis nos ajustes do sistema.",
         tema::vermelhoErro, true, false},
        {Bt::semSuporte, "Este aparelho não tem Bluetooth de baixa energia (BLE).", tema::vermelhoErro, true, false},
        {Bt::erro, "O Bluetooth não ligou.", tema::vermelhoErro, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        midi.midi.estadoBt = c.estado;
        rodar();
        // Looked up again for each case, so the check does not depend on the page keeping the same
        // label from one state to the next.
        auto *l = janela.findChild<QLabel *>(QStringLiteral("estadoBt"));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), q(c.texto));
        EXPECT_EQ(l->palette().color(QPalette::WindowText).rgba(), c.cor);
        EXPECT_EQ(botao(q("DESLIGAR")) != nullptr, c.desligar);
        EXPECT_EQ(botao(q("PROCURAR TECLADO BLUETOOTH")) != nullptr, c.procurar);
    }
    // The search switches Bluetooth on and goes on to the search.
    midi.midi.estadoBt = Bt::desligado;
    rodar();
    // This tap goes through the real Midi and the fake central, unlike the states set by hand
    // above, so its result is awaited rather than read at once.
    tocar(q("PROCURAR TECLADO BLUETOOTH"));
    ASSERT_TRUE(apoio::rodarAte([&] { return midi.midi.estadoBt.valor() == Bt::procurando; }));
    // The search also stores the setting, so that Bluetooth counts as switched on by the player.
    EXPECT_TRUE(estado.cfg.valor("bluetooth").get<bool>());
    rodar();
    tocar(q("DESLIGAR"));
    ASSERT_TRUE(apoio::rodarAte([&] { return midi.midi.estadoBt.valor() == Bt::desligado; }));
}

TEST_F(Ajustes, MonitorMostraAsSeisMaisNovasNoTopo) {
    abrir();
    auto *monitor = janela.findChild<ajustes::MonitorMidi *>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->linhas().isEmpty());
    // Seven notes from 60 to 66, one more than the monitor keeps. Note 60 (C4) drops out, leaving
    // 66 (F#4) at the top and 61 (C#4) at the bottom.
    for (int i = 0; i < 7; ++i) estado.midi().mensagem({0x90, std::uint8_t(60 + i), 100});
    rodar();
    const QStringList linhas = monitor->linhas();
    ASSERT_EQ(linhas.size(), 6);
    EXPECT_TRUE(linhas.front().contains(QStringLiteral("F#4"))) << linhas.front().toStdString();
    EXPECT_TRUE(linhas.back().contains(QStringLiteral("C#4"))) << linhas.back().toStdString();
}

// MIDI on the UI thread does not pay for the page: notes and controllers
// repaint the monitor and the last-controller line alone, at most once per frame.
TEST_F(Ajustes, MensagensRepintamSoOMonitorEOUltimoControleUmaVezPorQuadro) {
    abrir();
    auto *monitor = janela.findChild<ajustes::MonitorMidi *>();
    auto *ultimo = janela.findChild<controles::TextoLinha *>(QStringLiteral("ultimoControle"));
    // Two separate counts: one follows the paintings of the monitor, the other gathers the region
    // painted over the whole page. Both start after abrir(), so the first painting of the page is
    // not included.
    apoio::Pinturas doMonitor(janela, {monitor}, false);
    apoio::Pinturas daPagina(janela, {pagina});
    apoio::rajadaMidi(estado, 12);
    // The first message repaints at once; the others of the burst wait for the next frame, which
    // comes only when the fake clock moves.
    EXPECT_EQ(doMonitor.vezes, 1);
    // One frame later a single further painting covers everything that arrived in between, so the
    // total is 2 however many messages the burst had.
    relogio.avancar(ui::Transicao::quadroMs);
    EXPECT_EQ(doMonitor.vezes, 2);
    EXPECT_TRUE(monitor->linhas().front().startsWith(QStringLiteral("CC"))) << monitor->linhas().front().toStdString();
    // The line shows the last value of the burst, 11, so joining the repaints did not lose the
    // newest message.
    EXPECT_EQ(ultimo->texto(), q("ÚLTIMO CONTROLE RECEBIDO: CC 1 = 11 · CH 1"));
    // Takes the area of the two widgets away from all that was painted; anything left means that
    // another part of the page was repainted. On failure the message gives the vertical position
    // of the stray area.
    const QRegion mostram = daPagina.ocupada({monitor, ultimo});
    EXPECT_TRUE((daPagina.regiao - mostram).isEmpty()) << (daPagina.regiao - mostram).boundingRect().y();
}

TEST_F(Ajustes, OpcoesGravamNaHoraPolifoniaVaiAoMotorEBlocoSoFicaGuardado) {
    // The engine must be on for the voice limit to have somewhere to go; the counters of the fake
    // engine then show which settings reach it.
    ASSERT_TRUE(motor.ligar());
    abrir();
    // Nothing has been stored yet, so the lit choice is the default.
    EXPECT_EQ(acesas("poly"), QStringList{"128"});
    const int parametros = falso.parametros;
    tocar(QStringLiteral("192"));
    EXPECT_EQ(estado.cfg.valor("poly"), Json(192));
    EXPECT_GT(falso.parametros, parametros);  // the voice limit went out at once
    EXPECT_EQ(acesas("poly"), QStringList{"192"});

    // Read again after the voice limit was sent, so that the next comparison sees only what the
    // block size does.
    const int antes = falso.parametros;
    const auto blocos = falso.blocosPedidos;
    tocar(QStringLiteral("1024"));
    EXPECT_EQ(estado.cfg.valor("buffer"), Json(1024));
    // The block size is stored and nothing more: the running engine receives neither a parameter
    // nor a request for a new block.
    EXPECT_EQ(falso.parametros, antes);
    EXPECT_EQ(falso.blocosPedidos, blocos);

    // A value of the wrong type lights nothing; a tap stores a proper one.
    apoio::cfgGuardada(estado.cfg, {{"pedalInvertido", "sim"}, {"curvaVel", true}});
    estado.salvarCfg();
    rodar();
    // The text "sim" is not taken for true, nor the boolean true for the number of a curve, so no
    // choice claims to be in force.
    EXPECT_TRUE(acesas("pedalInvertido").isEmpty());
    EXPECT_TRUE(acesas("curvaVel").isEmpty());
    // One tap is enough to recover: it replaces the text by a real boolean, and the choice lights
    // from the stored value.
    tocar(q("POLARIDADE INVERTIDA"));
    EXPECT_EQ(estado.cfg.valor("pedalInvertido"), Json(true));
    EXPECT_EQ(acesas("pedalInvertido"), QStringList{q("POLARIDADE INVERTIDA")});
}

TEST_F(Ajustes, FixaMostraAVelocidadeFixaEOutraCurvaEsconde) {
    abrir();
    // The fixed velocities exist on the page only while the FIXA curve is chosen, so at first
    // there are no buttons for that key, not merely none lit.
    EXPECT_TRUE(janela.findChildren<controles::Botao *>(QStringLiteral("opcao:velFixa")).isEmpty());
    tocar(QStringLiteral("FIXA"));
    EXPECT_EQ(estado.cfg.valor("curvaVel"), Json(3));
    // No velocity has been chosen yet, so 100 is the default that lights.
    EXPECT_EQ(acesas("velFixa"), QStringList{"100"});
    // Moves away from the default first, so that the last check can tell a value that was kept
    // from one that was reset when the choices were hidden.
    tocar(QStringLiteral("115"));
    tocar(QStringLiteral("LEVE"));
    EXPECT_TRUE(janela.findChildren<controles::Botao *>(QStringLiteral("opcao:velFixa")).isEmpty());
    EXPECT_EQ(estado.cfg.valor("velFixa"), Json(115));
}

TEST_F(Ajustes, CalibracaoPrecisaDeVinteDeDiferenca) {
    abrir();
    struct Caso {
        int leve, forte;
        bool guarda;
    };
    // The two cases lie on either side of the limit: 59 - 40 = 19 is refused and 60 - 40 = 20 is
    // accepted.
    for (const Caso &c : {Caso{40, 59, false}, Caso{40, 60, true}}) {
        SCOPED_TRACE(c.forte);
        // Each case has to begin uncalibrated; after a successful calibration the button reads
        // CALIBRAR DE NOVO and the tap below would not find it.
        estado.midi().zerarCalibracao();
        rodar();
        tocar(q("CALIBRAR AGORA"));
        EXPECT_EQ(texto("calibracao"), q("Toque 6 notas o mais LEVE que você costuma tocar…"));
        EXPECT_TRUE(botao(q("CANCELAR")));
        // The order carries the meaning: the first six notes are taken as the soft touch and the
        // next six as the strong one. The same key serves for all, since only the velocities
        // matter.
        for (int i = 0; i < 6; ++i) estado.midi().noteOn(0, 60, c.leve);
        for (int i = 0; i < 6; ++i) estado.midi().noteOn(0, 60, c.forte);
        rodar();
        EXPECT_EQ(estado.midi().calibrado(), c.guarda);
        if (c.guarda) {
            EXPECT_EQ(texto("calibracao"), q("Calibrado: o seu toque leve manda 40 e o forte 60."));
            EXPECT_TRUE(botao(q("ZERAR")));
            EXPECT_FALSE(botao(q("CALIBRAR DE NOVO"))->ativo());
        } else {
            // The 59 is written out because only the refused case comes through here; changing
            // that case means changing this text.
            EXPECT_TRUE(texto("calibracao").startsWith(q("Não calibrou: o toque leve (40) e o forte (59)")));
            EXPECT_TRUE(botao(q("CALIBRAR AGORA"))->ativo());
        }
    }
}

TEST_F(Ajustes, DestinoDoMidiOutDesligadoFicaGuardado) {
    midi.servico.lista = {dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado, "Keystation")};
    iniciarMidi();
    abrir();
    EXPECT_EQ(texto("ajudaSaida"), q("A porta virtual do próprio app nunca recebe o MIDI OUT."));
    // The buttons show the device name in capitals, but what is stored is the device's id, so the
    // choice can still be recognised when the name is not on the list.
    tocar(QStringLiteral("KEYSTATION"));
    EXPECT_EQ(estado.cfg.valor("midiOutDev"), Json("usb:a"));
    EXPECT_TRUE(botao(QStringLiteral("KEYSTATION"))->ativo());
    EXPECT_FALSE(botao(q("TODOS OS CONECTADOS"))->ativo());

    midi.servico.lista.clear();  // unplugged
    apoio::esperar(midi.midi.atualizar());
    rodar();
    // With no output at all, the page says so instead of mentioning the chosen device, which is
    // missing as well.
    EXPECT_EQ(texto("ajudaSaida"), q("Nenhum dispositivo de saída conectado agora."));
    midi.servico.lista = {dispositivo("usb:b", TipoDispositivo::outro, Conexao::conectado, "Outro")};
    apoio::esperar(midi.midi.atualizar());
    rodar();
    EXPECT_EQ(texto("ajudaSaida"), q("O dispositivo escolhido não está conectado: nada será mandado até ele voltar."));
    // The choice of a missing device does not fall back to all devices or to the one now present:
    // neither button lights, and the stored id stays for when it returns.
    EXPECT_FALSE(botao(q("TODOS OS CONECTADOS"))->ativo());
    EXPECT_FALSE(botao(QStringLiteral("OUTRO"))->ativo());
    EXPECT_EQ(estado.cfg.valor("midiOutDev"), Json("usb:a"));
}

TEST_F(Ajustes, VisorDeAudioDesligadoELigado) {
    abrir();
    auto *visor = janela.findChild<ajustes::VisorAudio *>();
    ASSERT_NE(visor, nullptr);
    auto l = visor->linhas();
    EXPECT_EQ(l[0].texto, q("MOTOR DESLIGADO"));
    EXPECT_EQ(l[0].estilo.cor.rgba(), tema::vermelhoErro);
    EXPECT_EQ(l[1].texto, q("SAÍDA: —"));
    // With the engine off there is no block yet, so its size and its duration both read zero
    // rather than failing.
    EXPECT_EQ(l[2].texto, q("48000 Hz · bloco de 0 quadros = 0.0 ms (o aparelho soma a latência própria da saída)"));
    EXPECT_EQ(l[5].texto, q("THREAD DE ÁUDIO: —"));

    falso.rota = "Pulse · Null Output";
    falso.info[SE_INFO_PRIORITY] = 60;  // the system granted real-time to the audio library
    falso.info[SE_INFO_PRIORITY_SOURCE] = 1;
    ASSERT_TRUE(motor.ligar());
    // The readings are refreshed on the fake clock; without moving it, the page would still show
    // the values from before the engine came on.
    relogio.avancar(60);
    rodar();
    l = visor->linhas();
    EXPECT_EQ(l[0].texto, q("MOTOR LIGADO"));
    EXPECT_EQ(l[0].estilo.cor.rgba(), tema::verde);
    EXPECT_EQ(l[1].texto, q("SAÍDA: Pulse · Null Output"));
    // 512 frames at 44100 Hz last 512 / 44100 = 0.0116 s, shown as 11.6 ms.
    EXPECT_EQ(l[2].texto, q("44100 Hz · bloco de 512 quadros = 11.6 ms (o aparelho soma a latência própria da saída)"));
    EXPECT_EQ(l[5].texto, q("THREAD DE ÁUDIO EM TEMPO REAL · PRIORIDADE 60"));
    EXPECT_EQ(l[5].estilo.cor.rgba(), tema::verde);
    // Only the fake engine's state changes here; the supervisor still counts as on, which is what
    // separates this text from MOTOR DESLIGADO.
    falso.estado = SE_STATE_OFF;  // the output no longer runs
    relogio.avancar(50);
    rodar();
    EXPECT_EQ(visor->linhas()[0].texto, q("MOTOR LIGADO, SAÍDA PARADA — religando…"));
}

// Checks one pixel either side of the limit, and the way back to 899 as well, so the change to two
// columns is not a one-way step.
TEST_F(Ajustes, EntradaMidiVaiParaAEsquerdaAPartirDe900) {
    abrir(899);
    EXPECT_FALSE(pagina->duasColunas());
    pagina->resize(900, 2600);
    EXPECT_TRUE(pagina->duasColunas());
    pagina->resize(899, 2600);
    EXPECT_FALSE(pagina->duasColunas());
}

// A Linux player reads about Linux: USB keyboards that appear by themselves,
// the system's Bluetooth and the ALSA sequencer's virtual port; no phones,
// tablets or macOS.
TEST_F(Ajustes, FalaDaPlataformaEmCadaLingua) {
    // The virtual port is switched on so that the text naming ALSA has a reason to be on the page.
    estado.cfg.definir("portaVirtual", true, false);
    iniciarMidi();
    for (const char *lingua : {"pt", "en", "es"}) {
        SCOPED_TRACE(lingua);
        nucleo::Idioma::atual() = lingua;
        abrir();
        pagina->show();  // a page made after the window showed
        rodar();
        const QString textos = apoio::textosVisiveis(janela).join(QLatin1Char(' '));
        for (const char *outra : {"iPhone", "iPad", "Android", "OTG", "macOS", "iOS"})
            EXPECT_FALSE(textos.contains(QLatin1String(outra))) << outra;
        for (const char *daqui : {"class", "BlueZ", "ALSA"})
            EXPECT_TRUE(textos.contains(QLatin1String(daqui))) << daqui;
        // Without this the earlier page would stay in the window and its texts, in the previous
        // language, would be gathered together with those of the next.
        delete pagina;
    }
    nucleo::Idioma::atual() = "pt";
}

// Other programs are told of a virtual port only while it exists, by the
// name they list it by.
TEST_F(Ajustes, APortaVirtualSoEPrometidaQuandoExiste) {
    struct Caso {
        bool ligada, falha;
        const char *linha;  // none: no line
    };
    const Caso casos[] = {
        {false, false, nullptr},
        {true, true, nullptr},
        {true, false, "Porta virtual \"Falso:Orvalis\" (sequenciador ALSA): outros apps enviam notas para este."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ligada << c.falha);
        estado.cfg.definir("portaVirtual", c.ligada, false);
        // Each case starts a Midi of its own, because the port is created at the start. The inner
        // services replace the fixture's for the page opened below, so they must be set before
        // abrir().
        apoio::MidiFalso outro{estado};
        outro.servico.falhaPortaVirtual = c.falha;
        ui::Troca comOutro{{.estado = &estado,
                            .motor = &motor,
                            .medicao = &medicao.medicao,
                            .midi = &outro.midi,
                            .relogio = &relogio}};
        apoio::esperar(outro.midi.iniciar());
        abrir();
        pagina->show();  // a page made after the window showed
        rodar();
        // Proves that the MIDI part of the page was really built, so a missing port line below
        // means that it was left out and not that the page is empty.
        ASSERT_NE(botao(q("PROCURAR DE NOVO")), nullptr);
        // The line is checked by its widget here and by the visible texts below: without a port,
        // neither an empty line nor a mention elsewhere may remain.
        EXPECT_EQ(texto("portaVirtual"), c.linha ? q(c.linha) : QStringLiteral("<none>"));
        const QString textos = apoio::textosVisiveis(janela).join(QLatin1Char(' '));
        EXPECT_EQ(textos.contains(q("Porta virtual")), c.linha != nullptr);
        if (c.linha) {
            EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("ajustes_porta_virtual")).isEmpty());
        }
        // The page has to go before the end of this pass, when the Midi and the services it was
        // built on are destroyed.
        delete pagina;
    }
}

TEST_F(Ajustes, TelaComUmTecladoUsb) {
    midi.servico.lista = {dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado, "Keystation 49 MK3"),
                          dispositivo("virt", TipoDispositivo::outro, Conexao::conectado, "VMPK Output", "VIRTUAL")};
    iniciarMidi();
    // Notes 60, 64, 68 and 72 (C4, E4, G#4, C5) with velocities 70 to 73, so each line of the
    // monitor below can be told apart.
    for (int i = 0; i < 4; ++i) estado.midi().mensagem({0x90, std::uint8_t(60 + 4 * i), std::uint8_t(70 + i)});
    estado.midi().mensagem({0xB0, 1, 64});
    ASSERT_TRUE(motor.ligar());  // the fake engine plays no notes
    abrir(1280, 2900);
    relogio.avancar(60);
    rodar();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("ajustes")).isEmpty());

    // Both inputs listed, lit and switched on, in green.
    const auto linhas = janela.findChildren<QWidget *>(QStringLiteral("dispositivo"));
    ASSERT_EQ(linhas.size(), 2);
    for (const auto &[linha, nome] : {std::pair{linhas[0], "Keystation 49 MK3"}, {linhas[1], "VMPK Output"}}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(apoio::textosVisiveis(*linha).contains(q(nome)));
        const auto luz = apoio::filhosDoTipo<controles::Led>(*linha);
        ASSERT_EQ(luz.size(), 1);
        // The lamp needs only a tenth of its area in green, since it is small and has a surround;
        // the lit button needs more than half, so green lettering alone would not be enough.
        EXPECT_GT(apoio::parteDaCor(*luz[0], tema::verde), 0.1);
        controles::Botao *b = linha->findChild<controles::Botao *>();
        EXPECT_TRUE(apoio::textosVisiveis(*b).contains(q("LIGADO")));
        EXPECT_GT(apoio::parteDaCor(*b, tema::verde), 0.5);
    }
    // What the keyboard sent, newest first: the controller, then the four notes.
    auto *monitor = janela.findChild<ajustes::MonitorMidi *>();
    EXPECT_EQ(apoio::textosVisiveis(*monitor),
              (QStringList{"CC   1 =  64  ch 1", "NOTE ON  C5   vel  73  ch 1", "NOTE ON  G#4  vel  72  ch 1",
                           "NOTE ON  E4   vel  71  ch 1", "NOTE ON  C4   vel  70  ch 1"}));
    // The newest in full cyan, the older ones dimmed.
    const QImage imagem = apoio::imagemDe(*monitor);
    // The rows share the height of the monitor equally, so a row is found by its multiple of this
    // height.
    const int alto = imagem.height() / ajustes::MonitorMidi::linhasMostradas;
    EXPECT_GT(apoio::pixeisPerto(imagem, QRect(0, 0, imagem.width(), alto), tema::ciano), 20);
    // The four rows under the first hold the notes. Not one pixel may come close to full cyan, or
    // the newest message would not stand out.
    EXPECT_EQ(apoio::pixeisPerto(imagem, QRect(0, alto, imagem.width(), 4 * alto), tema::ciano), 0);
    EXPECT_EQ(janela.findChild<controles::TextoLinha *>(QStringLiteral("ultimoControle"))->texto(),
              q("ÚLTIMO CONTROLE RECEBIDO: CC 1 = 64 · CH 1"));
}

// Here the page lives inside the whole application, because changing the language also renews the
// shell around it. The services include no engine, which this path does not need.
TEST(AjustesNaCasca, EnglishTrocaOsTextosComACascaNaPagina4) {
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    apoio::MidiFalso midi{estado};
    apoio::MedicaoFalsa medicao;
    ui::Troca troca{{.estado = &estado, .medicao = &medicao.medicao, .midi = &midi.midi, .relogio = &relogio}};
    nucleo::Idioma::atual() = "pt";
    ui::OrvalisApp raiz;
    // Page 4 is the settings page. It is chosen before the window shows, and the test then checks
    // that the language change does not send the player elsewhere.
    raiz.estadoCasca().irPara(4);
    raiz.resize(1200, 900);
    raiz.show();
    QCoreApplication::processEvents();
    controles::Botao *english = nullptr;
    for (controles::Botao *b : raiz.findChildren<controles::Botao *>())
        if (b->rotulo() == QStringLiteral("ENGLISH")) english = b;
    ASSERT_NE(english, nullptr);
    apoio::tocar(*english);
    // processEvents() by itself does not deliver deferred deletions, so they are sent explicitly;
    // otherwise widgets of the old language could still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(estado.cfg.valor("idioma"), Json("en"));
    EXPECT_EQ(raiz.casca().pilha().currentIndex(), 4);
    QStringList rotulos;
    // Searched anew from the current shell, since pointers such as english may belong to widgets
    // that are gone by now.
    for (controles::Botao *b : raiz.casca().findChildren<controles::Botao *>()) rotulos.push_back(b->rotulo());
    EXPECT_TRUE(rotulos.contains(QStringLiteral("SEARCH AGAIN")));
    // The languages keep their own names in every language, so a player who chose the wrong one
    // can find the way back.
    EXPECT_TRUE(rotulos.contains(QStringLiteral("PORTUGUÊS")));
    EXPECT_TRUE(rotulos.contains(QStringLiteral("ESPAÑOL")));
    // The language is shared by the whole process, so it is put back for the tests that follow.
    nucleo::Idioma::atual() = "pt";
    raiz.estadoCasca().irPara(0);
}

}  // namespace

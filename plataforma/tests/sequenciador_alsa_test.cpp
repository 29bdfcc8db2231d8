// The ALSA layer against the real sequencer: a second client of this test
// plays the keyboard. Skipped where the machine has no sequencer.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio.h"
#include "plataforma/plataforma.h"

namespace {

using nucleo::BytesMidi;
using nucleo::Conexao;
using nucleo::DispositivoMidi;
using nucleo::DispositivosMidi;
using nucleo::TipoDispositivo;

// The other end: a client with one port that reads and writes.
class Teclado {
public:
    explicit Teclado(const char *nome = "Teclado Teste") {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, nome);
        porta_ = snd_seq_create_simple_port(
            seq_, "porta",
            SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    }
    ~Teclado() {
        if (seq_) snd_seq_close(seq_);
    }
    bool aberto() const { return seq_ && porta_ >= 0; }

    // To every subscriber, or straight to one client:port.
    void tocar(const BytesMidi &bytes, int cliente = -1, int porta = 0) {
        snd_midi_event_t *cod;
        snd_midi_event_new(64, &cod);
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_midi_event_encode(cod, bytes.data(), static_cast<long>(bytes.size()), &ev);
        snd_midi_event_free(cod);
        snd_seq_ev_set_source(&ev, porta_);
        if (cliente < 0)
            snd_seq_ev_set_subs(&ev);
        else
            snd_seq_ev_set_dest(&ev, cliente, porta);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(seq_, &ev);
    }

    std::vector<BytesMidi> recebidos() {
        std::vector<BytesMidi> r;
        snd_midi_event_t *dec;
        snd_midi_event_new(64, &dec);
        snd_seq_event_t *ev = nullptr;
        while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
            unsigned char buf[64];
            const long n = snd_midi_event_decode(dec, buf, sizeof buf, ev);
            if (n > 0) r.emplace_back(buf, buf + n);
        }
        snd_midi_event_free(dec);
        return r;
    }

    // The client:port of a port named nome, or -1.
    std::pair<int, int> achar(const std::string &nomeCliente) {
        snd_seq_client_info_t *ci;
        snd_seq_port_info_t *pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq_, ci) >= 0) {
            if (nomeCliente != snd_seq_client_info_get_name(ci)) continue;
            snd_seq_port_info_set_client(pi, snd_seq_client_info_get_client(ci));
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq_, pi) >= 0)
                if (!(snd_seq_port_info_get_capability(pi) & SND_SEQ_PORT_CAP_NO_EXPORT))
                    return {snd_seq_port_info_get_client(pi), snd_seq_port_info_get_port(pi)};
        }
        return {-1, -1};
    }

private:
    snd_seq_t *seq_ = nullptr;
    int porta_ = -1;
};

std::optional<DispositivoMidi> achar(DispositivosMidi &s, const std::string &id) {
    for (const auto &d : s.listar())
        if (d.id == id) return d;
    return std::nullopt;
}

TEST(SequenciadorAlsa, DoisClientesConversamPeloSequenciador) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
    auto servico = plataforma::dispositivosMidi();
    EXPECT_TRUE(servico->listar().empty());  // nothing before it starts
    servico->iniciar();
    int mudancas = 0;
    std::vector<std::pair<std::string, BytesMidi>> recebidos;
    servico->aoMudar([&] { ++mudancas; });
    servico->aoReceber([&](const std::string &id, const BytesMidi &b) { recebidos.emplace_back(id, b); });

    // Hot-plug: a new client is announced and listed, not yet connected.
    auto teclado = std::make_unique<Teclado>();
    ASSERT_TRUE(teclado->aberto());
    ASSERT_TRUE(apoio::rodarAte([&] { return mudancas > 0; }));
    const std::string id = "Teclado Teste:porta";
    ASSERT_TRUE(achar(*servico, id));
    EXPECT_EQ(achar(*servico, id)->conexao, Conexao::desconectado);
    EXPECT_EQ(achar(*servico, id)->nomeTipo, "VIRTUAL");  // another program's port

    apoio::esperar(servico->conectar(id, std::chrono::seconds(8)));
    EXPECT_EQ(achar(*servico, id)->conexao, Conexao::conectado);

    teclado->tocar({0x90, 60, 100});
    teclado->tocar({0xF8});
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos.size() == 2; }));
    EXPECT_EQ(recebidos[0], std::make_pair(id, BytesMidi{0x90, 60, 100}));
    EXPECT_EQ(recebidos[1].second, BytesMidi{0xF8});

    servico->enviar(id, {0xC0, 5});
    servico->enviar(id, {0xB0, 0, 2});
    std::vector<BytesMidi> chegaram;
    ASSERT_TRUE(apoio::rodarAte([&] {
        for (auto &b : teclado->recebidos()) chegaram.push_back(b);
        return chegaram.size() >= 2;
    }));
    EXPECT_EQ(chegaram, (std::vector<BytesMidi>{{0xC0, 5}, {0xB0, 0, 2}}));

    // Our own virtual port: listed as ours, and what others play into it is ours to hear.
    servico->criarPortaVirtual("Orvalis");
    const auto lista = servico->listar();
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista[0].tipo, TipoDispositivo::portaPropria);
    const auto [cliente, porta] = teclado->achar("Orvalis");
    ASSERT_GE(cliente, 0);
    recebidos.clear();
    teclado->tocar({0xB0, 7, 90}, cliente, porta);
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos.size() == 1; }));
    EXPECT_EQ(recebidos[0], std::make_pair(lista[0].id, BytesMidi{0xB0, 7, 90}));

    servico->desconectar(id);
    EXPECT_EQ(achar(*servico, id)->conexao, Conexao::desconectado);

    // Unplugged: gone from the list.
    mudancas = 0;
    teclado.reset();
    ASSERT_TRUE(apoio::rodarAte([&] { return mudancas > 0; }));
    EXPECT_FALSE(achar(*servico, id));
    EXPECT_THROW(servico->enviar(id, {0xC0, 1}), std::runtime_error);
}

// Messages are named from the port table: none walks the sequencer's clients.
TEST(SequenciadorAlsa, MensagensNaoVarremOSequenciador) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
    auto servico = plataforma::dispositivosMidi();
    servico->iniciar();
    std::vector<std::pair<std::string, BytesMidi>> recebidos;
    servico->aoReceber([&](const std::string &id, const BytesMidi &b) { recebidos.emplace_back(id, b); });
    Teclado teclado;
    ASSERT_TRUE(teclado.aberto());
    const std::string id = "Teclado Teste:porta";
    apoio::esperar(servico->conectar(id, std::chrono::seconds(8)));
    apoio::rodarPor(50);  // the announcement of the new client comes and goes

    const std::uint64_t antes = plataforma::varredurasMidi();
    // In rounds the sequencer's input pool can hold.
    for (int rodada = 1; rodada <= 10; ++rodada) {
        for (int i = 0; i < 100; ++i) teclado.tocar({0x90, std::uint8_t(i), 100});
        ASSERT_TRUE(apoio::rodarAte([&] { return recebidos.size() == std::size_t(rodada) * 100; }));
    }
    EXPECT_EQ(plataforma::varredurasMidi(), antes);
    for (const auto &[origem, bytes] : recebidos) EXPECT_EQ(origem, id);
    for (int i = 0; i < 5; ++i) servico->enviar(id, {0xC0, std::uint8_t(i)});
    EXPECT_EQ(plataforma::varredurasMidi(), antes);

    // A keyboard plugged in now is named right from its first message.
    Teclado outro("Outro Teclado");
    ASSERT_TRUE(outro.aberto());
    apoio::esperar(servico->conectar("Outro Teclado:porta", std::chrono::seconds(8)));
    recebidos.clear();
    outro.tocar({0x90, 64, 1});
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos.size() == 1; }));
    EXPECT_EQ(recebidos[0], std::make_pair(std::string("Outro Teclado:porta"), BytesMidi{0x90, 64, 1}));
}

}  // namespace

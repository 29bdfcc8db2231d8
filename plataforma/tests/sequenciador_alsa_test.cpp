// The ALSA layer against the real sequencer: a second client of this test
// plays the keyboard. Skipped where the machine has no sequencer.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio.h"
#include "plataforma/plataforma.h"
#include "teclado_alsa.h"

namespace {

using nucleo::BytesMidi;
using nucleo::Conexao;
using nucleo::DispositivoMidi;
using nucleo::DispositivosMidi;
using nucleo::TipoDispositivo;

using Teclado = apoio::TecladoAlsa;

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

    // Our own virtual port: named as other programs list it, listed as ours,
    // and what others play into it is ours to hear.
    EXPECT_EQ(servico->criarPortaVirtual("Orvalis"), "Orvalis:Orvalis");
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

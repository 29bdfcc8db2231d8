/*
 * Exercises the engine binding at two levels: BibliotecaNativa objects built on a chosen path, for
 * missing symbols, missing files and racing threads, and the nativo::se_xxx wrappers, for the
 * switch between real engine and table. The table is process-wide state, so the tests that use the
 * wrappers depend on which one is active.
 */
#include "nativo/motor_ffi.h"

#include <gtest/gtest.h>

#include "motor_falso.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

using nativo::BibliotecaNativa;
using nativo::ErroMotor;
using nativo::Funcao;

namespace {

// Returns an empty string when the lookup succeeds, so comparing with "" tells failure from
// success.
std::string mensagemDe(BibliotecaNativa &b, Funcao f) {
    try {
        b.simbolo(f);
    } catch (const ErroMotor &e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(MotorFfi, LigaOMotorRealAoLadoDaBibliotecaDoApp) {
    // Clears any table left active, so that the wrappers below reach the real library.
    nativo::usarTabela(nullptr);
    EXPECT_NE(nativo::caminhoDoMotor().find("/liborvalis_engine.so"), std::string::npos);
    EXPECT_EQ(nativo::se_tamanho_regiao(), 376);
    EXPECT_EQ(nativo::se_estado(), 0);  // never started in this process
}

TEST(MotorFfi, UmSimboloAusenteFalhaSoSuasChamadasEETentadoDeNovo) {
    BibliotecaNativa b(MOTOR_INCOMPLETO);
    EXPECT_NE(b.simbolo(Funcao::se_tamanho_regiao), nullptr);
    const std::string erro = mensagemDe(b, Funcao::se_param);
    EXPECT_NE(erro.find("se_param"), std::string::npos) << erro;
    // The second failure shows that the first left no null address in the cache as if it were a
    // result.
    EXPECT_NE(mensagemDe(b, Funcao::se_param), "");
    using Fn = decltype(&::se_tamanho_regiao);
    EXPECT_EQ(reinterpret_cast<Fn>(b.simbolo(Funcao::se_tamanho_regiao))(), 376);
}

TEST(MotorFfi, UmaBibliotecaAusenteFalhaNaChamada) {
    BibliotecaNativa b("/nao/existe/liborvalis_engine.so");
    EXPECT_NE(mensagemDe(b, Funcao::se_init).find("/nao/existe"), std::string::npos);
}

TEST(MotorFfi, PrimeirasChamadasConcorrentesLigamUmaVez) {
    // A fresh object has an empty cache and no handle, so the threads can race through the opening
    // as well as the lookup.
    BibliotecaNativa b(nativo::caminhoDoMotor());
    std::vector<void *> vistos(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so the results need no
    // lock.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { vistos[static_cast<std::size_t>(i)] = b.simbolo(Funcao::se_sample_pitch); });
    for (auto &t : threads) t.join();
    // Eight null pointers would also make a set of one, hence the check on vistos[0] that follows.
    EXPECT_EQ(std::set<void *>(vistos.begin(), vistos.end()).size(), 1u);
    EXPECT_NE(vistos[0], nullptr);
}

TEST(MotorFfi, UmaTabelaSubstituiOMotor) {
    {
        // The block bounds the life of the fake; the check after it needs the fake to be gone.
        apoio::MotorFalso falso;
        nativo::se_param(120, 0.45);
        EXPECT_EQ(falso.chamadas, (std::vector<apoio::Chamada>{{"se_param", {120, 0.45f}}}));
        // What the table leaves out fails as a missing symbol would.
        EXPECT_THROW(nativo::se_init(48000, 0, 1), ErroMotor);
    }
    EXPECT_EQ(nativo::se_tamanho_regiao(), 376);  // the engine is back
}

/*
 * Checks the start-up sequence by swapping each service for a lambda that appends its name to one
 * list, then comparing that list with the expected order. Steps that take time return tasks from
 * promises held by the fixture, so a test decides when each finishes and looks at what ran in
 * between. A derived fixture puts a real engine object behind the engine step, with a function
 * table whose lookups fail, to check that failing steps do not stop the rest. Errors from tasks
 * that nobody awaits are counted by a handler installed in SetUp.
 */
#include "nucleo/inicio.h"
#include "apoio.h"
#include "assentar.h"
#include "nativo/motor_ffi.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace nucleo {

namespace {

using Feitos = std::vector<std::string>;

// Start-up with every service replaced by a recorder of its call; the steps
// that are awaited or started wait on promises the test keeps.
struct InicioGravado : ::testing::Test {
    void SetUp() override {
        // The handler captures this, so TearDown has to remove it; left in place, a later
        // unawaited failure would call into a destroyed fixture.
        definirErroSemEspera([this](std::exception_ptr) { ++errosSemTratamento; });
        p.ligarErros = [this] { feitos.push_back("erros"); };
        p.abrirPreferencias = [this] { feitos.push_back("preferencias"); };
        p.prepararBiblioteca = [this] {
            feitos.push_back("biblioteca");
            return biblioteca.tarefa();
        };
        p.restaurarSalvo = [this] {
            feitos.push_back("restaurar");
            return std::array<std::string, 5>{"f:sal4", "f:strings", "", "", "u:orgao"};
        };
        p.ligarMotor = [this] { feitos.push_back("motor"); };
        p.definirInstrumento = [this](int slot, const std::string &ref) {
            feitos.push_back("slot " + std::to_string(slot) + " " + ref);
            // at throws for a slot outside 0 to 4, so a wrong slot number surfaces as an exception
            // instead of a read past the array.
            return cargas.at(slot).tarefa();
        };
        p.preCarregar = [this] { feitos.push_back("precarregar"); };
        p.iniciarMedicao = [this] { feitos.push_back("medicao"); };
        p.restaurarPad = [this] { feitos.push_back("pad"); };
        p.iniciarMidi = [this] { feitos.push_back("midi"); };
        p.pastaRegistros = [this] {
            feitos.push_back("pastaRegistros");
            return pasta.tarefa();
        };
        p.definirPastaLog = [this](const std::string &onde) { feitos.push_back("log em " + onde); };
        p.iniciarDiagnostico = [this] { feitos.push_back("diagnostico"); };
        p.manterTelaAcesa = [this] { feitos.push_back("tela acesa"); };
    }
    void TearDown() override { definirErroSemEspera(nullptr); }

    // What happened since the last look.
    Feitos novos() {
        // Copies the entries from index vistos onward, then moves the mark to the end, so each
        // call consumes what it reports. After three steps vistos is 3 and the next call starts at
        // the fourth entry.
        Feitos r(feitos.begin() + static_cast<std::ptrdiff_t>(vistos), feitos.end());
        vistos = feitos.size();
        return r;
    }

    inicio::Passos p;
    Feitos feitos;
    std::size_t vistos = 0;
    Promessa<void> biblioteca;
    std::array<Promessa<void>, 5> cargas;
    Promessa<std::string> pasta;
    int errosSemTratamento = 0;
};

TEST_F(InicioGravado, OsPassosRodamNaSuaOrdemFixaESoABibliotecaEAguardada) {
    const Tarefa<void> inicio = inicio::iniciar(p);
    // These three steps have already run when iniciar returns, before the event loop turns; the
    // sequence then stops at the wait for the library.
    EXPECT_EQ(novos(), (Feitos{"erros", "preferencias", "biblioteca"}));
    apoio::assentar();
    EXPECT_EQ(novos(), Feitos{}) << "nothing runs before the library is ready";

    biblioteca.cumprir();
    // Start-up counts as finished here while the five loads and the log folder are still pending,
    // so those are started but not awaited.
    ASSERT_TRUE(apoio::rodarAte([&] { return inicio.pronta(); }));
    EXPECT_EQ(novos(),
              (Feitos{"restaurar", "motor", "slot 0 f:sal4", "slot 1 f:strings", "slot 2 ", "slot 3 ", "slot 4 u:orgao",
                      "medicao", "pad", "midi", "pastaRegistros", "diagnostico", "tela acesa"}));

    // The preload follows the last of the five loads, whatever their order and outcome.
    for (int slot : {4, 0, 2, 3}) {
        // The order 4, 0, 2, 3 leaves slot 1 for last and makes slot 2 fail: four settled loads
        // must not be enough to trigger the preload.
        if (slot == 2)
            cargas[slot].falhar(std::make_exception_ptr(std::runtime_error("arquivo ruim")));
        else
            cargas[slot].cumprir();
        apoio::assentar();
    }
    EXPECT_EQ(novos(), Feitos{});
    cargas[1].cumprir();
    // Compares the sizes directly, because calling novos here would consume the entry that the
    // next check needs.
    ASSERT_TRUE(apoio::rodarAte([&] { return feitos.size() > vistos; }));
    EXPECT_EQ(novos(), Feitos{"precarregar"});

    pasta.cumprir("/dados/registros");
    ASSERT_TRUE(apoio::rodarAte([&] { return feitos.size() > vistos; }));
    EXPECT_EQ(novos(), Feitos{"log em /dados/registros"});
    EXPECT_EQ(errosSemTratamento, 0) << "a failed slot load is the slot's to show";
}

// Adds a real Motor to the recorded start-up. The function table is installed by address, so
// TearDown takes it out before the member it points to is destroyed.
class InicioComMotor : public InicioGravado {
protected:
    void SetUp() override {
        InicioGravado::SetUp();
        nativo::usarTabela(&semMotor);
    }
    void TearDown() override {
        nativo::usarTabela(nullptr);
        InicioGravado::TearDown();
    }

    const nativo::Funcoes semMotor;  // every lookup fails, as with no engine library
    apoio::RelogioFalso relogio{0};
    Estado estado;
    // Declared after estado and relogio because members are initialised in declaration order and
    // the constructor is given both.
    Motor motor{estado, relogio};
};

TEST_F(InicioComMotor, MotorQueNaoLigaPastaDeRegistrosQueFalhaETelaAcesaNuncaParamOInicio) {
    p.ligarMotor = [this] {
        feitos.push_back("motor");
        motor.tentarLigar();
    };
    // Throws without recording anything, which is why the expected list below ends at the
    // diagnostics step.
    p.manterTelaAcesa = [] { throw std::runtime_error("sem barramento"); };
    biblioteca.cumprir();
    for (auto &c : cargas) c.cumprir();
    pasta.falhar(std::make_exception_ptr(std::runtime_error("disco cheio")));

    const Tarefa<void> inicio = inicio::iniciar(p);
    ASSERT_TRUE(apoio::rodarAte([&] { return inicio.pronta(); }));
    EXPECT_NO_THROW(inicio.resultado());
    apoio::assentar();
    EXPECT_FALSE(motor.ligado());
    EXPECT_TRUE(motor.tentou());
    ASSERT_TRUE(motor.erroMotor());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(motor.erroMotor()->rfind("falha ao iniciar o motor: ", 0), 0u) << *motor.erroMotor();
    // Loads that finish at once let the preload run at once.
    EXPECT_EQ(feitos, (Feitos{"erros", "preferencias", "biblioteca", "restaurar", "motor", "slot 0 f:sal4",
                              "slot 1 f:strings", "slot 2 ", "slot 3 ", "slot 4 u:orgao", "precarregar", "medicao",
                              "pad", "midi", "pastaRegistros", "diagnostico"}));
    // The failed folder is handled within start-up: it yields no log step and does not reach the
    // handler for unawaited errors.
    EXPECT_EQ(errosSemTratamento, 0);
}

}  // namespace

}  // namespace nucleo

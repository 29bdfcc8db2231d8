/*
 * Brings the core up in a fixed order and wakes it again when the app returns to the foreground.
 * passosDoApp fills Passos with lambdas over the singletons and iniciar runs them: preferences and
 * library come first, because restoring the saved state yields the slot references the loads need.
 * The engine gets its first try before those loads start. carregarSlots and apontarLog are
 * coroutines that iniciar starts without awaiting, so they take their own copies of the steps and
 * must not refer to anything in iniciar's frame.
 */
#include "nucleo/inicio.h"

#include "nucleo/base/erros.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/importacao/importador.h"
#include "nucleo/midi/midi.h"
#include "nucleo/motor/motor.h"
#include "nucleo/motor/pad.h"
#include "nucleo/servicos/diagnostico.h"
#include "nucleo/servicos/medicao.h"
#include "nucleo/servicos/servicos.h"

#include <QStandardPaths>

#include <filesystem>
#include <vector>

namespace nucleo::inicio {
namespace {

// The five slot loads run side by side; the preload waits for all of them,
// failed or not: each slot shows its own failure.
Tarefa<void> carregarSlots(Passos passos, RefsDosSlots refs) {
    // Every load is started before the first is awaited, which lets them overlap. passos and refs
    // are by-value parameters kept in the coroutine frame, so the strings handed on by reference
    // stay valid until the last load ends.
    std::vector<Tarefa<void>> cargas;
    for (int i = 0; i < kSlots; ++i) cargas.push_back(passos.definirInstrumento(i, refs[std::size_t(i)]));
    for (auto &carga : cargas) {
        try {
            co_await carga;
        } catch (...) {
        }
    }
    passos.preCarregar();
}

Tarefa<void> apontarLog(Passos passos) {
    try {
        passos.definirPastaLog(co_await passos.pastaRegistros());
    } catch (...) {  // the log then keeps only its count
    }
}

}  // namespace

Passos passosDoApp() {
    Passos p;
    p.ligarErros = [] { Erros::i().ligar(); };
    p.abrirPreferencias = [] {
        Estado &estado = Estado::i();
        Biblioteca &bib = Biblioteca::i();
        estado.definirPreferencias(&Servicos::i().preferencias());
        // Capturing estado by reference binds to the object Estado::i() returned, not to the local
        // name, so these callbacks stay usable after this step has returned.
        bib.lerPref = [&estado](const std::string &k) { return estado.lerPref(k); };
        bib.gravarPref = [&estado](const std::string &k, const std::string &v) { estado.gravarPref(k, v); };
        // The piano's edits live with the library's.
        estado.definirBiblioteca(&bib);
        bib.referenciasEmUso = [&estado] { return estado._refsEmUso(); };
    };
    p.prepararBiblioteca = [] {
        Biblioteca &bib = Biblioteca::i();
        const std::filesystem::path pasta =
            std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
            "biblioteca";
        std::error_code ec;
        // With the error_code overload a file system error does not throw here, and init runs
        // either way.
        std::filesystem::create_directories(pasta, ec);
        bib.pasta = pasta;
        bib.orcamentoRam = 2e9;
        return bib.init();
    };
    p.restaurarSalvo = [] { return Estado::i().restaurarSalvo(); };
    p.ligarMotor = [] {
        // The hooks are in place before the engine's first try.
        Motor::i().ganchos().coletar = [] { Biblioteca::i().coletar(); };
        Motor::i().ganchos().recolocarInstrumentos = [] { Estado::i().recolocarInstrumentos(); };
        Motor::i().tentarLigar();
    };
    p.definirInstrumento = [](int slot, const std::string &ref) { return Estado::i().definirInstrumento(slot, ref); };
    p.preCarregar = [] { Estado::i().preCarregar(); };
    // What other parts log goes through the allow-list of Medicao.
    p.iniciarMedicao = [] {
        importador::definirEventoUso([](const std::string &nome, const ParametrosAnalytics &parametros) {
            Medicao::i().evento(nome, parametrosJson(parametros));
        });
        Estado::i().uso = {[](const std::string &nome, const Json &ps) { Medicao::i().evento(nome, ps); },
                           [](int slot, const std::string &ref) { Medicao::i().timbre(slot, ref); }};
        Medicao::i().iniciar();
    };
    p.restaurarPad = [] { Pad::i().restaurar(); };
    // It reports its own failures in Midi::erroMidi.
    p.iniciarMidi = [] {
        Midi &midi = Midi::i();
        Estado::i().definirSaidaMidi(&midi);
        midi.iniciar();
    };
    p.pastaRegistros = [] { return Motor::i().pastaRegistros(); };
    p.definirPastaLog = [](const std::string &pasta) { Erros::i().definirPastaLog(pasta); };
    p.iniciarDiagnostico = [] { diagnostico::iniciarDiagnostico(); };
    p.manterTelaAcesa = [] { Servicos::i().telaAcesa().manterAcesa(true); };
    return p;
}

Tarefa<void> iniciar(Passos passos) {
    passos.ligarErros();
    passos.abrirPreferencias();
    // Awaited, unlike the slot loads: an exception here leaves iniciar before any state is
    // restored or the engine is tried.
    co_await passos.prepararBiblioteca();
    const RefsDosSlots refs = passos.restaurarSalvo();
    passos.ligarMotor();
    carregarSlots(passos, refs);
    passos.iniciarMedicao();
    passos.restaurarPad();
    passos.iniciarMidi();
    apontarLog(passos);
    passos.iniciarDiagnostico();
    try {
        passos.manterTelaAcesa();
    } catch (...) {  // a display that blanks is no reason to stop
    }
}

void voltarAoPrimeiroPlano() {
    try {
        Midi::i().atualizar();
        Motor::i().retomar();
    } catch (...) {  // called from Qt's own signal: nothing may escape
        erroSemEspera(std::current_exception());
    }
}

}  // namespace nucleo::inicio

#pragma once
// The app's start-up on the core side, run once by the host after it has
// registered the platform services; the root view comes when it finishes.
#include "nucleo/base/tarefa.h"
#include "nucleo/estado/partes.h"

#include <array>
#include <functional>
#include <string>

namespace nucleo::inicio {

// The services start-up calls, one a step. iniciar fixes their order; the
// app's own come from passosDoApp, a test puts recorders in their place.
struct Passos {
    std::function<void()> ligarErros;
    // The preferences store opened; its reader and writer handed to Estado and the library.
    std::function<void()> abrirPreferencias;
    // The library folder under the application data, the RAM budget, then init.
    std::function<Tarefa<void>()> prepararBiblioteca;
    // Configuration, programs and the last state; the five slot references.
    std::function<RefsDosSlots()> restaurarSalvo;
    // Never throws: a failure becomes the engine's error text and the app runs silent.
    std::function<void()> ligarMotor;
    std::function<Tarefa<void>(int slot, const std::string &ref)> definirInstrumento;
    std::function<void()> preCarregar;
    std::function<void()> iniciarMedicao;
    std::function<void()> restaurarPad;
    std::function<void()> iniciarMidi;
    std::function<Tarefa<std::string>()> pastaRegistros;
    std::function<void(const std::string &pasta)> definirPastaLog;
    std::function<void()> iniciarDiagnostico;
    std::function<void()> manterTelaAcesa;
};

Passos passosDoApp();

// Runs until the library is ready and the engine has had its first try; the
// slot loads, the services and the log folder go on from there unawaited.
Tarefa<void> iniciar(Passos passos = passosDoApp());

// Back in the foreground: devices plugged in meanwhile are connected and a
// stopped audio output (or an engine that is off) starts again.
void voltarAoPrimeiroPlano();

}  // namespace nucleo::inicio

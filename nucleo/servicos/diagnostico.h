#pragma once

// The diagnostics snapshot for support: one text of the whole system, shown
// in the settings and kept in "diagnostico.txt" in the logs folder, rewritten
// every 3 s when anything but its time line changed.

#include "nucleo/base/arquivos.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/midi/midi.h"
#include "nucleo/servicos/escritor_preferencias.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nucleo {

class Erros;
class Estado;
class Motor;

namespace diagnostico {

// The app's text, from its single instances.
std::string diagnostico();
// Starts the 3 s writer; later calls do nothing.
void iniciarDiagnostico();
// The audio output's name, "—" when the engine is off or names none. Asks
// the engine at most once a second.
std::string rotaDeSaida();

// What the text is made of.
struct Fontes {
    const Estado &estado;
    const Motor &motor;
    const Erros &erros;
    std::string rota;
    // The MIDI side as the settings show it.
    std::vector<DispositivoMidi> dispositivos;
    std::optional<std::string> erroMidi;
    Bt estadoBt = Bt::desligado;
    std::optional<std::string> msgBt;
};
std::string texto(const Fontes &f);

// The output name with its one-second cache.
class Rota {
public:
    explicit Rota(Relogio &relogio) : relogio_(relogio) {}
    std::string ler(bool motorLigado);

private:
    Relogio &relogio_;
    std::optional<std::int64_t> lidaMs_;
    std::string nome_;
};

// Each tick writes the text into the folder, only when it changed. The text
// is made on the UI thread and written by a worker: the disk never holds up
// the notes. What is handed over is written before the writer goes.
class Escritor {
public:
    // disco: where the files go, by their paths (the real disk unless given).
    Escritor(std::function<std::string()> texto, std::function<Tarefa<std::string>()> pasta,
             std::unique_ptr<DiscoPreferencias> disco = std::make_unique<arquivos::Disco>());
    void iniciar(Relogio &relogio);
    Tarefa<void> escrever();
    // Waits until every text handed over has been written (at quit).
    void sincronizar() { arquivos_.sincronizar(); }

private:
    std::function<std::string()> texto_;
    std::function<Tarefa<std::string>()> pasta_;
    std::string resto_;
    EscritorPreferencias arquivos_;
    std::unique_ptr<Temporizador> timer_;
};

}  // namespace diagnostico

}  // namespace nucleo

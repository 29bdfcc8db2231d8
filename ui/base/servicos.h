#pragma once
// Where the screens take the core's objects from: the run's single instances
// by default; a test hands in its own (a Motor on the fake clock and engine)
// for as long as a Troca lives.
namespace nucleo {
class Biblioteca;
class Estado;
class Medicao;
class Midi;
class Motor;
class Pad;
class Relogio;
}  // namespace nucleo

namespace ui {

struct Servicos {
    nucleo::Estado *estado = nullptr;  // null: the run's instance
    nucleo::Motor *motor = nullptr;
    nucleo::Medicao *medicao = nullptr;
    nucleo::Midi *midi = nullptr;
    nucleo::Relogio *relogio = nullptr;
    nucleo::Biblioteca *biblioteca = nullptr;
    nucleo::Pad *pad = nullptr;
};

nucleo::Estado &estado();
nucleo::Motor &motor();
nucleo::Medicao &medicao();
nucleo::Midi &midi();
nucleo::Biblioteca &biblioteca();
nucleo::Pad &pad();
// Times gestures, transitions and frame callbacks.
nucleo::Relogio &relogio();

// Puts s in place (its null members keep the run's instances) until destroyed.
class Troca {
public:
    explicit Troca(Servicos s);
    ~Troca();
    Troca(const Troca &) = delete;
    Troca &operator=(const Troca &) = delete;

private:
    Servicos anterior_;
};

}  // namespace ui

#pragma once
// The key lights of the on-screen keyboard: each note's light follows its
// held velocity (an instant rise, a fall of 2.4 per second) and a strike
// flashes for 0.3125 s. One animation frame is a pure function of the lights,
// the held velocities and the frame's step.
#include <array>
#include <cstdint>

namespace teclado_tela {

using Presas = std::array<std::uint8_t, 128>;  // held velocity per note, 0 = up

struct Luzes {
    std::array<float, 128> luz{};    // 0..1
    std::array<float, 128> flash{};  // 1 when struck, falling to 0
    Presas anterior{};               // the held velocities of the frame before
    bool operator==(const Luzes &) const = default;
};

namespace luzes {

inline constexpr double queda = 2.4;       // light per second
inline constexpr double quedaFlash = 3.2;  // flash per second
inline constexpr double passoInicial = 1.0 / 60;
inline constexpr double passoMaximo = 0.1;  // a late frame moves no further than this

// The light a held velocity asks for: 0.55 to 1 while held, 0 when up.
float alvo(int velocidade);
// The step of a frame, in seconds, from the elapsed time at it and at the
// frame before (zero at the first frame), both in microseconds.
double passoDoQuadro(std::int64_t decorridoUs, std::int64_t anteriorUs);
// The lights dt seconds later.
Luzes passo(const Luzes &antes, const Presas &presas, double dt);
// Every light at its target and no flash left: nothing moves until a note changes.
bool assentadas(const Luzes &l, const Presas &presas);

}  // namespace luzes

}  // namespace teclado_tela

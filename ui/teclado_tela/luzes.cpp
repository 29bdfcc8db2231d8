/*
 * Computes the key lights frame by frame: the elapsed times give a step, the step moves the lights
 * towards the held velocities, and a last check tells whether another frame would change anything.
 */
#include "ui/teclado_tela/luzes.h"

#include <algorithm>

#include "ui/teclado_tela/geometria_teclado.h"

namespace teclado_tela::luzes {

float alvo(int velocidade) { return velocidade > 0 ? float(0.55 + 0.45 * velocidade / 127.0) : 0.0f; }

double passoDoQuadro(std::int64_t decorridoUs, std::int64_t anteriorUs) {
    if (anteriorUs == 0) return passoInicial;
    return std::clamp((decorridoUs - anteriorUs) / 1e6, 0.0, passoMaximo);
}

Luzes passo(const Luzes &antes, const Presas &presas, double dt) {
    Luzes l = antes;
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n) {
        const int v = presas[n];
        const float a = alvo(v);
        // Only a change from up to held flashes; a new velocity on a held note doesn't.
        if (v > 0 && l.anterior[n] == 0) l.flash[n] = 1;
        l.anterior[n] = std::uint8_t(v);
        // Stopping the fall exactly at the target lets assentadas compare floats for equality.
        if (l.luz[n] < a)
            l.luz[n] = a;
        else if (l.luz[n] > a)
            l.luz[n] = std::max(a, float(l.luz[n] - queda * dt));
        if (l.flash[n] > 0) l.flash[n] = std::max(0.0f, float(l.flash[n] - quedaFlash * dt));
    }
    return l;
}

bool assentadas(const Luzes &l, const Presas &presas) {
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n)
        if (l.luz[n] != alvo(presas[n]) || l.flash[n] > 0) return false;
    return true;
}

}  // namespace teclado_tela::luzes

#include "ui/palco/bater_tempo.h"

#include <limits>

#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "ui/base/servicos.h"

namespace palco {
namespace {

constexpr std::int64_t pausaQueRecomeca = 2000;  // ms; a longer pause starts a new series
constexpr std::size_t toquesMedidos = 5;

}  // namespace

std::vector<std::int64_t> &_toques() {
    static std::vector<std::int64_t> toques;
    return toques;
}

void baterTempo() {
    // A stopwatch, not the wall clock: a clock set back must not make a negative interval.
    const std::int64_t agora = ui::relogio().cronometroUs() / 1000;
    std::vector<std::int64_t> &toques = _toques();
    if (!toques.empty() && (agora - toques.back() > pausaQueRecomeca || agora < toques.back())) toques.clear();
    toques.push_back(agora);
    if (toques.size() > toquesMedidos) toques.erase(toques.begin());
    if (toques.size() < 2) return;
    const double intervalo = double(toques.back() - toques.front()) / double(toques.size() - 1);
    // Taps in one millisecond give an infinite tempo, which the parameter's range holds at its top.
    ui::estado().set("master.tempo", intervalo > 0 ? 60000.0 / intervalo : std::numeric_limits<double>::infinity());
}

}  // namespace palco

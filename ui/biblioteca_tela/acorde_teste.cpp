/*
 * Schedules every strike and release of the chord up front as one-shot timers, held by an object
 * that deletes itself after the last release.
 */
#include "ui/biblioteca_tela/acorde_teste.h"

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"

namespace biblioteca_tela {

namespace {

// One chord's timers, owned by the application and gone after its last note.
class Acorde final : public QObject {
public:
    Acorde(nucleo::Estado &e, nucleo::Relogio &r) : QObject(QCoreApplication::instance()) {
        int i = 0;
        for (const int nota : notasAcorde) {
            timers_.push_back(
                r.depois(i * entradaMs, [&e, nota] { e.midi().noteOn(canalAcorde, nota, velocidadeAcorde); }));
            // With the constants, strikes fall at 0 to 560 ms and releases at 1500 to 1740 ms.
            timers_.push_back(r.depois(soltaMs + i * entreSoltasMs, [this, &e, nota] {
                e.midi().noteOff(canalAcorde, nota);
                // deleteLater rather than delete: this runs inside a callback of a timer the
                // object owns.
                if (++soltas_ == std::size(notasAcorde)) deleteLater();
            }));
            ++i;
        }
    }

private:
    std::vector<std::unique_ptr<nucleo::Temporizador>> timers_;
    std::size_t soltas_ = 0;
};

}  // namespace

void tocarAcorde(nucleo::Estado &estado, nucleo::Relogio &relogio) { new Acorde(estado, relogio); }

}  // namespace biblioteca_tela

/*
 * Resolves each core object at the moment of the call: the pointer held in one shared record, or
 * the run's instance where it is null. A Troca replaces that whole record and later puts the
 * earlier one back.
 */
#include "ui/base/servicos.h"

#include "nucleo/base/relogio.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "nucleo/motor/motor.h"
#include "nucleo/motor/pad.h"
#include "nucleo/servicos/medicao.h"

namespace ui {
namespace {

Servicos atuais;

}  // namespace

nucleo::Estado &estado() { return atuais.estado ? *atuais.estado : nucleo::Estado::i(); }
nucleo::Midi &midi() { return atuais.midi ? *atuais.midi : nucleo::Midi::i(); }
nucleo::Motor &motor() { return atuais.motor ? *atuais.motor : nucleo::Motor::i(); }
nucleo::Medicao &medicao() { return atuais.medicao ? *atuais.medicao : nucleo::Medicao::i(); }
nucleo::Biblioteca &biblioteca() { return atuais.biblioteca ? *atuais.biblioteca : nucleo::Biblioteca::i(); }
nucleo::Pad &pad() { return atuais.pad ? *atuais.pad : nucleo::Pad::i(); }
nucleo::Relogio &relogio() { return atuais.relogio ? *atuais.relogio : nucleo::Relogio::doSistema(); }

Troca::Troca(Servicos s) : anterior_(atuais) { atuais = s; }
// Restores what stood before it, so nested ones must end in reverse order of their making.
Troca::~Troca() { atuais = anterior_; }

}  // namespace ui

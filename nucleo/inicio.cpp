#include "nucleo/inicio.h"

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/midi.h"
#include "nucleo/motor.h"
#include "nucleo/servicos/servicos.h"

#include <QStandardPaths>

#include <filesystem>

// The core's start-up sequence, in a fixed order: preferences, saved state,
// engine, then the services. Steps whose subsystems come later join here.
void inicio::iniciar() {
  Estado& estado = Estado::i();
  estado.definirPreferencias(&Servicos::i().preferencias());
  // The sound library keeps its edits in the same store and its imports in
  // the application's data folder.
  nucleo::Biblioteca& bib = nucleo::Biblioteca::instancia();
  bib.lerPref = [&estado](const std::string& k) { return estado.lerPref(k); };
  bib.gravarPref = [&estado](const std::string& k, const std::string& v) { estado.gravarPref(k, v); };
  estado.edicoes = [&bib](const std::string& ref) { return bib.edicoes(ref); };
  estado.salvarEdicoes = [&bib](const std::string& ref, const nucleo::Json& e) { bib.salvarEdicoes(ref, e); };
  const std::filesystem::path pasta =
      std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
      "biblioteca";
  std::error_code ec;
  std::filesystem::create_directories(pasta, ec);
  bib.pasta = pasta;
  bib.orcamentoRam = 2e9;
  bib.init();
  Motor::i().ganchos().coletar = [&bib] { bib.coletar(); };
  // The five slot references come back for the instrument loads.
  estado.restaurarSalvo();
  // The sound engine. When it cannot be bound or started the app runs silent
  // and the supervisor keeps the reason.
  Motor::i().tentarLigar();
  // Started, not awaited: it reports its own failures in Midi::erroMidi.
  Midi::i().iniciar();
}

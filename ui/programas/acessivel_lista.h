#pragma once
// How the programs' painted rows are announced: each row's line and each of
// its buttons as a button of its own, named by what it shows, with the
// buttons' toggled and disabled states, and pressed as a tap presses them.
namespace programas {

class ListaProgramas;

// Installs the rows' interfaces, once a run.
void registrarAcessivel();
// The rows changed: their interfaces are made again when next asked for.
void avisarAcessivel(ListaProgramas *lista);

}  // namespace programas

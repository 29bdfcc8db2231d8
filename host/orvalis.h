#pragma once
#include <functional>

namespace ui {
class OrvalisApp;
}

// The whole run of the program: returns the process's exit code.
// aoPrimeiroQuadro runs once after the root's first frame (the special builds).
int executarOrvalis(int &argc, char **argv, std::function<void(ui::OrvalisApp &)> aoPrimeiroQuadro = {});

#pragma once
#include <functional>

class OrvalisApp;

// The whole run of the program: returns the process's exit code.
// aoPrimeiroQuadro runs once after the root's first frame (the special builds).
int executarOrvalis(int &argc, char **argv, std::function<void(OrvalisApp &)> aoPrimeiroQuadro = {});

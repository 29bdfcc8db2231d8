#pragma once
// The whole run of the program: returns the process's exit code.
int executarOrvalis(int &argc, char **argv);

/*
 * Runs the plain program, with nothing hooked to its first frame.
 */
#include "orvalis.h"

int main(int argc, char **argv) { return executarOrvalis(argc, argv); }

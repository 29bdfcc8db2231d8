// Orvalis with the self-test run: it starts with the window, reports what a
// tester's keyboard and the engine did, and quits with the verdict.
#include "orvalis.h"
#include "ui/autoteste/autoteste.h"
#include "ui/orvalis_app.h"

int main(int argc, char **argv) {
    return executarOrvalis(argc, argv, [](ui::OrvalisApp &) {
        autoteste::AutoTeste::rodar({.relatorio = ORVALIS_AUTOTESTE_RELATORIO, .sair = {}});
    });
}

// Orvalis with the screenshot tour: once the first frame is up it pictures
// every page into the working folder and quits.
#include "orvalis.h"
#include "ui/orvalis_app.h"
#include "ui/retrato/retrato.h"

int main(int argc, char **argv) {
    return executarOrvalis(argc, argv, [](ui::OrvalisApp &raiz) { retrato::Retrato::roteiro(&raiz.estadoCasca()); });
}

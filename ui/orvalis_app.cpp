#include "ui/orvalis_app.h"

#include <QVBoxLayout>

#include "ui/tema.h"

OrvalisApp::OrvalisApp(QWidget* parent) : QWidget(parent), casca_(new Casca(estadoCasca_)) {
    tema::instalar(tema::temaApp());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(casca_);
}

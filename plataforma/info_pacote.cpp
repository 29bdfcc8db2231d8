// Package information from the application object.
#include <QCoreApplication>

#include "plataforma/plataforma.h"

namespace {

class InfoAplicacao final : public InfoPacote {
public:
    QString nome() const override { return QCoreApplication::applicationName(); }
    QString versao() const override { return QCoreApplication::applicationVersion(); }
};

}  // namespace

std::unique_ptr<InfoPacote> plataforma::infoPacote() { return std::make_unique<InfoAplicacao>(); }

// Package information from the application object.
#include <QCoreApplication>

#include "plataforma/plataforma.h"

namespace {

// Both values are read from the application object at each call, so a name or version set after
// this object is made still shows.
class InfoAplicacao final : public nucleo::InfoPacote {
public:
    std::string nome() const override { return QCoreApplication::applicationName().toStdString(); }
    std::string versao() const override { return QCoreApplication::applicationVersion().toStdString(); }
};

}  // namespace

std::unique_ptr<nucleo::InfoPacote> plataforma::infoPacote() { return std::make_unique<InfoAplicacao>(); }

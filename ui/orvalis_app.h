#pragma once
// The root of the user interface: installs the theme and shows the shell.
#include <QWidget>

#include "ui/casca.h"

class OrvalisApp final : public QWidget {
public:
    explicit OrvalisApp(QWidget* parent = nullptr);

    Casca& casca() const { return *casca_; }
    CascaState& estadoCasca() { return estadoCasca_; }

private:
    CascaState estadoCasca_;  // outlives every rebuild of the shell
    Casca* casca_;
};

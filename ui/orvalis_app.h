#pragma once
// The root of the user interface: installs the theme and shows the shell,
// built anew in the current language whenever it changes.
#include <QTranslator>
#include <QWidget>
#include <functional>

#include "ui/casca/casca.h"

class QVBoxLayout;

namespace ui {

class OrvalisApp final : public QWidget {
public:
    // aoVoltar runs each time the app comes back to the foreground; by
    // default the core's own (tests count it instead). aoPrimeiroQuadro runs
    // once, after the root's first frame: what a special build starts.
    explicit OrvalisApp(QWidget *parent = nullptr, std::function<void()> aoVoltar = {},
                        std::function<void(OrvalisApp &)> aoPrimeiroQuadro = {});

    casca::Casca &casca() const { return *casca_; }
    casca::CascaState &estadoCasca() { return estadoCasca_; }

protected:
    bool event(QEvent *evento) override;

private:
    void construir();

    casca::CascaState estadoCasca_;  // outlives every rebuild of the shell
    QTranslator traducoesQt_;        // Qt's own dialogs and controls
    QVBoxLayout *layout_;
    casca::Casca *casca_ = nullptr;
    std::function<void(OrvalisApp &)> aoPrimeiroQuadro_;
};

}  // namespace ui

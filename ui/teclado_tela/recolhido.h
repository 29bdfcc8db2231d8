#pragma once
// The collapsed bar shown while the keyboard is hidden: one button that shows it again.
#include <QAbstractButton>
#include <functional>

namespace teclado_tela {

class Recolhido final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Recolhido(std::function<void()> aoTocar, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;
};

}  // namespace teclado_tela

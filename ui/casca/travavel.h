#pragma once
// The lock wrapper: while the screen is locked its child is drawn as usual
// but takes no pointer input; a tap anywhere on it only says how to unlock.
#include <QWidget>

#include "nucleo/base/observavel.h"

namespace casca {

class Travavel final : public QWidget {
public:
    Travavel(QWidget *filho, const nucleo::Observavel<bool> &travada, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    QWidget *capa_;  // transparent, over the child while locked
};

}  // namespace casca

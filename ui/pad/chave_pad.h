#pragma once
// The pad's on/off switch: a box lit cyan with "ON" and its light, or dark
// with "OFF"; fill, border and glow move over a short transition. Large in
// the pad panel, small in the strip.
#include <QWidget>
#include <functional>

#include "ui/base/transicao.h"

namespace tema {
class Halo;
}

namespace pad {

class ChavePad final : public QWidget {
    Q_OBJECT

public:
    static constexpr int transicaoMs = 150;

    ChavePad(bool ligado, std::function<void()> acao, bool grande, QWidget *parent = nullptr);

    bool ligado() const { return ligado_; }
    void definirLigado(bool ligado);
    QString rotulo() const;

private:
    double nivel() const;  // 0 off .. 1 on, moving during the transition
    void pintarBrilho(QPainter &p) const;
    void paintEvent(QPaintEvent *evento) override;

    bool ligado_;
    bool grande_;
    double nivelInicial_;
    ui::Transicao transicao_;
    tema::Halo *halo_;
};

}  // namespace pad

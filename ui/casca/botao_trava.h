#pragma once
// The screen lock button: a tap locks, a long press unlocks. It is never
// locked itself.
#include <QWidget>

namespace tema {
class Halo;
}

namespace casca {

class BotaoTrava final : public QWidget {
    Q_OBJECT

public:
    explicit BotaoTrava(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void refazer();
    void tocar();
    void segurar();
    void pintarCaixa(QPainter &p) const;

    tema::Halo *halo_;
};

}  // namespace casca

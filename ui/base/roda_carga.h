#pragma once
// The small amber ring that turns beside the text of something loading. Its
// frames come from the UI clock and run only while it shows, so a hidden
// ring costs nothing and tests turn it by moving their clock.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace nucleo {
class Temporizador;
}

namespace ui {

class RodaCarga final : public QWidget {
public:
    static constexpr int diametro = 12;
    static constexpr int quadroMs = 16;
    static constexpr std::int64_t voltaUs = 900000;

    // Room a caller sets with setContentsMargins goes and comes with the ring.
    explicit RodaCarga(QWidget *parent = nullptr);
    ~RodaCarga() override;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    std::unique_ptr<nucleo::Temporizador> quadros_;
};

}  // namespace ui

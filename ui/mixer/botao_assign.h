#pragma once
// The MIDI-learn button of one target (a parameter or command key). A tap
// arms the target (taking the arming from any other) or disarms it; while
// armed it blinks every 350 ms; a long press removes the target's entry. A
// label too long for the button takes two lines in the same height. It
// follows the learn target and the map once per turn of the event loop, as
// the screens do: a card of thirty buttons does not redo each one per change.
#include <QWidget>
#include <memory>
#include <string>

namespace nucleo {
class Temporizador;
}
namespace tema {
class Halo;
}

namespace mixer {

class BotaoAssign final : public QWidget {
    Q_OBJECT

public:
    static constexpr int piscaMs = 350;
    static constexpr int alturaMinima = 24;

    enum class Face { livre, mapeado, acesa, apagada };

    BotaoAssign(std::string alvo, QString rotulo, bool centrado, QWidget *parent = nullptr);
    ~BotaoAssign() override;

    const std::string &alvo() const { return alvo_; }
    Face face() const;
    QString texto() const;
    bool piscando() const { return bool(pisca_); }
    // How many times it followed the learn target and the map.
    int refeitas() const { return refeitas_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    bool armado() const;
    void ajustar();
    void pintarBrilho(QPainter &p) const;

    std::string alvo_;
    QString rotulo_;
    bool centrado_;
    bool acesa_ = true;
    std::unique_ptr<nucleo::Temporizador> pisca_;
    tema::Halo *halo_;
    int refeitas_ = 0;
};

}  // namespace mixer

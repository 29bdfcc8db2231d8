#pragma once
#include <QRgb>
#include <QWidget>
#include <string>

class Led;
class TextoLinha;

namespace palco {

// The ACTIVE/MUTED switch of an engine's ".on" parameter.
class ChaveMotor final : public QWidget {
    Q_OBJECT

public:
    ChaveMotor(const std::string &motor, bool destaque, QWidget *parent = nullptr);
    Led *led() const { return led_; }
    TextoLinha *texto() const { return texto_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    std::string chave_;
    QRgb cor_;
    Led *led_;
    TextoLinha *texto_;
};

}  // namespace palco

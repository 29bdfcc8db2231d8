#pragma once
#include <QRgb>
#include <QWidget>
#include <string>

namespace controles {
class Led;
class TextoLinha;
}  // namespace controles

namespace palco {

// The ACTIVE/MUTED switch of an engine's ".on" parameter.
class ChaveMotor final : public QWidget {
    Q_OBJECT

public:
    ChaveMotor(const std::string &motor, bool destaque, QWidget *parent = nullptr);
    controles::Led *led() const { return led_; }
    controles::TextoLinha *texto() const { return texto_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    std::string chave_;
    QRgb cor_;
    controles::Led *led_;
    controles::TextoLinha *texto_;
};

}  // namespace palco

#pragma once
#include <QWidget>
#include <string>

namespace palco {

// Level, octave, bend range and the three zone switches of an engine.
class FaixaMotor final : public QWidget {
    Q_OBJECT

public:
    explicit FaixaMotor(const std::string &motor, QWidget *parent = nullptr);
};

}  // namespace palco

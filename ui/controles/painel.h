#pragma once
// Surfaces that hold other pieces: the panel, and the recessed dark display
// face on which names, values and status lines are shown.
#include <QMargins>
#include <QWidget>

#include "ui/tema/tema.h"

namespace controles {

class Painel : public QWidget {
public:
    explicit Painel(QWidget *filho, QMargins margem = {8, 8, 8, 8}, QRgb fundo = tema::superficie,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QRgb fundo_;
};

class Oled : public QWidget {
public:
    explicit Oled(QWidget *filho, QMargins margem = {8, 8, 8, 8}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;
};

}  // namespace controles

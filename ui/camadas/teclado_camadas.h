#pragma once
// The keyboard monitor of the layers page: the 88 keys from A0 to C8 with
// the notes held now and the three keyboard zones. It repaints (never
// rebuilds) on every note and on a change of either split point.
#include <QWidget>
#include <array>
#include <cstdint>

namespace camadas {

// What the monitor draws: a copy of the held velocities and the split points.
struct PintorTeclado {
    std::array<std::uint8_t, 128> presas{};
    int split1 = 48, split2 = 72;

    static constexpr int primeira = 21, ultima = 108, brancas = 52;
    static constexpr double alturaFaixa = 5, topoTeclas = 7;

    // The zone of a note: 0 below split 1, 1 below split 2, else 2.
    int zona(int nota) const { return nota < split1 ? 0 : nota < split2 ? 1 : 2; }
    void paint(QPainter &p, QSizeF tamanho) const;
    static bool preta(int nota);
};

class TecladoCamadas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int altura = 58;

    explicit TecladoCamadas(QWidget *parent = nullptr);
    // A fresh copy of what the state holds now.
    PintorTeclado pintor() const;

protected:
    void paintEvent(QPaintEvent *evento) override;
};

}  // namespace camadas

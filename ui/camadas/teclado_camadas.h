#pragma once
// The keyboard monitor of the layers page: the 88 keys from A0 to C8 with
// the notes held now and the three keyboard zones. It repaints (never
// rebuilds) on notes, at most once per screen frame, and on a change of
// either split point: the keys at rest are kept as a picture, only the
// columns of the held ones are drawn anew.
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>

namespace camadas {

// What the monitor draws: a copy of the held velocities and the split points.
struct PintorTeclado {
    std::array<std::uint8_t, 128> presas{};
    int split1 = 48, split2 = 72;

    static constexpr int primeira = 21, ultima = 108, brancas = 52;
    static constexpr double alturaFaixa = 5, topoTeclas = 7;

    // The zone of a note: 0 below split 1, 1 below split 2, else 2.
    int zona(int nota) const { return nota < split1 ? 0 : nota < split2 ? 1 : 2; }
    // With onde, only the keys that meet it.
    void paint(QPainter &p, QSizeF tamanho, const QRegion &onde = {}) const;
    // The columns of pixels under the held keys: what changes with them.
    QRegion colunasPresas(QSizeF tamanho) const;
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

private:
    QPixmap repouso_;  // every key at rest
    std::pair<int, int> splitsDoRepouso_;
};

}  // namespace camadas

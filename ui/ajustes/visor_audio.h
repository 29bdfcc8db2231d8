#pragma once
// The audio display: engine state, output route, format, load and voices,
// the click counters and the audio thread's priority, read again at every poll tick of the engine
// supervisor (its texts change in place; nothing is rebuilt). Long lines wrap.
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "ui/tema/tema.h"

class QLabel;

namespace nucleo::diagnostico {
class Rota;
}

namespace ajustes {

struct LinhaAudio {
    QString texto;
    tema::Estilo estilo;
};

class VisorAudio final : public QWidget {
    Q_OBJECT

public:
    explicit VisorAudio(QWidget *parent = nullptr);
    ~VisorAudio() override;

    // The six lines from the supervisor's current values.
    std::array<LinhaAudio, 6> linhas() const;

private:
    void atualizar();

    std::unique_ptr<nucleo::diagnostico::Rota> rota_;
    std::array<QLabel *, 6> textos_{};
    std::array<QRgb, 6> cores_{};
};

}  // namespace ajustes

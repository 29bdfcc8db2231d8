#pragma once
// The layers and zones page: how the four engines are layered and split
// across the keyboard. The keyboard monitor with the held notes and the
// zones, the split points with learning, the global octave, transposition
// and tuning, and one strip per engine with its switches, source, level,
// pan, octave, channel, zones, sustain and effects route. Every control is
// bound to a parameter; on notes only the monitor and its status repaint.
#include <QString>
#include <QWidget>
#include <array>
#include <string>

class QGridLayout;

namespace camadas {

// The synth strip's source line: the oscillators and the sample layers on.
QString resumoSynth();

class Camadas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraDuasFaixas = 1000;
    static constexpr int larguraGradeUnica = 760;

    explicit Camadas(QWidget *parent = nullptr);

    // Engine strips per row, and whether the split panel is one grid.
    int faixasPorLinha() const { return porLinha_; }
    bool gradeUnica() const { return gradeUnica_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void arrumar();

    QWidget *conteudo_;
    QWidget *painelSplit_;
    std::array<QWidget *, 5> grupos_{};
    std::array<QWidget *, 4> faixas_{};
    QGridLayout *gradeFaixas_;
    int porLinha_ = 0;
    bool gradeUnica_ = false;
    int modoSplit_ = -1;  // none yet
};

}  // namespace camadas

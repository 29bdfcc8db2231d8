#pragma once
// The MIDI monitor: the six newest lines of the MIDI activity log, newest
// on top, repainted (not rebuilt) when MIDI messages arrive, at most once
// per screen frame; a line is shaped once, as it comes, not at every paint.
#include <QStaticText>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace ajustes {

class MonitorMidi final : public QWidget {
    Q_OBJECT

public:
    static constexpr int linhasMostradas = 6;

    explicit MonitorMidi(QWidget *parent = nullptr);

    // What it shows, top to bottom; empty while no line has come.
    QStringList linhas() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    struct Desenho {
        QString linha;
        QStaticText texto;  // cut to the width
    };
    // Keeps the shaped lines still shown, shapes the new ones.
    void prepararDesenhos(const QStringList &mostradas, const QFont &fonte);
    // The shaped lines of the last paint, shaped anew when the width changes.
    std::vector<Desenho> desenhos_;
    int larguraDosDesenhos_ = -1;
};

}  // namespace ajustes

#pragma once
// The MIDI monitor: the six newest lines of the MIDI activity log, newest
// on top, repainted (not rebuilt) when a MIDI message arrives.
#include <QStringList>
#include <QWidget>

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
};

}  // namespace ajustes

#pragma once
// The no-audio banner: a red strip that says the sound is off and restarts
// it when tapped. Takes no space until the engine has been tried once and
// while the output runs.
#include <QWidget>

namespace casca {

class AvisoSemSom final : public QWidget {
public:
    explicit AvisoSemSom(QWidget *parent = nullptr);

    // The text of the strip, with the engine's error when there is one.
    QString texto() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void refazer();
};

}  // namespace casca

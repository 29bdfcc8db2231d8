#pragma once
// The bottom tab bar of narrow windows: one tab per page, icon above short
// label; a tap goes to that page.
#include <QWidget>

namespace casca {

class CascaState;

class AbasInferiores final : public QWidget {
public:
    explicit AbasInferiores(CascaState &estado, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // The tab under a point of the bar.
    int abaEm(QPoint ponto) const;
    QRect areaDaAba(int i) const;

protected:
    void paintEvent(QPaintEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;

private:
    CascaState &estado_;
    int pressionada_ = -1;
};

}  // namespace casca

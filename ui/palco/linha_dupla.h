#pragma once
#include <QWidget>

namespace palco {

// Two parts side by side by their weights from the breakpoint on, else stacked.
class LinhaDupla final : public QWidget {
    Q_OBJECT

public:
    LinhaDupla(QWidget *primeira, QWidget *segunda, int peso1, int peso2, double quebra, QWidget *parent = nullptr);
    bool ladoALado() const { return ladoALado_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void arranjar();
    static int alturaDe(const QWidget *w, int largura);

    QWidget *primeira_, *segunda_;
    int peso1_, peso2_;
    double quebra_;
    bool ladoALado_ = false;
};

}  // namespace palco

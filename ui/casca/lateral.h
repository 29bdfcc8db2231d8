#pragma once
// The side panel of wide windows: engine light and load, the current
// program in large type, the page list and the engine's audio format.
#include <QWidget>

#include "ui/casca/peca_viva.h"

namespace casca {

class CascaState;

class Lateral final : public QWidget {
    Q_OBJECT

public:
    static constexpr int largura = 240;

    explicit Lateral(CascaState &estado, QWidget *parent = nullptr);
};

// The engine's light: green while it runs.
class LuzMotor final : public PecaViva {
    Q_OBJECT

public:
    explicit LuzMotor(QWidget *parent = nullptr);
    bool acesa() const { return acesa_; }

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    bool acesa_ = false;
};

// "DSP " and the average audio load.
class ChipDsp final : public PecaViva {
    Q_OBJECT

public:
    explicit ChipDsp(QWidget *parent = nullptr);
    const QString &texto() const { return texto_; }

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    QString texto_;
};

// Rate, block size, block time and the load bar at the panel's foot.
class BlocoMotor final : public PecaViva {
    Q_OBJECT

public:
    explicit BlocoMotor(QWidget *parent = nullptr);
    const QString &formato() const { return formato_; }
    const QString &tempoBloco() const { return tempoBloco_; }

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    QString formato_, tempoBloco_;
    double carga_ = -1;
};

// The current program on the display face.
class PresetRapido final : public QWidget {
    Q_OBJECT

public:
    explicit PresetRapido(QWidget *parent = nullptr);
    QString nome() const;
    QString instrumentos() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;
};

// The pages, one per line; a tap switches page.
class ListaPaginas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int alturaEntrada = 34;

    explicit ListaPaginas(CascaState &estado, QWidget *parent = nullptr);
    QRect areaDaPagina(int i) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    CascaState &estado_;
    int pressionada_ = -1;
};

}  // namespace casca

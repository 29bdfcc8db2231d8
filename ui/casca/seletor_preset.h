#pragma once
// The header's program selector: "<", the program's place and name, ">",
// then the A/B compare and save buttons (locked with the screen).
#include <QWidget>
#include <functional>
#include <memory>

namespace nucleo {
class Temporizador;
}

namespace tema {
class Halo;
}

namespace casca {

class RotuloPreset;

class SeletorPreset final : public QWidget {
    Q_OBJECT

public:
    static constexpr int altura = 28;  // of the arrows, the label and the buttons

    // acaoRotulo: a tap on the label; expandir: the label takes the free width.
    SeletorPreset(std::function<void()> acaoRotulo, bool expandir, QWidget *parent = nullptr);

    void definirExpandir(bool expandir);
    RotuloPreset &rotulo() const { return *rotulo_; }

private:
    RotuloPreset *rotulo_;
};

// The two lines between the arrows: place (SET A:03) and name, "* " and red when edited.
class RotuloPreset final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraMaxima = 170;

    explicit RotuloPreset(std::function<void()> acao, QWidget *parent = nullptr);
    const QString &lugar() const { return lugar_; }
    const QString &nome() const { return nome_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void ler();

    QString lugar_, nome_;
};

// Shown while the sound is edited or being compared; a tap swaps the saved
// and the edited sound.
class BotaoAB final : public QWidget {
    Q_OBJECT

public:
    explicit BotaoAB(QWidget *parent = nullptr);
    QString rotulo() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void refazer();
};

// Opens the save dialog; while the sound is edited it blinks every 450 ms.
class BotaoSalvar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int piscaMs = 450;

    explicit BotaoSalvar(QWidget *parent = nullptr);
    ~BotaoSalvar() override;
    bool aceso() const;
    bool piscando() const { return bool(pisca_); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void ajustarPisca();
    void mudou();
    void pintarCaixa(QPainter &p) const;

    bool fase_ = true;
    std::unique_ptr<nucleo::Temporizador> pisca_;
    tema::Halo *halo_;
};

}  // namespace casca

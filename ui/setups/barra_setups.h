#pragma once
// The strip of the ten setups under the header: a tap calls a setup, a long
// press opens its dialog. Each button tells whether its setup's instruments
// are all in memory already; the strip checks that every second, and only
// while it is shown.
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "nucleo/base/tarefa.h"

namespace nucleo {
class Temporizador;
}

namespace tema {
class Halo;
}

namespace setups {

class BotaoSetup final : public QWidget {
    Q_OBJECT

public:
    static constexpr int largura = 124;

    explicit BotaoSetup(int indice, QWidget *parent = nullptr);

    int indice() const { return indice_; }
    bool pronto() const { return pronto_; }
    // Reads the setup again and repaints when its looks changed.
    void definirPronto(bool pronto);
    // The two lines as drawn (before any ellipsis).
    QString nome() const;
    QString status() const;

    QSize sizeHint() const override { return {largura, 40}; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    struct Situacao {
        bool vazio, atual, editado;
        bool operator==(const Situacao &) const = default;
    };
    // What the button shows, to repaint only when it changes.
    struct Aparencia {
        Situacao situacao;
        bool pronto;
        QString nome;
        bool operator==(const Aparencia &) const = default;
    };
    Situacao ler() const;
    void pintarBrilho(QPainter &p) const;
    void segurar();

    int indice_;
    bool pronto_ = false;
    std::optional<Aparencia> aparencia_;
    tema::Halo *halo_;
};

class BarraSetups final : public QWidget {
    Q_OBJECT

public:
    static constexpr int altura = 52;
    static constexpr int intervaloMs = 1000;

    explicit BarraSetups(QWidget *parent = nullptr);
    ~BarraSetups() override;

    // Empty until first computed.
    const std::vector<bool> &prontos() const { return prontos_; }
    BotaoSetup *botao(int i) const { return botoes_.at(std::size_t(i)); }
    // How many times the buttons were refreshed.
    int refeitas() const { return refeitas_; }

protected:
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    static std::vector<bool> calcular();
    void refazer();
    void conferir();

    std::array<BotaoSetup *, 10> botoes_{};
    std::vector<bool> prontos_;
    std::unique_ptr<nucleo::Temporizador> timer_;
    int refeitas_ = 0;
};

// Stores, renames, clears or edits the notes or MIDI OUT of setup 0..9;
// finishes when done. Results apply only while contexto is still shown.
nucleo::Tarefa<void> dialogoSetup(QWidget *contexto, int indice);

}  // namespace setups

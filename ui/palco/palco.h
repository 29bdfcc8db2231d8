#pragma once
// The stage page: the summary bar, the program notes, the four engine cards
// in one or two numbered columns, and the master effects rack, scrolling.
#include <QWidget>
#include <array>

#include "ui/palco/regras.h"

class QScrollArea;

namespace palco {

class Cartao;
class NotasPalco;
class Resumo;

class Palco final : public QWidget {
    Q_OBJECT

public:
    explicit Palco(QWidget *parent = nullptr);

    const LayoutPalco &arranjo() const { return arranjo_; }
    // The card of an engine, 0 piano .. 3 sample.
    Cartao *cartao(int motor) const { return cartoes_[std::size_t(motor)]; }
    Resumo *resumo() const { return resumo_; }
    NotasPalco *notas() const { return notas_; }
    QScrollArea *rolagem() const { return rolagem_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void refazerCartoes();

    QScrollArea *rolagem_;
    Resumo *resumo_;
    NotasPalco *notas_;
    QWidget *areaCartoes_;
    LayoutPalco arranjo_{};
    bool feito_ = false;
    std::array<Cartao *, 4> cartoes_{};
};

}  // namespace palco

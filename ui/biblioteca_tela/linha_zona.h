#pragma once
// One zone of the instrument editor, painted by one widget: its key and
// velocity range, its sample's file, and three value steppers (volume,
// tuning, pan). An instrument of hundreds of zones rebuilds in a few
// milliseconds; a tap on a box steps, a double tap on a value resets it.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "ui/controles/botao.h"

namespace biblioteca_tela {

class LinhaZona final : public QWidget {
public:
    static constexpr int ladoPasso = 26, larguraValor = 62, larguraTextos = 230;
    enum class Parte { menos, valor, mais };
    struct Passo {
        QString valor;
        std::function<void(int sentido)> mover;
        std::function<void()> restaurar;
    };

    // The look of a step box, the editor's own steppers' too.
    static const controles::Botao::Opcoes &opcoesCaixa();

    LinhaZona(QString alcance, QString arquivo, bool editada, std::array<Passo, 3> passos, QWidget *parent = nullptr);

    bool editada() const { return editada_; }
    const QString &valor(std::size_t campo) const { return passos_.at(campo).valor; }
    // Where a part of a stepper lies (campo 0 volume, 1 tuning, 2 pan).
    QRect caixa(std::size_t campo, Parte parte) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void tocar(QPoint ponto);

    QString alcance_, arquivo_;
    bool editada_;
    std::array<Passo, 3> passos_;
    QPoint pressao_;
    // The last tap on a value, for a double tap: which, and when (stopwatch µs).
    int ultimoValor_ = -1;
    std::int64_t ultimoToqueUs_ = 0;
};

}  // namespace biblioteca_tela

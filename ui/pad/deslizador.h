#pragma once
// One labelled slider row of a continuous value: the label, a painted track
// (QSlider only holds whole numbers) and the readout. Every movement calls
// the action with the new value; what it shows comes back through definir,
// so the track and the readout follow whatever the owner stored.
#include <QWidget>
#include <functional>

namespace controles {
class TextoLinha;
}

namespace pad {

class Deslizador final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraRotulo = 64;
    static constexpr int larguraLeitura = 70;

    Deslizador(const QString &rotulo, const QString &leitura, double valor, double minimo, double maximo,
               std::function<void(double)> acao, QWidget *parent = nullptr);

    void definir(const QString &leitura, double valor);
    QString leitura() const;
    bool arrastando() const;
    // The track, and where a value lies on it (in the track's coordinates).
    QWidget &trilho() const;
    QPointF pontoDe(double valor) const;

private:
    class Trilho;
    Trilho *trilho_;
    controles::TextoLinha *leitura_;
};

}  // namespace pad

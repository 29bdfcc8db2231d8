#pragma once
// The master effects rack: one panel per stage of the chain, with the
// routing line that tells which engines pass the first three.
#include <QWidget>
#include <array>
#include <vector>

namespace controles {
class Botao;
class Led;
class Linhas;
}  // namespace controles

namespace palco {

class RackFx final : public QWidget {
    Q_OBJECT

public:
    explicit RackFx(QWidget *parent = nullptr);

    const std::vector<QWidget *> &modulos() const { return modulos_; }
    int colunas() const;
    controles::Linhas *roteamento() const { return roteamento_; }
    controles::Led *clip() const { return clip_; }
    QWidget *reducao() const { return reducao_; }
    controles::Botao *tap() const { return tap_; }
    controles::Botao *chorale() const { return chorale_; }
    const std::vector<controles::Botao *> &tiposFx1() const { return tiposFx1_; }

private:
    std::vector<QWidget *> modulos_;
    controles::Linhas *roteamento_;
    controles::Led *clip_;
    QWidget *reducao_;
    controles::Botao *tap_;
    controles::Botao *chorale_;
    std::vector<controles::Botao *> tiposFx1_;
};

}  // namespace palco

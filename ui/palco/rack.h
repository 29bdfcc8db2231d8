#pragma once
// The master effects rack: one panel per stage of the chain, with the
// routing line that tells which engines pass the first three.
#include <QWidget>
#include <array>
#include <vector>

class Botao;
class Led;

class Linhas;

namespace palco {

class RackFx final : public QWidget {
    Q_OBJECT

public:
    explicit RackFx(QWidget *parent = nullptr);

    const std::vector<QWidget *> &modulos() const { return modulos_; }
    int colunas() const;
    Linhas *roteamento() const { return roteamento_; }
    Led *clip() const { return clip_; }
    QWidget *reducao() const { return reducao_; }
    Botao *tap() const { return tap_; }
    Botao *chorale() const { return chorale_; }
    const std::vector<Botao *> &tiposFx1() const { return tiposFx1_; }

private:
    std::vector<QWidget *> modulos_;
    Linhas *roteamento_;
    Led *clip_;
    QWidget *reducao_;
    Botao *tap_;
    Botao *chorale_;
    std::vector<Botao *> tiposFx1_;
};

}  // namespace palco

#pragma once
// A row of option buttons for one parameter: option i stands for the value
// offset + i and is active when the rounded value equals it.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/controles/vinculo.h"
#include "ui/tema/tema.h"

namespace controles {

class Botao;

class Seletor : public QWidget {
public:
    struct Opcoes {
        QRgb cor = tema::ciano;
        QRgb corTextoAtivo = tema::textoCiano;
        bool vertical = false;
        bool expandir = false;  // one row sharing the width equally
        int deslocamento = 0;   // the value of the first option
        std::function<void(int)> aoEscolher = nullptr;
    };

    Seletor(std::string chave, QStringList rotulos, Opcoes opcoes, QWidget *parent = nullptr);
    Seletor(std::string chave, QStringList rotulos, QWidget *parent = nullptr)
        : Seletor(std::move(chave), std::move(rotulos), Opcoes{}, parent) {}

    const std::string &chave() const { return v_.chave; }
    const std::vector<Botao *> &botoes() const { return botoes_; }
    // The active option, or -1 when the value matches none.
    int ativa() const;

private:
    void refazer();

    Vinculo v_;
    Opcoes opcoes_;
    std::vector<Botao *> botoes_;
};

}  // namespace controles

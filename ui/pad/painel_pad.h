#pragma once
// The pad panel: key, voicing, octave, level, fade and timbre, each control
// calling one pad operation. It shows only what the pad holds and reads it
// again when the pad changes (at most once per turn of the event loop), in
// place: a slider being dragged stays under the pointer.
#include <QWidget>
#include <array>
#include <functional>

#include "nucleo/base/tarefa.h"

class Botao;
class ChavePad;
class Deslizador;
class QLabel;
class TextoLinha;

class CorpoPad final : public QWidget {
    Q_OBJECT

public:
    // fechar: what FECHAR does.
    explicit CorpoPad(std::function<void()> fechar, QWidget *parent = nullptr);

    ChavePad &chave() const { return *chave_; }
    Botao &tecla(int i) const { return *teclas_.at(std::size_t(i)); }
    Botao &voz(int i) const { return *vozes_.at(std::size_t(i)); }  // 0: 1·5·8, 1: 1·5·9
    Botao &menos() const { return *menos_; }
    Botao &mais() const { return *mais_; }
    TextoLinha &oitava() const { return *oitava_; }
    QLabel &explicacao() const { return *explicacao_; }
    Deslizador &volume() const { return *volume_; }
    Deslizador &fade() const { return *fade_; }
    QWidget &roda() const { return *roda_; }
    TextoLinha &nomeTimbre() const { return *nomeTimbre_; }
    TextoLinha &detalheTimbre() const { return *detalheTimbre_; }
    Botao &trocar() const { return *trocar_; }
    // How many times it read the pad again.
    int refeitas() const { return refeitas_; }

private:
    QWidget *grupoTom();
    QWidget *linhaVozOitava();
    QWidget *grupoTimbre();
    void refazer();

    ChavePad *chave_;
    QWidget *icone_;
    std::array<Botao *, 12> teclas_{};
    std::array<Botao *, 2> vozes_{};
    Botao *menos_ = nullptr;
    Botao *mais_ = nullptr;
    TextoLinha *oitava_ = nullptr;
    QLabel *explicacao_;
    Deslizador *volume_;
    Deslizador *fade_;
    QWidget *roda_ = nullptr;
    TextoLinha *nomeTimbre_ = nullptr;
    TextoLinha *detalheTimbre_ = nullptr;
    Botao *trocar_ = nullptr;
    int refeitas_ = 0;
};

// Opens the pad panel over contexto's window; finishes when it closes.
nucleo::Tarefa<void> abrirPad(QWidget *contexto);
// Opens the instrument chooser for the pad's timbre in a bottom sheet;
// finishes when the sheet closes.
nucleo::Tarefa<void> escolherTimbrePad(QWidget *contexto);

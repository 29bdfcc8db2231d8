#pragma once
// The pad panel: key, voicing, octave, level, fade and timbre, each control
// calling one pad operation. It shows only what the pad holds and reads it
// again when the pad changes (at most once per turn of the event loop), in
// place: a slider being dragged stays under the pointer.
#include <QWidget>
#include <array>
#include <functional>

#include "nucleo/base/tarefa.h"

class QLabel;

namespace controles {
class Botao;
class TextoLinha;
}  // namespace controles

namespace pad {

class ChavePad;
class Deslizador;

class CorpoPad final : public QWidget {
    Q_OBJECT

public:
    // fechar: what FECHAR does.
    explicit CorpoPad(std::function<void()> fechar, QWidget *parent = nullptr);

    ChavePad &chave() const { return *chave_; }
    controles::Botao &tecla(int i) const { return *teclas_.at(std::size_t(i)); }
    controles::Botao &voz(int i) const { return *vozes_.at(std::size_t(i)); }  // 0: 1·5·8, 1: 1·5·9
    controles::Botao &menos() const { return *menos_; }
    controles::Botao &mais() const { return *mais_; }
    controles::TextoLinha &oitava() const { return *oitava_; }
    QLabel &explicacao() const { return *explicacao_; }
    Deslizador &volume() const { return *volume_; }
    Deslizador &fade() const { return *fade_; }
    QWidget &roda() const { return *roda_; }
    controles::TextoLinha &nomeTimbre() const { return *nomeTimbre_; }
    controles::TextoLinha &detalheTimbre() const { return *detalheTimbre_; }
    controles::Botao &trocar() const { return *trocar_; }
    // How many times it read the pad again.
    int refeitas() const { return refeitas_; }

private:
    QWidget *grupoTom();
    QWidget *linhaVozOitava();
    QWidget *grupoTimbre();
    void refazer();

    ChavePad *chave_;
    QWidget *icone_;
    std::array<controles::Botao *, 12> teclas_{};
    std::array<controles::Botao *, 2> vozes_{};
    controles::Botao *menos_ = nullptr;
    controles::Botao *mais_ = nullptr;
    controles::TextoLinha *oitava_ = nullptr;
    QLabel *explicacao_;
    Deslizador *volume_;
    Deslizador *fade_;
    QWidget *roda_ = nullptr;
    controles::TextoLinha *nomeTimbre_ = nullptr;
    controles::TextoLinha *detalheTimbre_ = nullptr;
    controles::Botao *trocar_ = nullptr;
    int refeitas_ = 0;
};

// Opens the pad panel over contexto's window; finishes when it closes.
nucleo::Tarefa<void> abrirPad(QWidget *contexto);
// Opens the instrument chooser for the pad's timbre in a bottom sheet;
// finishes when the sheet closes.
nucleo::Tarefa<void> escolherTimbrePad(QWidget *contexto);

}  // namespace pad

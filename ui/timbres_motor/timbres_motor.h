#pragma once
// The timbre sheet of the organ and the synth (their registrations or
// sounds, or a sampled instrument on a second tab) and the button on their
// cards that names the current timbre and opens the sheet.
#include <QWidget>
#include <functional>
#include <string>

#include "nucleo/base/tarefa.h"
#include "ui/seletor_instrumento/catalogo.h"

class QVBoxLayout;

namespace controles {
class Botao;
class TextoLinha;
}  // namespace controles

namespace timbres_motor {

class TimbresMotor final : public QWidget {
    Q_OBJECT

public:
    TimbresMotor(std::string motor, std::function<void()> aoFechar, QWidget *parent = nullptr);

    bool amostras() const { return amostras_; }
    const std::vector<controles::Botao *> &abas() const { return abas_; }
    // The rows of the list tab, in table order; empty while the samples tab shows.
    const std::vector<QWidget *> &linhas() const { return linhas_; }
    int destacada() const;  // the highlighted row, or -1

private:
    void refazerCorpo();
    void tocarLinha(int chave, std::function<void()> aplicar);
    bool orgao() const { return motor_ == "organ"; }

    std::string motor_;
    std::function<void()> aoFechar_;
    bool amostras_;
    seletor_instrumento::SegundoToque<int> segundo_;
    std::vector<controles::Botao *> abas_;
    QVBoxLayout *corpo_;
    QWidget *conteudo_ = nullptr;
    std::vector<QWidget *> linhas_;
};

class BotaoTimbre final : public QWidget {
    Q_OBJECT

public:
    explicit BotaoTimbre(std::string motor, QWidget *parent = nullptr);
    controles::TextoLinha *tipo() const { return tipo_; }
    controles::TextoLinha *nome() const { return nome_; }

private:
    void refazer();

    std::string motor_;
    controles::TextoLinha *nome_;
    controles::TextoLinha *tipo_;
};

// Opens the timbre sheet of "organ" or "synth"; finishes once, when it closes.
nucleo::Tarefa<void> escolherTimbreMotor(QWidget *contexto, std::string motor);

}  // namespace timbres_motor

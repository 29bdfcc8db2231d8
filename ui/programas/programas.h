#pragma once
// The programs and setlist page: every program with its actions, the sound
// of the moment saved as a new program, and the show's setlist in order. It
// keeps no program data: each rebuild reads everything from Estado, at most
// once per turn of the event loop, and a hidden page waits until shown.
#include <QWidget>

class Botao;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TextoLinha;

namespace ui {
class Ligacao;
}

class Programas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraLadoALado = 900;

    explicit Programas(QWidget *parent = nullptr);

    QLineEdit &campoNome() const { return *nome_; }
    // The programs panel stands left of the setlist panel.
    bool ladoALado() const { return ladoALado_; }
    // How many times the rows were rebuilt.
    int refeitas() const { return refeitas_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void refazer();
    void arranjar();
    void salvarAtual();
    QWidget *linha(const std::string &id, int posicao, int tamanhoSetlist);

    QScrollArea *rolagem_;
    QBoxLayout *paineis_;
    QWidget *painelProgramas_;
    QWidget *painelSetlist_;
    TextoLinha *tituloProgramas_;
    TextoLinha *tituloSetlist_;
    Botao *limpar_;
    QLabel *ajuda_;
    QLineEdit *nome_;
    QVBoxLayout *lugarProgramas_;
    QVBoxLayout *lugarSetlist_;
    QWidget *linhasProgramas_ = nullptr;
    QWidget *linhasSetlist_ = nullptr;
    bool ladoALado_ = false;
    int refeitas_ = 0;
};

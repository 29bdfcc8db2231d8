#pragma once
// The programs and setlist page: every program with its actions, the sound
// of the moment saved as a new program, and the show's setlist in order. It
// keeps no program data: each rebuild reads everything from Estado, at most
// once per turn of the event loop, and a hidden page waits until shown.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class Botao;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class TextoLinha;

namespace nucleo {
struct Preset;
}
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
    class Nomes;
    // What a row shows and does.
    struct VistaLinha {
        std::string id;
        int posicao = -1;  // in the setlist; -1 in the programs panel
        bool sobe = false, desce = false;
        std::string nome, detalhe;
        bool atual = false, editado = false, notas = false, midiOut = false, naSetlist = false, fabrica = false;
        bool operator==(const VistaLinha &) const = default;
    };
    // The rows of one panel: each with what it shows, in the panel's order.
    struct Linhas {
        QVBoxLayout *coluna = nullptr;
        std::vector<std::pair<VistaLinha, QWidget *>> feitas;
        std::vector<QWidget *> ordem;
    };

    void refazer();
    void arranjar();
    void salvarAtual();
    VistaLinha vistaDe(const nucleo::Preset &p, int posicao, std::size_t tamanhoSetlist, Nomes &nomes) const;
    void refazerLinhas(Linhas &linhas, const std::vector<VistaLinha> &vistas);
    QWidget *linha(const VistaLinha &v);

    QScrollArea *rolagem_;
    QBoxLayout *paineis_;
    QWidget *painelProgramas_;
    QWidget *painelSetlist_;
    TextoLinha *tituloProgramas_;
    TextoLinha *tituloSetlist_;
    Botao *limpar_;
    QLabel *ajuda_;
    QLineEdit *nome_;
    Linhas linhasProgramas_;
    Linhas linhasSetlist_;
    bool ladoALado_ = false;
    int refeitas_ = 0;
};

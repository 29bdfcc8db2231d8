#pragma once
// The programs and setlist page: every program with its actions, the sound
// of the moment saved as a new program, and the show's setlist in order. It
// keeps no program data: each rebuild reads everything from Estado, at most
// once per turn of the event loop, and a hidden page waits until shown.
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/programas/lista_programas.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace controles {
class Botao;
class TextoLinha;
}  // namespace controles

namespace nucleo {
struct Preset;
}

namespace programas {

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
    class Leitura;

    void refazer();
    void arranjar();
    void salvarAtual();
    programas::VistaLinha vistaDe(const nucleo::Preset &p, int posicao, std::size_t tamanhoSetlist,
                                  Leitura &leitura) const;
    void agir(const programas::VistaLinha &v, programas::Acao acao);

    QScrollArea *rolagem_;
    QBoxLayout *paineis_;
    QWidget *painelProgramas_;
    QWidget *painelSetlist_;
    controles::TextoLinha *tituloProgramas_;
    controles::TextoLinha *tituloSetlist_;
    controles::Botao *limpar_;
    QLabel *ajuda_;
    QLineEdit *nome_;
    programas::ListaProgramas *linhasProgramas_;
    programas::ListaProgramas *linhasSetlist_;
    // What the rows were last built from.
    struct Lido {
        std::int64_t contador;
        std::uint64_t presets, setlist;
        bool operator==(const Lido &) const = default;
    };
    std::optional<Lido> lido_;
    bool ladoALado_ = false;
    int refeitas_ = 0;
};

}  // namespace programas

#pragma once
// The library page: imports (files, a folder, an address, a free online
// library) run one at a time behind a busy line; every entry of the library
// is listed with its slot buttons; the test chord, the instrument editor and
// the sample memory in use.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "nucleo/base/tarefa.h"
#include "nucleo/estado/partes.h"
#include "nucleo/importacao/importador.h"

class QBoxLayout;
class QLineEdit;

namespace controles {
class Botao;
class Linhas;
class TextoLinha;
}  // namespace controles

namespace nucleo {
struct ItemBiblioteca;
}

namespace biblioteca_tela {

class Editor;
class ListaBiblioteca;

// The reference an import puts into the sample slot: a SoundFont's first
// preset ("u:id#bank:prog"), else the instrument ("u:id").
std::string referenciaImportada(const nucleo::Json &meta);

}  // namespace biblioteca_tela

namespace biblioteca_tela {

class BibliotecaTela final : public QWidget {
    Q_OBJECT

public:
    // A job takes a progress callback and ends with the import's result.
    using Trabalho = std::function<nucleo::Tarefa<nucleo::importador::ResultadoImport>(nucleo::importador::Progresso)>;

    static constexpr int larguraLadoALado = 900;
    static constexpr int larguraBotoes = 820;

    explicit BibliotecaTela(QWidget *parent = nullptr);

    // The single-job runner: a job asked for while one runs is dropped.
    nucleo::Tarefa<void> rodar(Trabalho trabalho);

    // What the busy line shows; none while idle.
    const std::optional<QString> &ocupado() const { return ocupado_; }
    int slotEditor() const { return slotEditor_; }
    bool ladoALado() const { return ladoALado_; }

    biblioteca_tela::ListaBiblioteca &lista() const { return *lista_; }
    biblioteca_tela::Editor &editor() const { return *editor_; }
    controles::TextoLinha &tituloLista() const { return *tituloLista_; }
    controles::Linhas &linhaOcupada() const { return *textoOcupado_; }
    controles::Linhas &memoria() const { return *memoria_; }
    QWidget &secaoOnline() const { return *secaoOnline_; }
    QLineEdit &campoEndereco() const { return *endereco_; }
    // The online libraries' BAIXAR buttons in their order, BAIXAR URL last.
    const std::vector<controles::Botao *> &botoesBaixar() const { return baixar_; }
    // How many times the list was rebuilt.
    int refeitas() const { return refeitas_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void arquivos();
    void pasta();
    void testar();
    void baixarEndereco();
    void definirOcupado(std::optional<QString> texto);
    void refazerAcoes();
    void refazerLista();
    void refazerMemoria();
    void arranjar();
    void porNoSlot(const nucleo::ItemBiblioteca &item, int slot);
    QWidget *criarSecaoOnline();
    QWidget *criarSecaoLista();

    std::optional<QString> ocupado_;
    bool onlineAberto_ = false;
    int slotEditor_ = nucleo::slotPiano;
    bool ladoALado_ = false;
    int refeitas_ = 0;

    controles::Botao *importarArquivos_;
    controles::Botao *importarPasta_;
    controles::Botao *internet_;
    QWidget *linhaOcupada_;
    controles::Linhas *textoOcupado_;
    QWidget *secaoOnline_;
    std::vector<controles::Botao *> baixar_;  // the online section's download buttons, BAIXAR URL last
    QLineEdit *endereco_;
    QBoxLayout *paineis_;
    QWidget *painelLista_;
    biblioteca_tela::Editor *editor_;
    QWidget *painelEditor_;
    controles::TextoLinha *tituloLista_;
    biblioteca_tela::ListaBiblioteca *lista_;
    controles::Linhas *memoria_;
};

}  // namespace biblioteca_tela

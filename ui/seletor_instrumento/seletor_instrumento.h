#pragma once
// The instrument chooser: the one list from which a slot's instrument is
// picked, in a bottom sheet of its own or embedded in other screens. It
// keeps a folded copy of the library (read at opening and when the library
// changes) and filters it at each keystroke; rows are one list model drawn
// by one painted delegate.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/base/observavel.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/estado/partes.h"
#include "ui/seletor_instrumento/catalogo.h"

class QLineEdit;
class QListView;
class QVBoxLayout;

namespace controles {
class Botao;
class TextoLinha;
}  // namespace controles

namespace nucleo {
struct SlotInfo;
}

namespace ui {
class Fluxo;
}

namespace seletor_instrumento {

class ModeloLinhas;

class ListaInstrumentos final : public QWidget {
    Q_OBJECT

public:
    struct Parametros {
        int slot = nucleo::slotPiano;
        std::function<void(const std::string &)> aoEscolher{};  // "" = none
        std::function<void()> aoFechar{};
        bool mostrarFechar = false;
        std::optional<bool> soGmInicial{};
        const nucleo::Observavel<nucleo::SlotInfo> *fonte = nullptr;  // none: the state's slot
        std::optional<QString> titulo{};
        std::optional<bool> comGm{};
        QString buscaInicial{};
    };

    explicit ListaInstrumentos(Parametros p, QWidget *parent = nullptr);
    ~ListaInstrumentos() override;

    // The rows, for tests: their references, titles and the row under a tap.
    QListView *lista() const { return lista_; }
    QLineEdit *campoBusca() const { return busca_; }
    controles::TextoLinha *titulo() const { return titulo_; }
    controles::TextoLinha *status() const { return status_; }
    QWidget *roda() const { return rodaStatus_; }
    const std::vector<controles::Botao *> &chips() const { return chips_; }
    ModeloLinhas &modelo() const { return *modelo_; }
    // The row's box and its star within the list's viewport.
    QRect caixaDaLinha(int linha) const;
    QRect estrelaDaLinha(int linha) const;
    seletor_instrumento::Modo modo() const;
    // How often the library was read.
    int leituras() const { return leituras_; }

private:
    void lerBiblioteca();
    void refazerLinhas();
    void refazerCabecalho();
    void criarChips();
    void refazerChips();
    void tocar(QPoint ponto);
    bool camada() const;
    bool temGm() const;
    const nucleo::SlotInfo &atual() const;

    Parametros p_;
    const nucleo::Observavel<nucleo::SlotInfo> &fonte_;
    bool soGm_;
    bool favoritos_ = false;
    std::optional<std::string> bancoAberto_;
    seletor_instrumento::SegundoToque<std::string> segundo_;
    std::string refDasLinhas_;  // the current reference the rows were built for
    int leituras_ = 0;

    controles::TextoLinha *titulo_;
    QWidget *linhaStatus_;
    controles::TextoLinha *status_;
    QWidget *rodaStatus_;
    ui::Fluxo *fluxoChips_;
    std::vector<controles::Botao *> chips_;
    QLineEdit *busca_;
    QListView *lista_;
    std::unique_ptr<ModeloLinhas> modelo_;
};

// Applies a choice for a nucleo::Slot: loads it (without waiting) and switches
// the synth layer or the sampled organ to follow.
void escolher(int slot, const std::string &ref);

// Opens the chooser for a slot in a bottom sheet; finishes once, when the sheet closes.
nucleo::Tarefa<void> escolherInstrumento(QWidget *contexto, int slot);

}  // namespace seletor_instrumento

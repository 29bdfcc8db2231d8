#pragma once
// The instrument editor of the library page: volume, tuning, transposition,
// pan, dynamics and auto-loop of the instrument in the piano or the sample
// slot, and the volume, tuning and pan of each of its zones. Every change is
// stored as the instrument's edits and applied to the loaded instrument at
// once, through one path; nothing is written into the instrument's files.
#include <QWidget>
#include <functional>
#include <memory>

#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"

class QVBoxLayout;

namespace controles {
class Botao;
}

namespace biblioteca_tela {

class Editor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int zonasIniciais = 40, zonasPorToque = 80;

    // aoSlot: the header's slot buttons ask for the piano or the sample slot.
    Editor(int slot, std::function<void(int)> aoSlot, QWidget *parent = nullptr);

    void definirSlot(int slot);
    int slot() const { return slot_; }
    int zonasMostradas() const { return zonas_; }
    int refeitas() const { return refeitas_; }

private:
    void refazer();
    // The one path of every edit: change the stored edits, store them, apply
    // them to the loaded instrument; the editor follows the library's notice.
    void editar(const nucleo::Instrumento &inst, const std::function<void(nucleo::Json &)> &mudar);
    void alternarAutoLoop(const nucleo::Instrumento &inst);
    void restaurar(const nucleo::Instrumento &inst);
    QWidget *controles(const nucleo::Instrumento &inst, const nucleo::Json &edicoes);
    QWidget *linhaZona(const nucleo::Instrumento &inst, const nucleo::Json &edicoes, std::size_t i);

    // What the body shows: it is built again only when this changes.
    struct Vista {
        int slot = -1;
        int zonas = 0;
        nucleo::SlotInfo info;
        std::weak_ptr<nucleo::InstrumentoCarregado> instrumento;
        nucleo::Json edicoes;
        bool operator==(const Vista &o) const;
    };

    int slot_;
    std::function<void(int)> aoSlot_;
    int zonas_ = zonasIniciais;
    int refeitas_ = 0;
    controles::Botao *slotPiano_;
    controles::Botao *slotSample_;
    QVBoxLayout *lugar_;
    QWidget *corpo_ = nullptr;
    Vista vista_;
};

}  // namespace biblioteca_tela

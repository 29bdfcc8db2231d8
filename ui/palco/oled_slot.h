#pragma once
#include <QRgb>
#include <QWidget>

class QStackedLayout;

namespace controles {
class Barra;
class Linhas;
class TextoLinha;
}  // namespace controles

namespace palco {

// The instrument in the piano's or the sample's slot: its source, name, loading, error or memory;
// a tap opens the chooser for the slot.
class OledSlot final : public QWidget {
    Q_OBJECT

public:
    OledSlot(int slot, QRgb acento, QWidget *parent = nullptr);

    controles::TextoLinha *fonte() const { return fonte_; }
    controles::TextoLinha *nome() const { return nome_; }
    controles::Linhas *erro() const { return erro_; }
    controles::TextoLinha *carregando() const { return carregando_; }
    controles::Barra *progresso() const { return progresso_; }
    controles::TextoLinha *detalhe() const { return detalhe_; }
    controles::TextoLinha *memoria() const { return memoria_; }
    QWidget *blocoMemoria() const { return blocoMemoria_; }

private:
    void refazer();
    void refazerMemoria();

    int slot_;
    QRgb acento_;
    controles::TextoLinha *fonte_, *nome_;
    controles::Linhas *erro_;
    controles::TextoLinha *carregando_;
    controles::Barra *progresso_;
    controles::TextoLinha *detalhe_;
    QWidget *lugarDoEstado_;
    QStackedLayout *estados_;  // 0 loading, 1 loaded (or empty)
    QWidget *blocoMemoria_;
    controles::TextoLinha *memoria_;
    controles::Barra *barraMemoria_;
};

}  // namespace palco

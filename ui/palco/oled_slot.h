#pragma once
#include <QRgb>
#include <QWidget>

class Barra;
class Linhas;
class QStackedLayout;
class TextoLinha;

namespace palco {

// The instrument in slot 0 or 1: its source, name, loading, error or memory;
// a tap opens the chooser for the slot.
class OledSlot final : public QWidget {
    Q_OBJECT

public:
    OledSlot(int slot, QRgb acento, QWidget *parent = nullptr);

    TextoLinha *fonte() const { return fonte_; }
    TextoLinha *nome() const { return nome_; }
    Linhas *erro() const { return erro_; }
    TextoLinha *carregando() const { return carregando_; }
    Barra *progresso() const { return progresso_; }
    TextoLinha *detalhe() const { return detalhe_; }
    TextoLinha *memoria() const { return memoria_; }
    Barra *barraMemoria() const { return barraMemoria_; }
    QWidget *blocoMemoria() const { return blocoMemoria_; }

private:
    void refazer();
    void refazerMemoria();

    int slot_;
    QRgb acento_;
    TextoLinha *fonte_, *nome_;
    Linhas *erro_;
    TextoLinha *carregando_;
    Barra *progresso_;
    TextoLinha *detalhe_;
    QWidget *lugarDoEstado_;
    QStackedLayout *estados_;  // 0 loading, 1 loaded (or empty)
    QWidget *blocoMemoria_;
    TextoLinha *memoria_;
    Barra *barraMemoria_;
};

}  // namespace palco

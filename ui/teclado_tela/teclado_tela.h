#pragma once
// The multi-touch piano keyboard at the bottom of the main window: a control
// bar above the key area, or a collapsed bar while hidden. Every key it
// sounds goes into the central state as a note on MIDI channel 1 would, so
// velocity curve, layers, zones, split learn and calibration treat it alike.
#include <QPointer>
#include <QWidget>

#include "ui/teclado_tela/teclado_tela_state.h"

namespace teclado_tela {

class AreaTeclas;
class BarraTeclado;
class Recolhido;

class TecladoTela final : public QWidget {
    Q_OBJECT
public:
    static constexpr int alturaBarra = 34;
    static constexpr int alturaRecolhido = 30;

    explicit TecladoTela(QWidget *parent = nullptr);
    ~TecladoTela() override;

    TecladoTelaState &estado() { return estado_; }
    AreaTeclas &area() const { return *area_; }
    BarraTeclado &barra() const { return *barra_; }
    Recolhido &recolhido() const { return *recolhido_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void refazer();
    void seguirJanela();

    TecladoTelaState estado_;
    BarraTeclado *barra_;
    AreaTeclas *area_;
    Recolhido *recolhido_;
    QPointer<QWidget> janela_;  // followed: its size decides the height
};

}  // namespace teclado_tela

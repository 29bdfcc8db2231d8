#pragma once
// The MIDI and settings page: language, usage data, the mixer card, MIDI
// devices and Bluetooth, the MIDI monitor, keyboard response and
// calibration, MIDI OUT destination, the audio display, polyphony, block
// size and credits. It owns no data: every choice is a configuration key of
// Estado, stored and saved when tapped. Each piece is made anew when the
// holders it shows change; while the page is hidden, in an idle turn ahead.
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "nucleo/servicos/dispositivos_midi.h"
#include "ui/controles/opcao.h"

class QGridLayout;
class QHBoxLayout;

namespace controles {
class Botao;
}

namespace ajustes {

// Empty room of a height, between the children of a column.
QWidget *vao(int altura);
// A panel with its title over the children.
QWidget *secao(const QString &titulo, const std::vector<QWidget *> &filhos);

// A device row's status line and action button.
QString situacao(const nucleo::DispositivoMidi &d);
controles::Botao *acao(const nucleo::DispositivoMidi &d);
// The title row of a box: its light and caption; the caller adds its buttons.
QHBoxLayout *tituloComLuz(QRgb cor, bool aceso, const QString &titulo);

// The sections, each following its own holders.
QWidget *entradaMidi();
QWidget *respostaDoTeclado();
QWidget *saidaMidi();
QWidget *audio();
QWidget *creditos();

class Ajustes final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraDuasColunas = 900;

    explicit Ajustes(QWidget *parent = nullptr);

    // Whether "ENTRADA MIDI" stands beside the other sections.
    bool duasColunas() const { return duasColunas_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    void arrumarSecoes(bool duas);

    QWidget *entrada_;
    QWidget *direita_;
    QGridLayout *grade_;
    bool duasColunas_ = false;
};

}  // namespace ajustes

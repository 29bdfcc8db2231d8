#pragma once
// The four engine cards of the stage page and their own pieces.
#include <QWidget>
#include <array>
#include <vector>

#include "nucleo/base/tarefa.h"
#include "ui/base/transicao.h"

class QLabel;

namespace controles {
class KnobRotulado;
class TextoLinha;
}  // namespace controles

namespace palco {

class Cartao;

// ---- Piano ----
// The lid icon: body, legs, the lid at its angle and, when open, its prop.
void pintarTampa(QPainter &p, QSizeF tamanho, int posicao, QColor cor);

// CLOSED, HALF, OPEN with their icons; a tap sets piano.lid.
class SeletorTampa final : public QWidget {
    Q_OBJECT

public:
    static constexpr int margemBrilho = 8;
    static constexpr int transicaoMs = 80;  // fill, border and glow; icon and label change at once
    explicit SeletorTampa(QWidget *parent = nullptr);
    // The cell of a position, in this widget's coordinates.
    QRectF celula(int posicao) const;
    // How selected a cell looks now: 0..1, moving while the lid changes.
    double nivel(int posicao) const;
    bool movendo() const { return transicao_.rodando(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void mudou();

    int escolhida_;
    int anterior_ = -1;  // the cell fading out
    // A button per position, for assistive technology.
    std::array<QWidget *, 3> celulas_{};
    ui::Transicao transicao_;
};

// The LID CUTOFF knob of the current lid position: a new control for each position.
class KnobTampa final : public QWidget {
    Q_OBJECT

public:
    explicit KnobTampa(QWidget *parent = nullptr);
    controles::KnobRotulado *knob() const { return knob_; }

private:
    void refazer();
    controles::KnobRotulado *knob_ = nullptr;
    int posicao_ = -1;
};

Cartao *cartaoPiano(int numero);

// ---- Organ ----
// The nine drawbars, on the card or in the dialog.
class Drawbars final : public QWidget {
    Q_OBJECT

public:
    Drawbars(double altura, double largura, bool dialogo, QWidget *parent = nullptr);
    // On the card of a narrow window the bars only open the dialog.
    bool abreDialogo() const { return abreDialogo_; }
    QWidget *barra(int i) const { return barras_[std::size_t(i)]; }
    controles::TextoLinha *valor(int i) const { return valores_[std::size_t(i)]; }

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    void decidir();

    bool dialogo_;
    bool abreDialogo_ = false;
    std::array<QWidget *, 9> colunas_{};
    std::array<QWidget *, 9> barras_{};
    std::array<controles::TextoLinha *, 9> valores_{};
    QWidget *aviso_ = nullptr;
};

// Opens the drawbar dialog over contexto's window, unless one opened less
// than 600 ms ago; finishes once, when it closes (or at once when refused).
nucleo::Tarefa<void> abrirDrawbars(QWidget *contexto);

Cartao *cartaoOrgao(int numero);

// ---- Synth and sample ----
// The synth's oscilloscope strip: live samples while a synth voice sounds,
// else the preview of the selected wave.
class EscopoSynth final : public QWidget {
    Q_OBJECT

public:
    static constexpr int altura = 62;
    explicit EscopoSynth(QWidget *parent = nullptr);
    bool aoVivo() const { return aoVivo_; }
    int pinturas() const { return pinturas_; }

    // Paints a strip of the given size: dots, the glow and the line.
    static void pintar(QPainter &p, QSizeF tamanho, const std::vector<double> &valores);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    bool aoVivo_ = false;
    int pinturas_ = 0;
};

Cartao *cartaoSynth(int numero);
Cartao *cartaoSample(int numero);

}  // namespace palco

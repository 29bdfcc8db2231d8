#pragma once
// The header bar, top of every layout. First row: accent, brand, the tempo
// box with transposition and tuning, the load badge, the MIDI lights, the
// master volume, the lock button and PANIC. Second row: the page row and the
// program selector (only the selector in a narrow window).
#include <QWidget>

#include "ui/casca/classe_largura.h"

namespace controles {
class TextoLinha;
}

namespace casca {

class CascaState;
class LinhaPaginas;
class SeletorPreset;

class Cabecalho final : public QWidget {
    Q_OBJECT

public:
    Cabecalho(CascaState &estado, ClasseLargura classe, QWidget *parent = nullptr);

    // The window changed width class: pieces come and go, labels change length.
    void definirClasse(ClasseLargura classe);
    // Tight: the rows keep only the height their pieces need, so the pages
    // get the padding. folga() is what that gives back in this width class.
    void definirApertado(bool apertado);
    int folga() const;

    // The tempo box: "TEMPO " (with legenda), the tempo value that a
    // horizontal drag moves by a quarter BPM a pixel and a double tap
    // restores, the unit, and TAP.
    static QWidget *caixaTempo(bool legenda);
    static constexpr double bpmPorPixel = 0.25;

    LinhaPaginas &linhaPaginas() const { return *paginas_; }
    SeletorPreset &seletor() const { return *seletor_; }

private:
    ClasseLargura classe_;
    QLayout *primeira_;
    QWidget *marca_;
    QWidget *tempoLargo_;
    QWidget *tempoEstreito_;
    QWidget *masterOut_;
    QWidget *rolagemPaginas_;
    LinhaPaginas *paginas_;
    SeletorPreset *seletor_;
};

// The page row: one entry per page, long or short labels; a tap switches page.
class LinhaPaginas final : public QWidget {
    Q_OBJECT

public:
    static constexpr int alturaFolgada = 32;

    LinhaPaginas(CascaState &estado, bool curtos, QWidget *parent = nullptr);
    void definirCurtos(bool curtos);
    void definirAltura(int altura);
    QRect areaDaPagina(int i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    int paginaEm(QPointF ponto) const;

    CascaState &estado_;
    bool curtos_;
    int altura_ = alturaFolgada;
    int pressionada_ = -1;
};

}  // namespace casca

#pragma once
// The footer: split points with split learning and the octave (the
// transposition in a narrow window), the level meter, SNAPSHOT and LIVE REC.
#include <QWidget>

#include "nucleo/base/tarefa.h"

namespace controles {
class Botao;
}

namespace casca {

class GrupoSplit;
class Vu;

class Rodape final : public QWidget {
    Q_OBJECT

public:
    Rodape(bool compacto, bool estreito, QWidget *parent = nullptr);

    void definirClasse(bool compacto, bool estreito);
    // Tight: the row keeps only the height of its pieces; folga() is what that gives back.
    void definirApertado(bool apertado);
    static int folga();

    GrupoSplit &split() const { return *split_; }
    Vu &vu() const { return *vu_; }
    controles::Botao &snapshot() const { return *snapshot_; }
    controles::Botao &gravar() const { return *gravar_; }

    // The name the next snapshot takes: "SNAP " and the count of programs
    // so named plus one, at least two digits.
    static std::string nomeSnapshot();

private:
    void tirarSnapshot();
    void alternarGravacao();

    GrupoSplit *split_;
    Vu *vu_;
    controles::Botao *snapshot_;
    controles::Botao *gravar_;
    QWidget *areaSplit_;
    QWidget *areaEstreita_;
    QWidget *legenda_;
};

// LO chip, SPLIT 1, MID chip, SPLIT 2, HI chip (chips only when not compact).
// A tap on a split button arms split learning of that point, or cancels it.
class GrupoSplit final : public QWidget {
    Q_OBJECT

public:
    explicit GrupoSplit(bool compacto, QWidget *parent = nullptr);
    void definirCompacto(bool compacto);

    struct Peca {
        QString texto;
        QRgb fundo, cor;
        int ponto;  // 1 or 2 for a split button, 0 for a chip
        QRect area;
    };
    std::vector<Peca> pecas() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void refazer();

    bool compacto_;
    int pressionado_ = 0;
};

}  // namespace casca

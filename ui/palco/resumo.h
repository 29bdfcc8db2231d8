#pragma once
// The top of the stage page: the summary bar (title block with the engine's
// status line, key zones, mod-wheel targets, transition buffer, notes
// button) in its three width forms, and the program's notes strip.
#include <QWidget>

#include "ui/palco/regras.h"

class QLabel;

namespace controles {
class Botao;
class Led;
class TextoLinha;
}  // namespace controles

namespace palco {

// A small grey screw head.
class Parafuso final : public QWidget {
public:
    explicit Parafuso(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;
};

// The key-zone tile: which engines sound in the three zones.
class BarraZonas final : public QWidget {
    Q_OBJECT

public:
    explicit BarraZonas(QWidget *parent = nullptr);
    // The bar's three zones, in this widget's coordinates.
    std::array<QRectF, 3> zonas() const;
    controles::TextoLinha *split() const { return split_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    controles::TextoLinha *split_;
};

class Resumo final : public QWidget {
    Q_OBJECT

public:
    explicit Resumo(QWidget *parent = nullptr);

    FormaResumo forma() const { return forma_; }
    controles::TextoLinha *status() const { return status_; }
    controles::TextoLinha *roda() const { return roda_; }
    QWidget *pecaRoda() const { return pecaRoda_; }
    QWidget *pecaTransicao() const { return pecaTransicao_; }
    controles::TextoLinha *marcaRoda() const { return marcaRoda_; }
    controles::TextoLinha *transicao() const { return transicao_; }
    controles::Led *ledTransicao() const { return ledTransicao_; }
    controles::Botao *notas() const { return notas_; }
    BarraZonas *zonas() const { return zonas_; }

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    void arranjar(FormaResumo forma);
    void abrirMenuRoda();

    FormaResumo forma_ = FormaResumo::umaLinha;
    bool arranjado_ = false;
    QWidget *titulo_;
    controles::TextoLinha *status_;
    BarraZonas *zonas_;
    QWidget *pecaZonas_, *pecaRoda_, *pecaTransicao_;
    controles::TextoLinha *roda_, *marcaRoda_;
    controles::Led *ledTransicao_;
    controles::TextoLinha *transicao_;
    controles::Botao *notas_;
};

// The notes of the current program in large type, when there are any.
class NotasPalco final : public QWidget {
    Q_OBJECT

public:
    explicit NotasPalco(QWidget *parent = nullptr);
    QLabel *texto() const { return texto_; }

private:
    QLabel *texto_;
};

}  // namespace palco

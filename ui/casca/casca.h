#pragma once
// The main window shell: the stack of the five pages and, around it, the
// places of the header, the bars, the footer, the side panel and the
// on-screen keyboard.
#include <QWidget>
#include <array>

#include "ui/casca/casca_state.h"
#include "ui/casca/classe_largura.h"

namespace casca {

class AbasInferiores;
class AvisoSemSom;
class Cabecalho;
class Lateral;
class Rodape;
class PilhaPaginas;

class Casca final : public QWidget {
public:
    // Below this the pages' room matters more than the bars' padding: the
    // stage page then still shows its summary and the heads and levels of its
    // first cards.
    static constexpr int alturaPaginaMinima = 300;

    explicit Casca(CascaState &estado, QWidget *parent = nullptr);

    ClasseLargura classe() const { return classeLargura(width()); }
    // The header and the footer keep only the height their pieces need.
    bool apertada() const { return apertada_; }
    PilhaPaginas &pilha() const { return *pilha_; }
    AbasInferiores &abas() const { return *abas_; }
    AvisoSemSom &avisoSemSom() const { return *avisoSemSom_; }
    Cabecalho &cabecalho() const { return *cabecalho_; }
    Rodape &rodape() const { return *rodape_; }
    Lateral &lateral() const { return *lateral_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    // Shows and hides what the width class decides.
    void aplicarClasse();
    // Tight while the pages would get less than they need with the padding.
    void aplicarAltura();
    void avisarDanificados();
    // Page i in its place of the stack, built the first time it is asked for.
    void construirPagina(int i);
    void construirRestoDepois();

    CascaState &estado_;
    AvisoSemSom *avisoSemSom_;
    PilhaPaginas *pilha_;
    QWidget *areaPaginas_;
    AbasInferiores *abas_;
    Cabecalho *cabecalho_;
    Rodape *rodape_;
    Lateral *lateral_;
    bool mostrada_ = false;
    bool apertada_ = false;
    std::array<bool, paginas.size()> feitas_{};
    bool restoAgendado_ = false;
};

}  // namespace casca

/*
 * Assembles the control strip of one engine from ready-made controls, each tied to the state by a
 * key made of the engine's name and a suffix. Two boxes are filled first, then measured, and the
 * measured widths tell the row that holds them when to stack. Nothing is kept in the class: after
 * construction the controls and the row work by themselves.
 */
#include "ui/palco/faixa_motor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "ui/base/caixa.h"
#include "ui/base/encolhivel.h"
#include "ui/controles/chave.h"
#include "ui/controles/knob.h"
#include "ui/controles/painel.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/linha_dupla.h"
#include "ui/palco/pecas.h"
#include "ui/tema/tema.h"

namespace palco {

FaixaMotor::FaixaMotor(const std::string &motor, QWidget *parent) : QWidget(parent) {
    const tema::Motor &m = tema::motores[std::size_t(indiceMotor(motor))];
    auto *caixaEsquerda = new QWidget;
    auto *esquerda = ui::caixa<QVBoxLayout>(caixaEsquerda, 2);
    esquerda->addWidget(new controles::TextoLinha(QStringLiteral("LEVEL"), tema::rot()));
    esquerda->addWidget(new controles::Knob(motor + ".level", 48, m.cor), 0, Qt::AlignLeft);
    esquerda->addWidget(new controles::Valor(motor + ".level", tema::texto, 11, Qt::AlignLeft | Qt::AlignVCenter));

    auto *caixaDireita = new QWidget;
    auto *direita = ui::caixa<QVBoxLayout>(caixaDireita, 4);
    direita->addWidget(new controles::Passo(motor + ".oct", mutado), 0, Qt::AlignRight);
    direita->addWidget(new controles::Passo(motor + ".bend", mutado), 0, Qt::AlignRight);
    auto *zonas = new QHBoxLayout;
    zonas->setSpacing(2);
    zonas->addWidget(new controles::TextoLinha(QStringLiteral("ZONE "), tema::rot()));
    // Each pair is a key suffix and its label: for "piano" the first switch gets "piano.zlo" and
    // reads LO.
    for (const auto &[sufixo, rotulo] : {std::pair{".zlo", "LO"}, std::pair{".zmid", "MID"}, std::pair{".zhi", "HI"}})
        zonas->addWidget(new controles::Chave(motor + sufixo, QString::fromLatin1(rotulo), m.cor, m.textoSobre, true));
    direita->addLayout(zonas);

    // Side by side only where both keep their size; in a narrower strip the
    // controls go under the level rather than shrink past reading and touch.
    const int larguraEsquerda = caixaEsquerda->sizeHint().width();
    // Measured only now that the box is full, and on the box itself, before the shrinkable wrapper
    // goes around it.
    const int larguraDireita = caixaDireita->sizeHint().width();
    // The natural widths serve as weights too, so at the breakpoint each part gets exactly its own
    // width: with 60 and 150, the row splits at 210 plus the gap, into 60 and 150.
    auto *linha = new LinhaDupla(caixaEsquerda, new ui::Encolhivel(caixaDireita, Qt::AlignRight | Qt::AlignVCenter),
                                 larguraEsquerda, larguraDireita, larguraEsquerda + espacoLinhas + larguraDireita);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new controles::Painel(linha, {8, 8, 8, 8}, tema::elevado));
}

}  // namespace palco

/*
 * Small builders that wrap given widgets in a row or column, add a captioned knob to an existing
 * row, and look up an engine's index from its word.
 */
#include "ui/palco/pecas.h"

#include <QBoxLayout>

#include "ui/base/caixa.h"
#include "ui/controles/knob.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"

namespace palco {

int indiceMotor(const std::string &motor) {
    for (int i = 0; i < int(tema::motores.size()); ++i)
        if (motor == tema::motores[std::size_t(i)].palavra) return i;
    // An unknown word gives 0, the same result as the first engine, so callers cannot tell the two
    // apart.
    return 0;
}

template <class Caixa>
QWidget *caixaDe(std::initializer_list<QWidget *> filhos, int espaco, int peso, Qt::Alignment alinhamento) {
    auto *w = new QWidget;
    auto *l = ui::caixa<Caixa>(w, espaco);
    for (QWidget *f : filhos) l->addWidget(f, peso, alinhamento);
    return w;
}

QWidget *coluna(std::initializer_list<QWidget *> filhos, int espaco) {
    return caixaDe<QVBoxLayout>(filhos, espaco, 0, Qt::AlignHCenter);
}

QWidget *linha(std::initializer_list<QWidget *> filhos, int espaco) {
    // Stretch 1 for each child shares out the width evenly; coluna passes 0, so no child is
    // favoured in height.
    return caixaDe<QHBoxLayout>(filhos, espaco, 1, Qt::AlignTop);
}

controles::Valor *knobComValor(QBoxLayout &linha, const QString &legenda, const std::string &chave, double diametro,
                               QRgb cor, QRgb corValor, double tamanhoValor) {
    auto *valor = new controles::Valor(chave, corValor, tamanhoValor);
    linha.addWidget(new controles::TextoLinha(legenda, tema::rot()));
    linha.addWidget(new controles::Knob(chave, diametro, cor));
    linha.addWidget(valor);
    return valor;
}

}  // namespace palco

/*
 * Stacks caption, knob and value in one column, with knob and value bound to the same parameter.
 */
#include "ui/controles/knob_rotulado.h"

#include <QVBoxLayout>

#include "ui/controles/knob.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"

namespace controles {

// chave is copied into the knob and the value, not moved, since both need it; the layout makes
// this widget the parent of all three.
KnobRotulado::KnobRotulado(std::string chave, QString legenda, double diametro, QRgb corKnob, QRgb corValor,
                           QWidget *parent)
    : QWidget(parent),
      legenda_(new TextoLinha(std::move(legenda), tema::rot(), Qt::AlignCenter)),
      knob_(new Knob(chave, diametro, corKnob)),
      valor_(new Valor(chave, corValor, 10.5)) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    coluna->addWidget(legenda_);
    coluna->addWidget(knob_, 0, Qt::AlignHCenter);
    coluna->addWidget(valor_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace controles

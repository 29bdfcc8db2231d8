/*
 * Keeps a text line equal to a parameter's formatted value, setting it once at construction and
 * again whenever the parameter's notifier fires.
 */
#include "ui/controles/valor.h"

#include "nucleo/estado/estado.h"
#include "ui/base/ligacao.h"

namespace controles {

Valor::Valor(std::string chave, QRgb cor, double tamanho, Qt::Alignment alinhamento, QWidget *parent)
    : TextoLinha({}, tema::mono(tamanho, {.cor = cor}), alinhamento, parent), v_(std::move(chave)) {
    definirTexto(v_.texto());
    ui::ligar(this, {&v_.estado.n(v_.chave)}, [this] { definirTexto(v_.texto()); });
}

}  // namespace controles

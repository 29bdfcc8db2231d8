/*
 * Ties a button to one parameter of the shared state. A tap only flips the stored value; the lit
 * look follows when ui::ligar reports that value changed.
 */
#include "ui/controles/chave.h"

#include "nucleo/estado/estado.h"
#include "ui/base/ligacao.h"

namespace controles {

Chave::Chave(std::string chave, QString rotulo, QRgb cor, QRgb corTextoAtivo, bool centrado, QWidget *parent)
    : Botao(std::move(rotulo), false, {}, {.cor = cor, .corTextoAtivo = corTextoAtivo, .centrado = centrado}, parent),
      v_(std::move(chave)) {
    definirAtivo(v_.estado.on(v_.chave));
    definirAcao([this] { v_.estado.alternar(v_.chave); });
    ui::ligar(this, {&v_.estado.n(v_.chave)}, [this] { definirAtivo(v_.estado.on(v_.chave)); });
}

}  // namespace controles

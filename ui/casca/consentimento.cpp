/*
 * Builds the two-button prompt, opens it as a modal over the given context and suspends until the
 * modal's result arrives. The button pressed closes the dialog with a Resposta value, and the end
 * of the coroutine turns that number into an optional bool.
 */
#include "ui/casca/consentimento.h"

#include <QBoxLayout>

#include "nucleo/base/idioma.h"
#include "ui/base/modal.h"
#include "ui/base/texto.h"
#include "ui/controles/dialogo.h"

namespace casca {

namespace {

using ui::q;

constexpr int largura = 420;
enum Resposta { naoPermitir = 0, permitir = 1 };

}  // namespace

nucleo::Tarefa<std::optional<bool>> perguntarConsentimento(QWidget *contexto) {
    using nucleo::idioma::t;
    auto *d = new controles::Dialogo(q(t("Dados de uso anônimos")));
    d->texto(q(t("Podemos medir de forma anônima quais telas e recursos você usa, para melhorar o app? Nada do que "
                 "você toca, grava ou importa é enviado. Dá para mudar quando quiser em MIDI & SETTINGS.")),
             tema::sans(13, {.peso = 500}));
    // Two outlined buttons of equal width side by side.
    auto *linha = new QHBoxLayout;
    linha->setSpacing(10);
    for (const auto &[texto, resposta] : {std::pair{"NÃO PERMITIR", naoPermitir}, std::pair{"PERMITIR", permitir}}) {
        auto *b = new controles::BotaoTexto(q(t(texto)), [d, r = resposta] { d->fechar(r); }, {.contornado = true});
        // The label's own width is ignored, so the equal stretch factors alone split the row and
        // the longer label gets no wider button.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        linha->addWidget(b, 1);
    }
    d->corpo()->addLayout(linha);
    // Neither a tap outside nor Escape answers for the player.
    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = largura, .fechaFora = false, .fechaEsc = false})
                      ->resultado();
    // Tested before the comparison below, which would otherwise turn a prompt closed without an
    // answer into a yes or a no.
    if (r == ui::Modal::cancelado) co_return std::nullopt;
    co_return r == permitir;
}

}  // namespace casca

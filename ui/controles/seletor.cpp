/*
 * Shows one parameter as a group of buttons and keeps the highlighted one in step with the state.
 * A tap writes the option's value; refazer() then runs through the binding and marks the matching
 * button, so a change from elsewhere is shown the same way as a tap.
 */
#include "ui/controles/seletor.h"

#include <QBoxLayout>
#include <cmath>

#include "nucleo/estado/estado.h"
#include "ui/base/fluxo.h"
#include "ui/base/ligacao.h"
#include "ui/controles/botao.h"

namespace controles {

namespace {

constexpr int espaco = 2;

}  // namespace

Seletor::Seletor(std::string chave, QStringList rotulos, Opcoes opcoes, QWidget *parent)
    : QWidget(parent), v_(std::move(chave)), opcoes_(std::move(opcoes)) {
    QLayout *layout;
    // expandir wins when vertical is set too.
    if (opcoes_.expandir)
        layout = new QHBoxLayout(this);
    else if (opcoes_.vertical)
        layout = new QVBoxLayout(this);
    else
        layout = new ui::Fluxo(espaco, espaco, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(espaco);
    const bool centrado = opcoes_.vertical || opcoes_.expandir;
    for (int i = 0; i < rotulos.size(); ++i) {
        auto *b = new Botao(rotulos[i], false,
                            [this, i] {
                                // The value is stored before aoEscolher runs, and the callback
                                // gets the option's index, not the value with the offset.
                                v_.estado.set(v_.chave, opcoes_.deslocamento + i);
                                if (opcoes_.aoEscolher) opcoes_.aoEscolher(i);
                            },
                            {.cor = opcoes_.cor, .corTextoAtivo = opcoes_.corTextoAtivo, .centrado = centrado});
        if (opcoes_.expandir) {
            // Ignoring the label's width lets the equal stretch factors alone divide the row.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            static_cast<QHBoxLayout *>(layout)->addWidget(b, 1);
        } else {
            layout->addWidget(b);
        }
        botoes_.push_back(b);
    }
    // The binding reacts to later changes, so the initial highlight is set here.
    refazer();
    ui::ligar(this, {&v_.estado.n(v_.chave)}, [this] { refazer(); });
}

// With an offset of 1, a value of 2.6 rounds to 3 and gives option 2; a value of 0 gives -1, which
// leaves no button active.
int Seletor::ativa() const {
    const long valor = std::lround(v_.valor());  // halves away from zero
    const long i = valor - opcoes_.deslocamento;
    return i >= 0 && i < long(botoes_.size()) ? int(i) : -1;
}

void Seletor::refazer() {
    const int a = ativa();
    for (int i = 0; i < int(botoes_.size()); ++i) botoes_[i]->definirAtivo(i == a);
}

}  // namespace controles

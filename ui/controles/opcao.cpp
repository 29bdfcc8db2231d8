/*
 * Builds the row of buttons for one configuration key and passes reads and writes to the shared
 * configuration. Which button is lit is settled from the stored value while the row is built.
 */
#include "ui/controles/opcao.h"

#include <QLabel>
#include <QVBoxLayout>

#include "nucleo/estado/estado.h"
#include "ui/base/fluxo.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"

namespace controles {

using nucleo::Json;

Json valorCfg(const std::string &chave) { return ui::estado().cfg.valor(chave); }

void escolher(const std::string &chave, const Json &valor) { ui::estado().cfg.definir(chave, valor); }

// The widget returned has no parent, so the caller must place it or delete it.
QWidget *opcao(const QString &titulo, const std::string &chave, const std::vector<Escolha> &escolhas,
               const QString &nota) {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(0);
    if (!titulo.isEmpty()) {
        v->addWidget(new TextoLinha(titulo, tema::rot()));
        v->addSpacing(3);
    }
    const Json atual = valorCfg(chave);
    auto *linha = new QWidget;
    auto *fluxo = new ui::Fluxo(3, 3, linha);
    for (const Escolha &e : escolhas) {
        // Equal as JSON: true never equals 1, nor "128" 128.
        auto *b = new Botao(e.rotulo, atual == e.valor, [chave, valor = e.valor] { escolher(chave, valor); });
        // The buttons of one row share this name, so a search by it finds them all; the label
        // tells them apart.
        b->setObjectName(QString::fromStdString("opcao:" + chave));
        fluxo->addWidget(b);
    }
    v->addWidget(linha);
    if (!nota.isEmpty()) {
        v->addSpacing(2);
        v->addWidget(paragrafo(nota, tema::rot(tema::textoSecundario)));
    }
    return w;
}

}  // namespace controles

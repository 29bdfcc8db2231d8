#include "ui/casca/casca_state.h"

#include <QWidget>
#include <optional>

#include "nucleo/base/tarefa.h"
#include "nucleo/servicos/medicao.h"
#include "ui/base/servicos.h"
#include "ui/casca/consentimento.h"

namespace casca {

namespace {

// The last page chosen in this run: a new shell state opens on it.
int ultimaTela = 0;

}  // namespace

CascaState::CascaState(QObject *parent) : QObject(parent), tela_(ultimaTela) {
    connect(this, &CascaState::novaTela, this, [](int i) { ui::medicao().tela(i); });
}

void CascaState::logarPrimeiraTela() {
    if (primeiraTelaLogada_ || !ui::medicao().ativa.valor()) return;
    primeiraTelaLogada_ = true;
    ui::medicao().tela(tela_);
}

void CascaState::talvezPedirConsentimento(QWidget *contexto) {
    if (!contexto->isVisible() || consentimentoAberto_ || !ui::medicao().pedirConsentimento.valor()) return;
    consentimentoAberto_ = true;
    // The answer is taken even if the shell is rebuilt meanwhile: the prompt
    // belongs to the window, and this state lives on.
    perguntarConsentimento(contexto).quandoPronta(this, [this](const nucleo::Tarefa<std::optional<bool>> &t) {
        consentimentoAberto_ = false;
        if (const std::optional<bool> resposta = t.resultado()) ui::medicao().responder(*resposta);
    });
}

void CascaState::irPara(int i) {
    if (i < 0 || i >= int(paginas.size())) return;
    if (i != tela_) emit novaTela(i);
    tela_ = i;
    ultimaTela = i;
    emit mostrar(i);
}

}  // namespace casca

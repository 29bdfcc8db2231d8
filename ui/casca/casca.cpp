#include "ui/casca/casca.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "nucleo/estado.h"
#include "ui/casca/abas_inferiores.h"
#include "ui/casca/aviso_sem_som.h"
#include "ui/casca/travavel.h"
#include "ui/servicos.h"
#include "ui/tema/tema.h"

namespace {

// The last page chosen in this run: a new shell state opens on it.
int ultimaTela = 0;

}  // namespace

ClasseLargura classeLargura(int largura) {
    return {.larga = largura >= 1100, .estreita = largura < 600, .rodapeCompacto = largura < 760};
}

CascaState::CascaState(QObject *parent) : QObject(parent), tela_(ultimaTela) {}

void CascaState::irPara(int i) {
    if (i < 0 || i >= int(paginas.size())) return;
    if (i != tela_) emit novaTela(i);
    tela_ = i;
    ultimaTela = i;
    emit mostrar(i);
}

Casca::Casca(CascaState &estado, QWidget *parent)
    : QWidget(parent), avisoSemSom_(new AvisoSemSom), pilha_(new QStackedWidget), abas_(new AbasInferiores(estado)) {
    // Column, top to bottom: header, setups bar, pad bar, no-audio banner,
    // the pages, footer, bottom tab bar (narrow), on-screen keyboard; the side
    // panel stands at its left in a wide window. Each piece takes its place
    // here as it is built.
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    QPalette fundo = pilha_->palette();
    fundo.setColor(QPalette::Window, QColor::fromRgba(tema::fundo));
    pilha_->setPalette(fundo);
    pilha_->setAutoFillBackground(true);
    for (const Pagina &p : paginas) {
        auto *pagina = new QWidget;
        pagina->setObjectName(QString::fromLatin1(p.nome));
        pagina->setAccessibleName(QString::fromUtf8(p.rotulo));
        pilha_->addWidget(pagina);
    }
    pilha_->setCurrentIndex(estado.tela());
    auto &travada = ui::estado().telaTravada;
    coluna->addWidget(avisoSemSom_);
    coluna->addWidget(new Travavel(pilha_, travada), 1);
    // The footer's place: locked with the pages.
    auto *rodape = new QWidget;
    rodape->setObjectName(QStringLiteral("rodape"));
    rodape->setFixedHeight(0);
    coluna->addWidget(new Travavel(rodape, travada));
    coluna->addWidget(abas_);
    abas_->setVisible(classe().estreita);

    connect(&estado, &CascaState::mostrar, pilha_, &QStackedWidget::setCurrentIndex);
}

void Casca::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    abas_->setVisible(classe().estreita);
}

#include "ui/casca/casca.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "nucleo/base/mensagem.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/medicao.h"
#include "ui/ajustes/ajustes.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/biblioteca_tela/biblioteca_tela.h"
#include "ui/camadas/camadas.h"
#include "ui/casca/abas_inferiores.h"
#include "ui/casca/aviso_sem_som.h"
#include "ui/casca/cabecalho.h"
#include "ui/casca/lateral.h"
#include "ui/casca/pilha.h"
#include "ui/casca/rodape.h"
#include "ui/casca/travavel.h"
#include "ui/controles/aviso.h"
#include "ui/pad/barra_pad.h"
#include "ui/palco/palco.h"
#include "ui/programas/dialogos.h"
#include "ui/programas/programas.h"
#include "ui/setups/barra_setups.h"
#include "ui/teclado_tela/teclado_tela.h"
#include "ui/tema/tema.h"

namespace casca {

namespace {

// The page for a place of the stack.
QWidget *novaPagina(const Pagina &p) {
    if (&p == &paginas[0]) return new palco::Palco;
    if (&p == &paginas[1]) return new camadas::Camadas;
    if (&p == &paginas[2]) return new biblioteca_tela::BibliotecaTela;
    if (&p == &paginas[3]) return new programas::Programas;
    return new ajustes::Ajustes;
}

// A page, or the plain widget that holds its place until it is built, named as the page.
QWidget *nomeada(QWidget *pagina, const Pagina &p) {
    pagina->setObjectName(QString::fromLatin1(p.nome));
    pagina->setAccessibleName(QString::fromUtf8(p.rotulo));
    return pagina;
}

}  // namespace

Casca::Casca(CascaState &estado, QWidget *parent)
    : QWidget(parent),
      estado_(estado),
      avisoSemSom_(new AvisoSemSom),
      pilha_(new PilhaPaginas),
      areaPaginas_(new Travavel(pilha_, ui::estado().telaTravada)),
      abas_(new AbasInferiores(estado)),
      cabecalho_(new Cabecalho(estado, classe())),
      rodape_(new Rodape(classe().rodapeCompacto, classe().estreita)),
      lateral_(new Lateral(estado)) {
    // Column, top to bottom: header, setups bar, pad bar, no-audio banner,
    // the pages, footer, bottom tab bar, on-screen keyboard; the side panel
    // stands at its left. All are made once; the window's width class shows
    // the tab bar only when narrow and the side panel only when wide.
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(lateral_);
    auto *coluna = new QVBoxLayout;
    coluna->setSpacing(0);
    raiz->addLayout(coluna, 1);

    QPalette fundo = pilha_->palette();
    fundo.setColor(QPalette::Window, QColor::fromRgba(tema::fundo));
    pilha_->setPalette(fundo);
    pilha_->setAutoFillBackground(true);
    // Only the page shown is built before the first frame; the others follow
    // in idle turns after it, or at once when asked for first.
    for (const Pagina &p : paginas) pilha_->addWidget(nomeada(new QWidget, p));
    construirPagina(estado.tela());
    pilha_->setCurrentIndex(estado.tela());
    auto &travada = ui::estado().telaTravada;
    coluna->addWidget(cabecalho_);
    coluna->addWidget(new setups::BarraSetups);
    coluna->addWidget(new pad::BarraPad);
    coluna->addWidget(avisoSemSom_);
    coluna->addWidget(areaPaginas_, 1);
    coluna->addWidget(new Travavel(rodape_, travada));  // locked with the pages
    coluna->addWidget(abas_);
    coluna->addWidget(new teclado_tela::TecladoTela);
    aplicarClasse();
    // The keyboard, the banner and the window all change the pages' room.
    areaPaginas_->installEventFilter(this);

    connect(&estado, &CascaState::mostrar, this, [this](int i) {
        construirPagina(i);
        pilha_->setCurrentIndex(i);
    });

    // The save shortcut works from anywhere in the window, also while the screen is locked.
    for (const QKeySequence &teclas : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto *atalho = new QShortcut(teclas, this);
        atalho->setContext(Qt::WindowShortcut);
        connect(atalho, &QShortcut::activated, this, [this] {
            if (ui::Modal::abertos(window()).empty()) programas::dialogoSalvar(this);
        });
    }
    setFocusPolicy(Qt::StrongFocus);

    nucleo::Medicao &medicao = ui::medicao();
    medicao.ativa.observar(this, [this] { estado_.logarPrimeiraTela(); });
    medicao.pedirConsentimento.observar(this, [this] { estado_.talvezPedirConsentimento(this); });
    estado_.logarPrimeiraTela();
    // Each failed write is told: the player must not take a change as kept.
    ui::estado().falhasAoGravar.observar(this, [this] {
        if (const auto &erro = ui::estado().erroAoGravar.valor())
            controles::aviso(
                this,
                ui::q(nucleo::idioma::t("Não foi possível salvar: {0}. O que mudou segue na memória e será "
                                        "gravado na próxima mudança.",
                                        {nucleo::idioma::traduzido(*erro)})),
                true);
    });
}

void Casca::showEvent(QShowEvent *evento) {
    QWidget::showEvent(evento);
    if (mostrada_) return;
    mostrada_ = true;
    setFocus();  // keys reach the window without a click first
    // After the first frame: the prompt goes over a window that is already drawn.
    QTimer::singleShot(0, this, [this] {
        estado_.talvezPedirConsentimento(this);
        avisarDanificados();
    });
}

// Once per start: stored texts that could not be read fully were kept aside.
void Casca::avisarDanificados() {
    const nucleo::Estado &e = ui::estado();
    if (e.copiasDanificadas.empty()) return;
    std::string chaves;
    for (const std::string &c : e.copiasDanificadas) chaves += (chaves.empty() ? "" : ", ") + c;
    controles::aviso(
        this,
        ui::q(nucleo::idioma::t("Alguns programas ou ajustes salvos não puderam ser lidos. Uma cópia do texto "
                                "original está em {0} ({1}).",
                                {e.ondeSalvo(), chaves})),
        true);
}

void Casca::paintEvent(QPaintEvent *) {
    // Once the first frame is out, the pages not shown are built in idle turns.
    if (std::exchange(restoAgendado_, true)) return;
    construirRestoDepois();
}

void Casca::construirPagina(int i) {
    if (feitas_[std::size_t(i)]) return;
    feitas_[std::size_t(i)] = true;
    delete pilha_->trocar(i, nomeada(novaPagina(paginas[std::size_t(i)]), paginas[std::size_t(i)]));
}

// One page per turn of the event loop, so a note played meanwhile waits for one page at most.
void Casca::construirRestoDepois() {
    QTimer::singleShot(0, this, [this] {
        const auto falta = std::find(feitas_.begin(), feitas_.end(), false);
        if (falta == feitas_.end()) return;
        construirPagina(int(falta - feitas_.begin()));
        construirRestoDepois();
    });
}

void Casca::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    aplicarClasse();
}

bool Casca::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == areaPaginas_ && evento->type() == QEvent::Resize) aplicarAltura();
    return QWidget::eventFilter(objeto, evento);
}

void Casca::aplicarAltura() {
    // The decision is on the room the padding would leave, so taking it does not undo it.
    const int folga = cabecalho_->folga() + Rodape::folga();
    const bool apertada = areaPaginas_->height() - (apertada_ ? folga : 0) < alturaPaginaMinima;
    if (apertada == apertada_) return;
    apertada_ = apertada;
    cabecalho_->definirApertado(apertada);
    rodape_->definirApertado(apertada);
}

void Casca::aplicarClasse() {
    const ClasseLargura c = classe();
    abas_->setVisible(c.estreita);
    lateral_->setVisible(c.larga);
    cabecalho_->definirClasse(c);
    rodape_->definirClasse(c.rodapeCompacto, c.estreita);
}

}  // namespace casca

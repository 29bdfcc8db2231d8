#include "ui/programas/programas.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/idioma.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"
#include "ui/dialogo.h"
#include "ui/fluxo.h"
#include "ui/gestos.h"
#include "ui/ligacao.h"
#include "ui/modal.h"
#include "ui/programas/dialogos.h"
#include "ui/rolagem.h"
#include "ui/servicos.h"
#include "ui/texto.h"

namespace {

using nucleo::idioma::t;

using ui::q;

constexpr int margem = 12;
constexpr int espacoPaineis = 10;
constexpr int larguraRenomear = 380;
constexpr int salvar = 1;

const Botao::Opcoes ambar{.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar};
const Botao::Opcoes notas{.cor = tema::contorno, .corTextoAtivo = tema::ambarClaro};
const Botao::Opcoes midiOut{.cor = tema::contorno, .corTextoAtivo = tema::verde};

bool naSetlist(const std::string &id) {
    const auto &s = ui::estado().setlist;
    return std::find(s.begin(), s.end(), id) != s.end();
}

void carregar(const std::string &id) { ui::estado().aplicarPreset(id); }

// The instruments of a program on one line: piano + sample, then the synth
// layers that are set.
std::string detalhe(const nucleo::Preset &p) {
    const nucleo::Biblioteca &b = ui::biblioteca();
    std::string s = b.nome(p.piano) + " + " + b.nome(p.sample);
    for (const std::string *camada : {&p.camadaA, &p.camadaB})
        if (!camada->empty()) s += " + " + b.nome(*camada);
    if (p.fabrica) s += t("  ·  fábrica");
    return s;
}

// The box of a row: lighter and outlined in cyan when it is the current program.
class CaixaLinha final : public QWidget {
public:
    explicit CaixaLinha(bool atual) : atual_(atual) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromRgba(atual_ ? tema::contorno : tema::elevado));
        p.setPen(atual_ ? QPen(QColor::fromRgba(tema::ciano), 1) : Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    bool atual_;
};

// Asks for a program's new name; applied only while the page that asked is shown.
nucleo::Tarefa<void> renomear(QWidget *contexto, std::string id) {
    QPointer<QWidget> abridor(contexto);
    const nucleo::Preset *programa = ui::estado().preset(id);
    if (!programa) co_return;
    auto *d = new ui::Dialogo(q(t("Renomear programa")));
    auto *campo = new QLineEdit(q(programa->nome));
    campo->setObjectName(QStringLiteral("nome"));
    campo->setInputMethodHints(Qt::ImhUppercaseOnly);
    campo->setFont(tema::fonteMono(13, 600));
    d->corpo()->addWidget(campo);
    QString texto;
    const auto fechar = [d, campo, &texto] {
        texto = campo->text();
        d->fechar(salvar);
    };
    d->botao(QStringLiteral("Cancelar"), ui::Modal::cancelado);
    d->acao(QStringLiteral("Salvar"), fechar, {.cor = tema::ciano, .negrito = true});
    QObject::connect(campo, &QLineEdit::returnPressed, d, fechar);
    campo->setFocus();
    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = larguraRenomear})->resultado();
    if (r == salvar && aindaNaTela(abridor)) ui::estado().renomear(id, texto.toStdString());
}

QWidget *painel(QVBoxLayout *&coluna) {
    auto *dentro = new QWidget;
    coluna = new QVBoxLayout(dentro);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(8);
    return new Painel(dentro, {10, 10, 10, 10});
}

QWidget *lugarLinhas(QVBoxLayout *&lugar) {
    auto *w = new QWidget;
    lugar = new QVBoxLayout(w);
    lugar->setContentsMargins(0, 0, 0, 0);
    return w;
}

}  // namespace

Programas::Programas(QWidget *parent)
    : QWidget(parent),
      paineis_(new QBoxLayout(QBoxLayout::TopToBottom)),
      tituloProgramas_(new TextoLinha({}, tema::mono(12, {.peso = 700}))),
      tituloSetlist_(new TextoLinha({}, tema::mono(12, {.peso = 700}))),
      limpar_(new Botao(q(t("LIMPAR")), false, [] { ui::estado().limparSetlist(); })),
      ajuda_(ui::paragrafo({}, tema::sans(12, {.cor = tema::textoSecundario}))),
      nome_(new QLineEdit) {
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(10);
    coluna->addWidget(new TextoLinha(QStringLiteral("SETLIST MANAGER"), tema::sans(15, {.peso = 700})));
    paineis_->setSpacing(espacoPaineis);
    coluna->addLayout(paineis_);
    coluna->addStretch(1);

    QVBoxLayout *programas = nullptr;
    painelProgramas_ = painel(programas);
    painelProgramas_->setObjectName(QStringLiteral("painelProgramas"));
    programas->addWidget(tituloProgramas_);
    auto *salvarLinha = new QHBoxLayout;
    salvarLinha->setSpacing(8);
    nome_->setObjectName(QStringLiteral("nomeNovo"));
    nome_->setPlaceholderText(q(t("nome do novo programa")));
    nome_->setInputMethodHints(Qt::ImhUppercaseOnly);
    nome_->setFont(tema::fonteMono(12));
    nome_->setFrame(false);
    nome_->setStyleSheet(
        QStringLiteral("QLineEdit { background: #0D0E11; border-radius: 2px; padding: 6px 8px; "
                       "color: #E3E2E6; }"));
    salvarLinha->addWidget(nome_, 1);
    salvarLinha->addWidget(new Botao(q(t("SALVAR ESTADO ATUAL")), true, [this] { salvarAtual(); },
                                     {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho}));
    programas->addLayout(salvarLinha);
    programas->addWidget(lugarLinhas(lugarProgramas_));
    programas->addStretch(1);

    QVBoxLayout *setlist = nullptr;
    painelSetlist_ = painel(setlist);
    painelSetlist_->setObjectName(QStringLiteral("painelSetlist"));
    auto *cabeca = new QHBoxLayout;
    cabeca->addWidget(tituloSetlist_, 1);
    cabeca->addWidget(limpar_);
    setlist->addLayout(cabeca);
    setlist->addWidget(ajuda_);
    setlist->addWidget(lugarLinhas(lugarSetlist_));
    setlist->addStretch(1);

    rolagem_ = ui::rolarPagina(this, conteudo);

    nucleo::Estado &e = ui::estado();
    // Bound to the scroll area: hidden by the page's stack it waits, and rebuilds once shown.
    ui::ligar(rolagem_, {&e.contadorCfg, &e.presetAtual, &e.editado}, [this] { refazer(); });
    arranjar();
    refazer();
}

void Programas::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    if ((evento->size().width() >= larguraLadoALado) != ladoALado_) arranjar();
}

// Side by side from 900 px, programs on the left; narrower, the setlist on top.
void Programas::arranjar() {
    ladoALado_ = width() >= larguraLadoALado;
    paineis_->removeWidget(painelProgramas_);
    paineis_->removeWidget(painelSetlist_);
    paineis_->setDirection(ladoALado_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const Qt::Alignment topo = ladoALado_ ? Qt::AlignTop : Qt::Alignment();
    if (ladoALado_) {
        paineis_->addWidget(painelProgramas_, 1, topo);
        paineis_->addWidget(painelSetlist_, 1, topo);
    } else {
        paineis_->addWidget(painelSetlist_);
        paineis_->addWidget(painelProgramas_);
    }
}

void Programas::refazer() {
    ++refeitas_;
    nucleo::Estado &e = ui::estado();
    tituloProgramas_->definirTexto(q(t("PROGRAMAS ({0})", {e.presets.size()})));
    tituloSetlist_->definirTexto(q(t("SETLIST DO SHOW ({0})", {e.setlist.size()})));
    const bool vazia = e.setlist.empty();
    limpar_->setVisible(!vazia);
    ajuda_->setText(
        q(vazia ? t("Vazia: os botões < > e o Program Change andam por todos os programas. Use \"+ SETLIST\" para "
                    "montar a ordem do show.")
                : t("Os botões < > e o Program Change do teclado seguem esta ordem (Program 1 = primeiro da lista). Os "
                    "instrumentos da setlist ficam pré-carregados na memória.")));

    delete linhasProgramas_;
    delete linhasSetlist_;
    linhasProgramas_ = new QWidget;
    linhasProgramas_->setObjectName(QStringLiteral("linhasProgramas"));
    linhasSetlist_ = new QWidget;
    linhasSetlist_->setObjectName(QStringLiteral("linhasSetlist"));
    auto *programas = new QVBoxLayout(linhasProgramas_);
    auto *setlist = new QVBoxLayout(linhasSetlist_);
    for (QVBoxLayout *l : {programas, setlist}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
    }
    for (const nucleo::Preset &p : e.presets) programas->addWidget(linha(p.id, -1, 0));
    if (!vazia) {
        const std::vector<nucleo::Preset> ativos = e.ativos();
        for (std::size_t i = 0; i < ativos.size(); ++i)
            setlist->addWidget(linha(ativos[i].id, int(i), int(ativos.size())));
    }
    lugarProgramas_->addWidget(linhasProgramas_);
    lugarSetlist_->addWidget(linhasSetlist_);
    // Now, not at a later turn as a layout would: a picture taken meanwhile shows them.
    linhasProgramas_->show();
    linhasSetlist_->show();
}

// Saves the sound of the moment under the typed name, or a numbered one.
void Programas::salvarAtual() {
    nucleo::Estado &e = ui::estado();
    std::string nome = nome_->text().toStdString();
    if (nome.empty()) {
        const auto doUsuario =
            std::count_if(e.presets.begin(), e.presets.end(), [](const auto &p) { return !p.fabrica; });
        nome = t("PROGRAMA {0}", {doUsuario + 1});
    }
    const nucleo::Preset novo = e.salvarComo(nome);
    nome_->clear();
    aviso(this, q(t("Programa \"{0}\" salvo.", {novo.nome})));
}

// One program: a line that loads it and its buttons. posicao >= 0 for a
// setlist row, whose buttons move it or take it out.
QWidget *Programas::linha(const std::string &id, int posicao, int tamanhoSetlist) {
    nucleo::Estado &e = ui::estado();
    const nucleo::Preset &p = *e.preset(id);
    const bool atual = e.presetAtual.valor() == id;
    const bool editado = atual && e.editado.valor();

    auto *caixa = new CaixaLinha(atual);
    caixa->setObjectName(QStringLiteral("linha"));
    caixa->setProperty("id", q(id));
    auto *coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(8, 6, 8, 8);
    coluna->setSpacing(6);

    auto *toque = new QWidget;
    toque->setObjectName(QStringLiteral("toque"));
    auto *linhaTopo = new QHBoxLayout(toque);
    linhaTopo->setContentsMargins(0, 0, 0, 0);
    linhaTopo->setSpacing(8);
    if (posicao >= 0) {
        auto *numero = new TextoLinha(QStringLiteral("%1").arg(posicao + 1, 2, 10, QLatin1Char('0')),
                                      tema::mono(13, {.cor = tema::ambar, .peso = 700}));
        numero->setObjectName(QStringLiteral("posicao"));
        linhaTopo->addWidget(numero);
    }
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *nome = new TextoLinha(q(p.nome), tema::mono(12, {.cor = atual ? tema::ciano : tema::texto, .peso = 700}));
    nome->setObjectName(QStringLiteral("nome"));
    auto *sub = new TextoLinha(q(detalhe(p)), tema::mono(9, {.cor = tema::textoRotulo}));
    sub->setObjectName(QStringLiteral("detalhe"));
    textos->addWidget(nome);
    textos->addWidget(sub);
    linhaTopo->addLayout(textos, 1);
    if (editado) {
        auto *marca = new TextoLinha(q(t("EDITADO")), tema::mono(9, {.cor = tema::vermelho, .peso = 700}));
        marca->setObjectName(QStringLiteral("editado"));
        linhaTopo->addWidget(marca);
    }
    if (atual) {
        auto *luz = new Led(editado ? tema::vermelho : tema::ciano, true, 8);
        luz->setObjectName(QStringLiteral("luz"));
        linhaTopo->addWidget(luz);
    }
    auto *gestos = new ui::Gestos(toque);
    gestos->aoTocar = [id] { carregar(id); };
    coluna->addWidget(toque);

    auto *botoes = new ui::Fluxo(5, 5);
    const auto botao = [botoes](const QString &rotulo, bool ativo, std::function<void()> acao,
                                const Botao::Opcoes &o = {}) { botoes->addWidget(new Botao(rotulo, ativo, acao, o)); };
    botao(q(t("CARREGAR")), atual, [id] { carregar(id); });
    botao(
        q(t("NOTAS")), !p.notas.empty(), [this, id] { dialogoNotas(this, id); }, notas);
    const bool temMidi = !p.midiOut.empty();
    botao(
        temMidi ? QStringLiteral("MIDI OUT ●") : QStringLiteral("MIDI OUT"), temMidi,
        [this, id] { dialogoMidiOut(this, id); }, midiOut);
    if (posicao < 0) {
        // The button does what it says, even tapped again before the page rebuilds.
        const bool dentro = naSetlist(id);
        botao(
            dentro ? q(t("NA SETLIST")) : QStringLiteral("+ SETLIST"), dentro,
            [id, dentro] { ui::estado().naSetlist(id, !dentro); }, ambar);
    } else {
        const auto mover = [posicao](bool pode, int para) -> std::function<void()> {
            if (!pode) return {};
            return [posicao, para] { ui::estado().moverNaSetlist(posicao, para); };
        };
        botao(QStringLiteral("▲"), false, mover(posicao >= 1, posicao - 1));
        botao(QStringLiteral("▼"), false, mover(posicao < tamanhoSetlist - 1, posicao + 1));
        botao(q(t("TIRAR")), false, [id] { ui::estado().naSetlist(id, false); });
    }
    if (posicao < 0 && !p.fabrica) {
        botao(q(t("SOBRESCREVER")), false, [this, id] {
            ui::estado().sobrescrever(id);
            if (const nucleo::Preset *salvo = ui::estado().preset(id))
                aviso(this, q(t("\"{0}\" atualizado com o estado atual.", {salvo->nome})));
        });
        botao(q(t("RENOMEAR")), false, [this, id] { renomear(this, id); });
        botao(q(t("APAGAR")), false, [id] { ui::estado().apagarPreset(id); });
    }
    coluna->addLayout(botoes);
    return caixa;
}

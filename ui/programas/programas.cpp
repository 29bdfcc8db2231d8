#include "ui/programas/programas.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>
#include <unordered_map>

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/idioma.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"
#include "ui/cursor_texto.h"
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
using ui::tq;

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
    auto *d = new ui::Dialogo(tq("Renomear programa"));
    auto *campo = new QLineEdit(q(programa->nome));
    ui::cursorCiano(campo);
    campo->setObjectName(QStringLiteral("nome"));
    campo->setInputMethodHints(Qt::ImhUppercaseOnly);
    campo->setFont(tema::fonteMono(13, 600));
    d->corpo()->addWidget(campo);
    QString texto;
    const auto fechar = [d, campo, &texto] {
        texto = campo->text();
        d->fechar(salvar);
    };
    d->botao(tq("Cancelar"), ui::Modal::cancelado);
    d->acao(tq("Salvar"), fechar, {.cor = tema::ciano, .negrito = true});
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

// The rows of one panel, in a widget of their own.
QWidget *lugarLinhas(QVBoxLayout *&coluna, const char *nome) {
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(nome));
    coluna = new QVBoxLayout(w);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(6);
    return w;
}

}  // namespace

// The library's names of the references, each looked up once per rebuild:
// two hundred programs share a handful of instruments.
class Programas::Nomes {
public:
    // The instruments of a program on one line: piano + sample, then the
    // synth layers that are set.
    std::string detalhe(const nucleo::Preset &p) {
        std::string s = de(p.piano) + " + " + de(p.sample);
        for (const std::string *camada : {&p.camadaA, &p.camadaB})
            if (!camada->empty()) s += " + " + de(*camada);
        if (p.fabrica) s += t("  ·  fábrica");
        return s;
    }

private:
    const std::string &de(const std::string &ref) {
        const auto it = nomes_.find(ref);
        if (it != nomes_.end()) return it->second;
        return nomes_.emplace(ref, ui::biblioteca().nome(ref)).first->second;
    }

    std::unordered_map<std::string, std::string> nomes_;
};

Programas::Programas(QWidget *parent)
    : QWidget(parent),
      paineis_(new QBoxLayout(QBoxLayout::TopToBottom)),
      tituloProgramas_(new TextoLinha({}, tema::mono(12, {.peso = 700}))),
      tituloSetlist_(new TextoLinha({}, tema::mono(12, {.peso = 700}))),
      limpar_(new Botao(tq("LIMPAR"), false, [] { ui::estado().limparSetlist(); })),
      ajuda_(ui::paragrafo({}, tema::sans(12, {.cor = tema::textoSecundario}))),
      nome_(ui::campoDaPagina(12)) {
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
    nome_->setPlaceholderText(tq("nome do novo programa"));
    nome_->setInputMethodHints(Qt::ImhUppercaseOnly);
    salvarLinha->addWidget(nome_, 1);
    salvarLinha->addWidget(new Botao(tq("SALVAR ESTADO ATUAL"), true, [this] { salvarAtual(); },
                                     {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho}));
    programas->addLayout(salvarLinha);
    programas->addWidget(lugarLinhas(linhasProgramas_.coluna, "linhasProgramas"));
    programas->addStretch(1);

    QVBoxLayout *setlist = nullptr;
    painelSetlist_ = painel(setlist);
    painelSetlist_->setObjectName(QStringLiteral("painelSetlist"));
    auto *cabeca = new QHBoxLayout;
    cabeca->addWidget(tituloSetlist_, 1);
    cabeca->addWidget(limpar_);
    setlist->addLayout(cabeca);
    setlist->addWidget(ajuda_);
    setlist->addWidget(lugarLinhas(linhasSetlist_.coluna, "linhasSetlist"));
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

    Nomes nomes;
    std::vector<VistaLinha> programas, setlist;
    for (const nucleo::Preset &p : e.presets) programas.push_back(vistaDe(p, -1, 0, nomes));
    const std::vector<nucleo::Preset> ativos = vazia ? std::vector<nucleo::Preset>{} : e.ativos();
    for (std::size_t i = 0; i < ativos.size(); ++i) setlist.push_back(vistaDe(ativos[i], int(i), ativos.size(), nomes));
    refazerLinhas(linhasProgramas_, programas);
    refazerLinhas(linhasSetlist_, setlist);
}

Programas::VistaLinha Programas::vistaDe(const nucleo::Preset &p, int posicao, std::size_t tamanhoSetlist,
                                         Nomes &nomes) const {
    const nucleo::Estado &e = ui::estado();
    VistaLinha v;
    v.id = p.id;
    v.posicao = posicao;
    v.sobe = posicao >= 1;
    v.desce = posicao >= 0 && std::size_t(posicao) + 1 < tamanhoSetlist;
    v.nome = p.nome;
    v.detalhe = nomes.detalhe(p);
    v.atual = e.presetAtual.valor() == p.id;
    v.editado = v.atual && e.editado.valor();
    v.notas = !p.notas.empty();
    v.midiOut = !p.midiOut.empty();
    v.naSetlist = posicao < 0 && naSetlist(p.id);
    v.fabrica = p.fabrica;
    return v;
}

// A row that would come out as it stands is kept: a change elsewhere (a pad
// slider, a setup) rebuilds nothing, a new current program two rows.
void Programas::refazerLinhas(Linhas &linhas, const std::vector<VistaLinha> &vistas) {
    std::unordered_multimap<std::string, std::pair<VistaLinha, QWidget *>> antes;
    for (auto &feita : linhas.feitas) antes.emplace(feita.first.id, std::move(feita));
    linhas.feitas.clear();
    std::vector<QWidget *> ordem, novas;
    for (const VistaLinha &v : vistas) {
        const auto [de, ate] = antes.equal_range(v.id);
        const auto velha = std::find_if(de, ate, [&](const auto &a) { return a.second.first == v; });
        QWidget *w = nullptr;
        if (velha != ate) {
            w = velha->second.second;
            antes.erase(velha);
        } else {
            w = linha(v);
            novas.push_back(w);
        }
        linhas.feitas.emplace_back(v, w);
        ordem.push_back(w);
    }
    for (const auto &[id, feita] : antes) delete feita.second;
    if (ordem == linhas.ordem) return;
    // Each row shown into a column on screen would lay the whole column out
    // again at once: the column waits until every row is in its place.
    linhas.coluna->setEnabled(false);
    for (std::size_t i = 0; i < ordem.size(); ++i) {
        const QLayoutItem *aqui = linhas.coluna->itemAt(int(i));
        if (aqui && aqui->widget() == ordem[i]) continue;
        if (const int onde = linhas.coluna->indexOf(ordem[i]); onde >= 0) delete linhas.coluna->takeAt(onde);
        linhas.coluna->insertWidget(int(i), ordem[i]);
    }
    // Now, not at a later turn as a layout would: a picture taken meanwhile shows them.
    for (QWidget *w : novas) w->show();
    linhas.coluna->setEnabled(true);
    linhas.coluna->activate();
    linhas.ordem = std::move(ordem);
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
QWidget *Programas::linha(const VistaLinha &v) {
    const std::string &id = v.id;
    const int posicao = v.posicao;
    const bool atual = v.atual, editado = v.editado;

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
    auto *nome = new TextoLinha(q(v.nome), tema::mono(12, {.cor = atual ? tema::ciano : tema::texto, .peso = 700}));
    nome->setObjectName(QStringLiteral("nome"));
    auto *sub = new TextoLinha(q(v.detalhe), tema::mono(9, {.cor = tema::textoRotulo}));
    sub->setObjectName(QStringLiteral("detalhe"));
    textos->addWidget(nome);
    textos->addWidget(sub);
    linhaTopo->addLayout(textos, 1);
    if (editado) {
        auto *marca = new TextoLinha(tq("EDITADO"), tema::mono(9, {.cor = tema::vermelho, .peso = 700}));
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
    botao(tq("CARREGAR"), atual, [id] { carregar(id); });
    botao(
        tq("NOTAS"), v.notas, [this, id] { dialogoNotas(this, id); }, notas);
    const bool temMidi = v.midiOut;
    botao(
        temMidi ? QStringLiteral("MIDI OUT ●") : QStringLiteral("MIDI OUT"), temMidi,
        [this, id] { dialogoMidiOut(this, id); }, midiOut);
    if (posicao < 0) {
        // The button does what it says, even tapped again before the page rebuilds.
        const bool dentro = v.naSetlist;
        botao(
            dentro ? tq("NA SETLIST") : QStringLiteral("+ SETLIST"), dentro,
            [id, dentro] { ui::estado().naSetlist(id, !dentro); }, ambar);
    } else {
        const auto mover = [posicao](bool pode, int para) -> std::function<void()> {
            if (!pode) return {};
            return [posicao, para] { ui::estado().moverNaSetlist(posicao, para); };
        };
        botao(QStringLiteral("▲"), false, mover(v.sobe, posicao - 1));
        botao(QStringLiteral("▼"), false, mover(v.desce, posicao + 1));
        botao(tq("TIRAR"), false, [id] { ui::estado().naSetlist(id, false); });
    }
    if (posicao < 0 && !v.fabrica) {
        botao(tq("SOBRESCREVER"), false, [this, id] {
            ui::estado().sobrescrever(id);
            if (const nucleo::Preset *salvo = ui::estado().preset(id))
                aviso(this, q(t("\"{0}\" atualizado com o estado atual.", {salvo->nome})));
        });
        botao(tq("RENOMEAR"), false, [this, id] { renomear(this, id); });
        botao(tq("APAGAR"), false, [id] { ui::estado().apagarPreset(id); });
    }
    coluna->addLayout(botoes);
    return caixa;
}

#include "ui/palco/pecas.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/caixa.h"
#include "ui/base/encolhivel.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/chave.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/regras.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/tema/brilho.h"

namespace palco {
namespace {

using nucleo::idioma::t;
using ui::q;

constexpr QRgb claroDestaque = tema::textoVermelho;
constexpr QRgb seloDestaque = tema::vermelhoClaro;
constexpr QRgb mutado = tema::textoRotulo;
constexpr int espacoLinhas = 8;
constexpr double raioCartao = 4;
const tema::Sombra sombraCartao{QColor(0, 0, 0, 115), 6, {0, 2}, 0};

// A dot of the engine colour in the title bar.
class Ponto final : public QWidget {
public:
    Ponto(QColor cor) : cor_(cor) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cor_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor cor_;
};

// Text on a small dark chip.
class Selo final : public QWidget {
public:
    Selo(QString texto, QRgb cor) : texto_(new TextoLinha(std::move(texto), tema::mono(9, {.cor = cor}))) {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(5, 2, 5, 2);
        l->addWidget(texto_);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::poco));
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    TextoLinha *texto_;
};

class BarraTitulo final : public QWidget {
public:
    explicit BarraTitulo(QRgb fundo) : fundo_(fundo) {
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(fundo_));
        QPainterPath c;
        c.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 4), 4, 4);
        p.setClipRect(rect());
        p.drawPath(c);
    }

private:
    QRgb fundo_;
};

}  // namespace

int indiceMotor(const std::string &motor) {
    for (int i = 0; i < int(tema::motores.size()); ++i)
        if (motor == tema::motores[std::size_t(i)].palavra) return i;
    return 0;
}

template <class Caixa>
QWidget *caixaDe(std::initializer_list<QWidget *> filhos, int espaco, int peso, Qt::Alignment alinhamento) {
    auto *w = new QWidget;
    auto *l = ui::caixa<Caixa>(w, espaco);
    for (QWidget *f : filhos) l->addWidget(f, peso, alinhamento);
    return w;
}

QWidget *coluna(std::initializer_list<QWidget *> filhos, int espaco) {
    return caixaDe<QVBoxLayout>(filhos, espaco, 0, Qt::AlignHCenter);
}

QWidget *linha(std::initializer_list<QWidget *> filhos, int espaco) {
    return caixaDe<QHBoxLayout>(filhos, espaco, 1, Qt::AlignTop);
}

Valor *knobComValor(QBoxLayout &linha, const QString &legenda, const std::string &chave, double diametro, QRgb cor,
                    QRgb corValor, double tamanhoValor) {
    auto *valor = new Valor(chave, corValor, tamanhoValor);
    linha.addWidget(new TextoLinha(legenda, tema::rot()));
    linha.addWidget(new Knob(chave, diametro, cor));
    linha.addWidget(valor);
    return valor;
}

// ---- Lines of text ----

Linhas::Linhas(QString texto, tema::Estilo estilo, int maxLinhas, QWidget *parent)
    : QWidget(parent), texto_(std::move(texto)), estilo_(std::move(estilo)), maxLinhas_(maxLinhas) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void Linhas::definirTexto(const QString &texto) {
    if (texto == texto_) return;
    texto_ = texto;
    updateGeometry();
    update();
}

QStringList Linhas::visiveis() const { return quebrarLinhas(texto_, estilo_.fonte, std::max(width(), 1), maxLinhas_); }

int Linhas::heightForWidth(int largura) const {
    const int n = int(quebrarLinhas(texto_, estilo_.fonte, std::max(largura, 1), maxLinhas_).size());
    return int(std::ceil(std::max(n, 1) * QFontMetricsF(estilo_.fonte).lineSpacing()));
}

QSize Linhas::sizeHint() const {
    const int w = int(std::ceil(QFontMetricsF(estilo_.fonte).horizontalAdvance(texto_))) + 1;
    return {w, heightForWidth(w)};
}

QSize Linhas::minimumSizeHint() const { return {0, heightForWidth(40)}; }

void Linhas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(estilo_.fonte);
    p.setPen(estilo_.cor);
    const double h = QFontMetricsF(estilo_.fonte).lineSpacing();
    double y = 0;
    for (const QString &l : visiveis()) {
        tema::desenharTexto(p, QRectF(0, y, width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l);
        y += h;
    }
}

// ---- Engine switch ----

ChaveMotor::ChaveMotor(const std::string &motor, bool destaque, QWidget *parent)
    : QWidget(parent),
      chave_(motor + ".on"),
      cor_(destaque ? tema::ciano : tema::motores[std::size_t(indiceMotor(motor))].cor),
      led_(new Led(cor_, false)),
      texto_(new TextoLinha({}, tema::mono(9.5, {.peso = 700}))) {
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(7, 4, 7, 4);
    l->setSpacing(6);
    l->addWidget(led_);
    l->addWidget(texto_);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { ui::estado().alternar(chave_); };
    nucleo::Estado &e = ui::estado();
    const auto refazer = [this, &e] {
        const bool on = e.on(chave_);
        led_->definir(cor_, on);
        texto_->definirTexto(on ? QStringLiteral("ACTIVE") : QStringLiteral("MUTED"));
        texto_->definirEstilo(tema::mono(9.5, {.cor = on ? tema::texto : mutado, .peso = 700}));
    };
    refazer();
    ui::ligar(this, {&e.n(chave_)}, refazer);
}

void ChaveMotor::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
}

// ---- Card frame ----

Cartao::Cartao(const std::string &motor, const QString &titulo, const QString &selo, bool destaque,
               std::initializer_list<QWidget *> linhas, QWidget *parent)
    : QWidget(parent),
      barra_(new BarraTitulo(destaque ? tema::vermelho : tema::contorno)),
      titulo_(new TextoLinha(titulo, tema::sans(14, {.cor = tema::texto, .peso = 700}))),
      chave_(new ChaveMotor(motor, destaque)) {
    const QRgb cor = destaque ? claroDestaque : tema::motores[std::size_t(indiceMotor(motor))].cor;
    auto *linhaTitulo = new QHBoxLayout(barra_);
    linhaTitulo->setContentsMargins(10, 6, 8, 6);
    linhaTitulo->setSpacing(6);
    linhaTitulo->addWidget(new Ponto(QColor::fromRgba(cor)));
    QColor fraca = QColor::fromRgba(cor);
    fraca.setAlphaF(0.4);
    linhaTitulo->addWidget(new Ponto(fraca));
    auto *textos = new QWidget;
    auto *fluxo = new ui::Fluxo(8, 2, textos);
    fluxo->setContentsMargins(2, 0, 0, 0);
    fluxo->addWidget(titulo_);
    fluxo->addWidget(new Selo(selo, destaque ? seloDestaque : cor));
    linhaTitulo->addWidget(textos, 1, Qt::AlignVCenter);
    linhaTitulo->addWidget(chave_, 0, Qt::AlignVCenter);

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(barra_);
    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(8, 8, 8, 8);
    corpo->setSpacing(espacoLinhas);
    for (QWidget *w : linhas) corpo->addWidget(w);
    corpo->addStretch(1);
    coluna->addLayout(corpo, 1);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The shadow spills past the card: that part is painted under it, in its parent.
    const int margem = tema::margemDesfoque(sombraCartao.sigma()) + int(std::ceil(sombraCartao.deslocamento.y()));
    new tema::Halo(this, margem, [this](QPainter &p) { pintarSombra(p); });
}

void Cartao::pintarSombra(QPainter &p) const { tema::pintarSombraCaixa(p, QRectF(rect()), raioCartao, sombraCartao); }

void Cartao::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    {
        // Inside the box the shadow shows only past the rounded corners.
        const int r = int(std::ceil(raioCartao));
        QRegion cantos;
        for (const QPoint c : {rect().topLeft(), rect().topRight() - QPoint(r - 1, 0),
                               rect().bottomLeft() - QPoint(0, r - 1), rect().bottomRight() - QPoint(r - 1, r - 1)})
            cantos += QRect(c, QSize(r, r));
        p.save();
        p.setClipRegion(cantos);
        pintarSombra(p);
        p.restore();
    }
    QLinearGradient fundo(0, 0, 0, height());
    fundo.setColorAt(0, QColor::fromRgba(tema::superficie));
    fundo.setColorAt(1, QColor::fromRgba(tema::fundo));
    p.setPen(QPen(QColor::fromRgba(tema::bordaVisor), 1));
    p.setBrush(fundo);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), raioCartao, raioCartao);
}

// ---- Engine strip ----

FaixaMotor::FaixaMotor(const std::string &motor, QWidget *parent) : QWidget(parent) {
    const tema::Motor &m = tema::motores[std::size_t(indiceMotor(motor))];
    auto *caixaEsquerda = new QWidget;
    auto *esquerda = ui::caixa<QVBoxLayout>(caixaEsquerda, 2);
    esquerda->addWidget(new TextoLinha(QStringLiteral("LEVEL"), tema::rot()));
    esquerda->addWidget(new Knob(motor + ".level", 48, m.cor), 0, Qt::AlignLeft);
    esquerda->addWidget(new Valor(motor + ".level", tema::texto, 11, Qt::AlignLeft | Qt::AlignVCenter));

    auto *caixaDireita = new QWidget;
    auto *direita = ui::caixa<QVBoxLayout>(caixaDireita, 4);
    direita->addWidget(new Passo(motor + ".oct", mutado), 0, Qt::AlignRight);
    direita->addWidget(new Passo(motor + ".bend", mutado), 0, Qt::AlignRight);
    auto *zonas = new QHBoxLayout;
    zonas->setSpacing(2);
    zonas->addWidget(new TextoLinha(QStringLiteral("ZONE "), tema::rot()));
    for (const auto &[sufixo, rotulo] : {std::pair{".zlo", "LO"}, std::pair{".zmid", "MID"}, std::pair{".zhi", "HI"}})
        zonas->addWidget(new Chave(motor + sufixo, QString::fromLatin1(rotulo), m.cor, m.textoSobre, true));
    direita->addLayout(zonas);

    // Side by side only where both keep their size; in a narrower strip the
    // controls go under the level rather than shrink past reading and touch.
    const int larguraEsquerda = caixaEsquerda->sizeHint().width();
    const int larguraDireita = caixaDireita->sizeHint().width();
    auto *linha = new LinhaDupla(caixaEsquerda, new ui::Encolhivel(caixaDireita, Qt::AlignRight | Qt::AlignVCenter),
                                 larguraEsquerda, larguraDireita, larguraEsquerda + espacoLinhas + larguraDireita);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Painel(linha, {8, 8, 8, 8}, tema::elevado));
}

// ---- Two-part row ----

LinhaDupla::LinhaDupla(QWidget *primeira, QWidget *segunda, int peso1, int peso2, double quebra, QWidget *parent)
    : QWidget(parent), primeira_(primeira), segunda_(segunda), peso1_(peso1), peso2_(peso2), quebra_(quebra) {
    for (QWidget *w : {primeira_, segunda_}) {
        w->setParent(this);
        w->installEventFilter(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int LinhaDupla::alturaDe(const QWidget *w, int largura) {
    const int h = w->hasHeightForWidth() ? w->heightForWidth(largura) : -1;
    return h >= 0 ? h : w->sizeHint().height();
}

int LinhaDupla::heightForWidth(int largura) const {
    if (largura >= quebra_) {
        const int l1 = (largura - espacoLinhas) * peso1_ / (peso1_ + peso2_);
        return std::max(alturaDe(primeira_, l1), alturaDe(segunda_, largura - espacoLinhas - l1));
    }
    return alturaDe(primeira_, largura) + espacoLinhas + alturaDe(segunda_, largura);
}

QSize LinhaDupla::sizeHint() const {
    const QSize a = primeira_->sizeHint(), b = segunda_->sizeHint();
    const int largura = a.width() + espacoLinhas + b.width();
    return {largura, heightForWidth(largura)};
}

QSize LinhaDupla::minimumSizeHint() const {
    return {std::max(primeira_->minimumSizeHint().width(), segunda_->minimumSizeHint().width()), 0};
}

void LinhaDupla::resizeEvent(QResizeEvent *) { arranjar(); }

void LinhaDupla::arranjar() {
    const int w = width();
    ladoALado_ = w >= quebra_;
    if (ladoALado_) {
        const int l1 = (w - espacoLinhas) * peso1_ / (peso1_ + peso2_);
        primeira_->setGeometry(0, 0, l1, height());
        segunda_->setGeometry(l1 + espacoLinhas, 0, w - espacoLinhas - l1, height());
    } else {
        const int h1 = alturaDe(primeira_, w);
        primeira_->setGeometry(0, 0, w, h1);
        segunda_->setGeometry(0, h1 + espacoLinhas, w, std::max(0, height() - h1 - espacoLinhas));
    }
}

bool LinhaDupla::eventFilter(QObject *objeto, QEvent *evento) {
    // A part that changed its size moves the row's height and its parts.
    if (evento->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arranjar();
    }
    return QWidget::eventFilter(objeto, evento);
}

// ---- Slot display ----

OledSlot::OledSlot(int slot, QRgb acento, QWidget *parent)
    : QWidget(parent),
      slot_(slot),
      acento_(acento),
      fonte_(new TextoLinha({}, tema::rot(acento))),
      nome_(new TextoLinha({}, tema::mono(19, {.cor = acento, .peso = 700}))),
      erro_(new Linhas({}, tema::mono(9.5, {.cor = tema::vermelhoErro}), 2)),
      carregando_(new TextoLinha({}, tema::rot(tema::textoSecundario))),
      progresso_(new Barra(0, acento, 5)),
      detalhe_(new TextoLinha({}, tema::rot(tema::textoSecundario))),
      blocoMemoria_(new QWidget),
      memoria_(new TextoLinha({}, tema::mono(9.5, {.cor = tema::texto}), Qt::AlignRight | Qt::AlignVCenter)),
      barraMemoria_(new Barra(0, acento, 5)) {
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    auto *topo = new QHBoxLayout;
    topo->addWidget(fonte_, 1);
    topo->addWidget(new TextoLinha(q(t("TROCAR ▾")), tema::rot(tema::ambar)));
    coluna->addLayout(topo);
    coluna->addWidget(nome_);
    coluna->addWidget(erro_);
    auto *memoria = new QVBoxLayout(blocoMemoria_);
    memoria->setContentsMargins(0, 4, 0, 0);
    memoria->setSpacing(3);
    auto *linhaMemoria = new QHBoxLayout;
    linhaMemoria->addWidget(new TextoLinha(QStringLiteral("SAMPLE RAM"), tema::rot()));
    linhaMemoria->addWidget(memoria_, 1);
    memoria->addLayout(linhaMemoria);
    memoria->addWidget(barraMemoria_);
    // Loading and loaded share one place as tall as the taller: a load that
    // starts or ends leaves the card's size, and so the whole page, alone.
    auto *paginaCarregando = new QWidget;
    auto *carregando = ui::caixa<QVBoxLayout>(paginaCarregando, 2);
    carregando->addWidget(carregando_);
    carregando->addSpacing(2);
    carregando->addWidget(progresso_);
    carregando->addStretch(1);
    auto *paginaCarregada = new QWidget;
    auto *carregada = ui::caixa<QVBoxLayout>(paginaCarregada, 2);
    carregada->addSpacing(2);
    carregada->addWidget(detalhe_);
    carregada->addWidget(blocoMemoria_);
    carregada->addStretch(1);
    lugarDoEstado_ = new QWidget;
    estados_ = new QStackedLayout(lugarDoEstado_);
    estados_->addWidget(paginaCarregando);
    estados_->addWidget(paginaCarregada);
    coluna->addWidget(lugarDoEstado_);
    coluna->addStretch(1);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Oled(conteudo));
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { seletor_instrumento::escolherInstrumento(this, slot_); };

    refazer();
    refazerMemoria();
    ui::ligar(this, {&ui::estado().slot(std::size_t(slot_))}, [this] { refazer(); });
    ui::ligar(this, {&ui::motor().ticks()}, [this] { refazerMemoria(); });
}

void OledSlot::refazer() {
    const nucleo::SlotInfo &s = ui::estado().slot(std::size_t(slot_)).valor();
    const std::optional<nucleo::ItemBiblioteca> item = s.ref.empty() ? std::nullopt : ui::biblioteca().item(s.ref);
    fonte_->definirTexto(q(item ? t(item->categoria) + " · " + item->selo : t("BIBLIOTECA")).toUpper());
    nome_->definirTexto(q(s.nome).toUpper());
    nome_->definirEstilo(tema::mono(19, {.cor = s.erro ? tema::vermelhoErro : acento_, .peso = 700}));
    const bool erro = s.erro.has_value(), carregando = !erro && s.carregando;
    erro_->setVisible(erro);
    erro_->definirTexto(erro ? q(nucleo::idioma::traduzido(*s.erro)) : QString());
    lugarDoEstado_->setVisible(!erro);
    estados_->setCurrentIndex(carregando ? 0 : 1);
    if (carregando) {
        carregando_->definirTexto(q(textoCarregando(s)));
        progresso_->definirFracao(fracao(s.progresso));
    }
    detalhe_->definirTexto(q(nucleo::idioma::traduzido(s.detalhe)).toUpper());
}

void OledSlot::refazerMemoria() {
    const nucleo::Medidores &m = ui::motor().medidores();
    const Memoria mem = palco::memoria(m.memoriaMiB, ui::biblioteca().orcamentoRam, m.vozes[slot_ == 0 ? 0 : 3]);
    memoria_->definirTexto(q(mem.texto));
    barraMemoria_->definirFracao(mem.fracao);
}

}  // namespace palco

/*
 * Shows the setups as a scrolling row of buttons and runs the dialogue that saves, renames or
 * clears one. The bar works out which setups are ready and tells each button, which compares its
 * whole appearance with the last one and repaints only if it differs. Changes in the state arrive
 * by subscription, while readiness is also polled as long as the bar is visible. A tap on a button
 * calls its setup; holding it opens dialogoSetup, a coroutine that waits for the dialogue to close
 * and only then writes to the state.
 */
#include "ui/setups/barra_setups.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "nucleo/base/idioma.h"
#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"
#include "ui/controles/dialogo.h"
#include "ui/controles/led.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"
#include "ui/tema/brilho.h"

namespace setups {

namespace {

using nucleo::idioma::t;

using ui::q;
// Pads with zeros to two places: 7 gives "07" and 10 stays "10".
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

constexpr double raio = 4;
constexpr double alfaBrilho = 0.25;
constexpr int espaco = 5;
constexpr int larguraDialogo = 380;
// Passed to fechar as dialogue results next to ui::Modal::cancelado, so none of them may equal
// that value.
enum Resultado { salvar = 1, renomear, limpar, notas, midi };

// A vertical wheel moves the row sideways: it has nowhere else to go.
class RodaDeLado final : public QObject {
public:
    // Being a child of the area, the filter is deleted with it. It sits on the viewport because
    // that is where wheel events arrive.
    explicit RodaDeLado(QScrollArea *area) : QObject(area), area_(area) { area->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *evento) override {
        if (evento->type() != QEvent::Wheel) return false;
        const auto *roda = static_cast<QWheelEvent *>(evento);
        // Pixel steps are used when the device reports them. Otherwise one notch of an ordinary
        // wheel, 120 units, moves the row by 30 pixels.
        const QPoint d = roda->pixelDelta().isNull() ? roda->angleDelta() / 4 : roda->pixelDelta();
        QScrollBar *barra = area_->horizontalScrollBar();
        // Rolling down gives a negative y, which raises the value and moves the view to the right.
        // The horizontal part counts only when there is no vertical one.
        barra->setValue(barra->value() - (d.y() != 0 ? d.y() : d.x()));
        // Consumes the event, so the scroll area does not handle the same wheel step again.
        return true;
    }

private:
    QScrollArea *area_;
};

}  // namespace

// pintarBrilho serves both the halo and paintEvent, so the two take the glow from the same state.
// The halo's margin comes from the blur of the first shadow in the glow.
BotaoSetup::BotaoSetup(int indice, QWidget *parent)
    : QWidget(parent),
      indice_(indice),
      halo_(new tema::Halo(this, tema::margemDesfoque(tema::brilho(0).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p); })) {
    ui::comoBotao(this);
    setFixedSize(sizeHint());
    auto *gestos = new ui::Gestos(this);
    gestos->aoTocar = [this] {
        // The state is read at the moment of the tap, so a setup saved or cleared since the last
        // repaint is handled as it is now. Indexes start at 0, the numbers shown at 1.
        if (ler().vazio)
            controles::aviso(
                this, q(t("Setup {0} está vazio — segure o botão para gravar o som de agora nele.", {indice_ + 1})));
        else
            ui::estado().chamarSetup(indice_);
    };
    gestos->aoSegurar = [this] { segurar(); };
    // Counts as not ready until the bar reports the real value through refazer.
    definirPronto(false);
}

// The edited flag in the state is a single one and concerns the current preset; without the test
// for atual every button would show it.
BotaoSetup::Situacao BotaoSetup::ler() const {
    const nucleo::Estado &e = ui::estado();
    const bool atual = e.presetAtual.valor() == nucleo::Estado::idSetup(indice_);
    return {.vazio = !e.setups[std::size_t(indice_)], .atual = atual, .editado = atual && e.editado.valor()};
}

// Aparencia has to contain everything paintEvent draws from: the situation, the readiness and the
// name. Something drawn but left out of it would not be repainted when it changed.
void BotaoSetup::definirPronto(bool pronto) {
    pronto_ = pronto;
    // Each program change asks again: a step through the setlist repaints no button it leaves as it was.
    Aparencia agora{ler(), pronto_, nome()};
    if (agora == aparencia_) return;
    aparencia_ = std::move(agora);
    const auto &setup = ui::estado().setups[std::size_t(indice_)];
    setAccessibleName(setup ? QStringLiteral("Setup %1: ").arg(indice_ + 1) + q(setup->nome)
                            : q(t("Setup {0} vazio", {indice_ + 1})));
    update();
    halo_->atualizar();
}

QString BotaoSetup::nome() const {
    const auto &setup = ui::estado().setups[std::size_t(indice_)];
    return setup ? q(setup->nome) : q(t("VAZIO"));
}

// Empty comes first, then edited, then readiness, so an edited setup shows as edited even while it
// is not ready.
QString BotaoSetup::status() const {
    const Situacao s = ler();
    if (s.vazio) return q(t("SEGURE P/ SALVAR"));
    if (s.editado) return q(t("* EDITADO"));
    return q(pronto_ ? t("PRONTO") : t("SOB DEMANDA"));
}

void BotaoSetup::segurar() {
    // The lock is checked here for holding only; the tap handler makes no such check, so setups
    // are still called from a locked screen.
    if (ui::estado().telaTravada.valor()) {
        controles::aviso(this, q(t("Tela travada: destrave (segure o cadeado) para gravar ou renomear o setup.")));
        return;
    }
    dialogoSetup(this, indice_);
}

// Only the current setup glows, in the same red or cyan as its border.
void BotaoSetup::pintarBrilho(QPainter &p) const {
    const Situacao s = ler();
    if (!s.atual) return;
    tema::pintarSombras(p, {0, 0}, {.tipo = tema::Forma::Tipo::retangulo, .tamanho = size(), .raio = raio},
                        tema::brilho(s.editado ? tema::vermelho : tema::ciano, alfaBrilho));
}

void BotaoSetup::paintEvent(QPaintEvent *) {
    const Situacao s = ler();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn first, so that the filled box covers the part of the glow that falls inside it.
    pintarBrilho(p);
    const double traco = s.atual ? 1.5 : 1;
    const QRgb borda = s.atual ? (s.editado ? tema::vermelho : tema::ciano) : s.vazio ? tema::corpo : tema::contorno;
    p.setBrush(QColor::fromRgba(s.atual ? tema::contorno : tema::superficie));
    p.setPen(QPen(QColor::fromRgba(borda), traco));
    // Inset by half the stroke, 0.75 for a line of 1.5, because the pen is centred on the path and
    // its outer half would be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(traco / 2, traco / 2, -traco / 2, -traco / 2), raio, raio);

    const tema::Estilo numero = tema::mono(14, {.cor = s.vazio ? tema::textoDesativado : tema::ambar, .peso = 700});
    const QString n = doisDigitos(indice_ + 1);
    const int x0 = 9;
    p.setFont(numero.fonte);
    p.setPen(numero.cor);
    const int larguraNumero = tema::larguraTexto(numero.fonte, n);
    tema::desenharTexto(p, QRect(x0, 0, larguraNumero, height()), Qt::AlignVCenter, n);

    // The name starts 6 pixels after the number and stops 6 before the right edge: with a number
    // 18 wide in a button of 120, x is 33 and 81 pixels remain.
    const int x = x0 + larguraNumero + 6, resto = width() - x - 6;
    const QRgb corNome = s.vazio ? tema::textoRotulo : s.atual ? tema::ciano : tema::texto;
    const tema::Estilo nomeEstilo = tema::mono(10.5, {.cor = corNome, .peso = 700});
    const tema::Estilo statusEstilo = tema::mono(8, {.cor = s.editado ? tema::vermelho : tema::textoRotulo});
    const int meio = height() / 2;
    p.setFont(nomeEstilo.fonte);
    p.setPen(nomeEstilo.cor);
    // The name's box ends just above the middle and the status starts just below it, so the two
    // lines do not overlap.
    tema::desenharTexto(p, QRect(x, meio - 16, resto, 15), Qt::AlignLeft | Qt::AlignBottom,
                        tema::linhaQueCabe(nomeEstilo.fonte, nome(), resto));
    int xs = x;
    // An empty setup has no LED, so its status text starts directly under the name; otherwise it
    // moves right by 10, the LED and its gap. The LED is lit when the setup is ready or edited.
    if (!s.vazio) {
        constexpr double led = 6;
        controles::Led::pintar(p, QPointF(xs, meio + 4), led, s.editado ? tema::vermelho : tema::verde,
                               pronto_ || s.editado);
        xs += int(led) + 4;
    }
    p.setFont(statusEstilo.fonte);
    p.setPen(statusEstilo.cor);
    tema::desenharTexto(p, QRect(xs, meio + 1, width() - xs - 6, 12), Qt::AlignLeft | Qt::AlignVCenter,
                        tema::linhaQueCabe(statusEstilo.fonte, status(), width() - xs - 6));
}

BarraSetups::BarraSetups(QWidget *parent) : QWidget(parent) {
    setFixedHeight(altura);
    auto *linha = new QWidget;
    auto *botoes = new QHBoxLayout(linha);
    botoes->setContentsMargins(6, 6, 6, 6);
    botoes->setSpacing(espaco);
    for (int i = 0; i < int(botoes_.size()); ++i) {
        // Created without a parent; the layout of linha adopts it. The index given here is what
        // refazer later uses to look up the readiness.
        botoes_[std::size_t(i)] = new BotaoSetup(i);
        botoes->addWidget(botoes_[std::size_t(i)]);
    }
    // The row is stretched to the width of the area, and this takes the surplus so that the
    // buttons stay together on the left.
    botoes->addStretch(1);
    auto *area = new QScrollArea;
    area->setWidget(linha);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the row fills its background, so the colour painted by the bar
    // itself shows through between the buttons.
    area->viewport()->setAutoFillBackground(false);
    linha->setAutoFillBackground(false);
    new RodaDeLado(area);
    ui::sinalizarMaisAosLados(area, tema::poco);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area);

    nucleo::Estado &e = ui::estado();
    ui::ligar(this, {&e.contadorCfg, &e.presetAtual, &e.editado}, [this] { refazer(); });
}

BarraSetups::~BarraSetups() = default;

// One entry per setup, ordered by index, which is how refazer reads them; a button with an index
// of 10 or more would read past the end.
std::vector<bool> BarraSetups::calcular() {
    std::vector<bool> r;
    for (int i = 0; i < 10; ++i) r.push_back(ui::estado().setupPronto(i));
    return r;
}

// Asks every button, not just the changed ones, because name, edited flag and current setup may
// differ even where readiness does not. Buttons that look the same as before return early.
void BarraSetups::refazer() {
    ++refeitas_;
    prontos_ = calcular();
    for (BotaoSetup *b : botoes_) b->definirPronto(prontos_[std::size_t(b->indice())]);
}

// Instruments load and leave by themselves: a change of readiness shows within a second.
void BarraSetups::conferir() {
    if (calcular() != prontos_) refazer();
}

void BarraSetups::showEvent(QShowEvent *evento) {
    QWidget::showEvent(evento);
    // A timer still held means that polling is already running. Otherwise the bar is refreshed at
    // once, since readiness may have changed while nobody polled, and polling starts.
    if (timer_) return;
    refazer();
    timer_ = ui::relogio().repetir(intervaloMs, [this] { conferir(); });
}

void BarraSetups::hideEvent(QHideEvent *evento) {
    QWidget::hideEvent(evento);
    // A hidden bar does not poll; the empty timer_ is also what lets the next showEvent start
    // again.
    timer_.reset();
}

void BarraSetups::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), QColor::fromRgba(tema::poco)); }

nucleo::Tarefa<void> dialogoSetup(QWidget *contexto, int indice) {
    // The widget may be deleted while the dialogue is open, and the QPointer then turns null
    // instead of dangling across the co_await.
    QPointer<QWidget> abridor(contexto);
    nucleo::Estado &e = ui::estado();
    // An index outside the setups ends the coroutine before a dialogue is built.
    if (indice < 0 || indice >= int(e.setups.size())) co_return;
    const std::optional<nucleo::Preset> setup = e.setups[std::size_t(indice)];
    const QString nn = doisDigitos(indice + 1);
    // Proposes the setup's own name, or for an empty button the name of the current preset; with
    // neither, the field starts empty.
    QString inicial;
    if (setup)
        inicial = q(setup->nome);
    else if (const nucleo::Preset *atual = e.preset(e.presetAtual.valor()))
        inicial = q(atual->nome);

    auto *d = new controles::Dialogo(QStringLiteral("SETUP ") + nn);
    // A panel's name, in the panel's face rather than the dialogs' heading face.
    d->findChild<controles::TextoLinha *>(QStringLiteral("titulo"))->definirEstilo(tema::mono(14, {.peso = 700}));
    d->texto(
        setup ? q(t("Neste botão: {0}.\nSALVAR AQUI troca pelo som de agora. RENOMEAR só muda o nome.", {setup->nome}))
              : q(t("Grava o som de agora inteiro neste botão: os 4 motores, os instrumentos e as camadas do "
                    "synth, efeitos, zonas e split. O volume master fica de fora (é do palco, não do som).")),
        tema::rot(tema::textoSecundario));
    d->corpo()->addSpacing(10);
    d->corpo()->addWidget(new controles::TextoLinha(q(t("NOME DO SETUP")), tema::rot()));
    auto *campo = new QLineEdit(inicial);
    ui::cursorCiano(campo);
    campo->setObjectName(QStringLiteral("nome"));
    campo->setInputMethodHints(Qt::ImhUppercaseOnly);
    campo->setFont(tema::fonteMono(13));
    campo->setFrame(false);
    campo->setStyleSheet(QStringLiteral("QLineEdit { background: #0D0E11; border: none; padding: 4px 6px; }"));
    campo->selectAll();  // typing replaces the name
    d->corpo()->addWidget(campo);

    // Lives in the coroutine's frame, so it survives the dialogue. The buttons copy the field's
    // text into it before closing, because the field belongs to the dialogue and may be gone when
    // the coroutine resumes.
    QString texto;
    // Returns a callback with its result number fixed, so that all the actions and the Enter key
    // share the same two steps.
    const auto escolher = [d, campo, &texto](int r) {
        return [d, campo, &texto, r] {
            texto = campo->text();
            d->fechar(r);
        };
    };
    const auto opcoes = [](QRgb cor, bool negrito = false) {
        return controles::BotaoTexto::Opcoes{.cor = cor, .negrito = negrito};
    };
    d->botao(q(t("CANCELAR")), ui::Modal::cancelado, opcoes(tema::textoSecundario));
    // An empty button offers only cancelling and saving, as there is nothing yet to clear,
    // annotate or rename.
    if (setup) {
        d->acao(q(t("LIMPAR")), escolher(limpar), opcoes(tema::vermelho));
        d->acao(q(t("NOTAS")), escolher(notas), opcoes(tema::ambarClaro));
        // The dot marks a setup that already has something stored in midiOut.
        d->acao(setup->midiOut.empty() ? QStringLiteral("MIDI OUT") : QStringLiteral("MIDI OUT ●"), escolher(midi),
                opcoes(tema::verde));
        d->acao(q(t("RENOMEAR")), escolher(renomear), opcoes(tema::ambar, true));
    }
    d->acao(q(t("SALVAR AQUI")), escolher(salvar), opcoes(tema::ciano, true));
    // Enter does the same as SALVAR AQUI: it stores the current sound and does not merely rename.
    // With d as context, the connection ends with the dialogue.
    QObject::connect(campo, &QLineEdit::returnPressed, d, escolher(salvar));
    campo->setFocus();

    const int r = co_await ui::Modal::abrir(contexto, d, {.largura = larguraDialogo})->resultado();
    // The screen that opened the dialogue may have gone in the meantime; then nothing is written
    // and no notice is shown.
    if (r == ui::Modal::cancelado || !programas::aindaNaTela(abridor)) co_return;
    const std::string id = nucleo::Estado::idSetup(indice);
    switch (r) {
    case salvar:
        // The notice appears only if salvarSetup returned a preset, and shows the name as stored,
        // which need not be the text typed.
        if (const auto salvo = e.salvarSetup(indice, texto.toStdString()))
            controles::aviso(abridor, q(t("Setup {0} \"{1}\" salvo.", {nn.toStdString(), salvo->nome})));
        break;
    case renomear: e.renomearSetup(indice, texto.toStdString()); break;
    // Clearing, like the two cases below, ignores the name in the field; only saving and renaming
    // use it.
    case limpar:
        e.limparSetup(indice);
        controles::aviso(abridor, q(t("Setup {0} esvaziado.", {nn.toStdString()})));
        break;
    // These open a second dialogue after the first has closed, and awaiting it keeps this task
    // alive until that one finishes.
    case notas: co_await programas::dialogoNotas(abridor, id); break;
    case midi: co_await programas::dialogoMidiOut(abridor, id); break;
    default: break;
    }
}

}  // namespace setups

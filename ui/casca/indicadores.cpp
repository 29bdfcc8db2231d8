/*
 * Shows the tempo unit, the audio load badge and the MIDI lights, each as a PecaViva that keeps
 * the values it draws. The unit and the badge sample the state or the engine in ler and report
 * whether the reading changed; pintar then draws from the kept values. The lights work the other
 * way round: message counters light them at once, and ler counts them down until they go dark.
 */
#include "ui/casca/indicadores.h"

#include <cmath>
#include <tuple>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/gestos.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/desenho.h"
#include "ui/controles/led.h"
#include "ui/tema/brilho.h"

namespace casca {

namespace {

const QString ext = QStringLiteral(" EXT ");
const QString bpm = QStringLiteral(" BPM ");

tema::Estilo estiloCarga(QRgb cor) { return tema::mono(9.5, {.cor = cor, .peso = 700}); }

constexpr int alturaCaixa = 20;
constexpr int espacoDepois = 8;
constexpr int folgaTexto = 12;

}  // namespace

// ---- Tempo unit ----

UnidadeTempo::UnidadeTempo(QWidget *parent) : PecaViva(parent) {
    const tema::Estilo e = tema::rot();
    setFixedSize(tema::larguraLinha(bpm, e), int(std::ceil(e.alturaLinha)));
    // Read at once, so a clock already running shows as EXT from the first paint.
    ler();
}

bool UnidadeTempo::ler() {
    const bool externo = ui::estado().midi().relogioAtivo();
    if (externo == externo_) return false;
    externo_ = externo;
    return true;
}

void UnidadeTempo::pintar(QPainter &p) {
    casca::pintarTexto(p, rect(), externo_ ? ext : bpm, externo_ ? tema::rot(tema::verde) : tema::rot());
}

// ---- Load badge ----

namespace {

// Looked up on each call because the text is translated; the CPU text is the same in every
// language and can be a constant. Four digits set the width reserved for the count.
QString maiorEstalo() { return ui::q(nucleo::idioma::t("ESTALO ×{0}", {9999})); }
const QString maiorCarga = QStringLiteral("CPU 100%");

int larguraCaixa(const QString &maior) { return tema::larguraLinha(maior, estiloCarga(tema::texto)) + folgaTexto; }

}  // namespace

AvisoCarga::AvisoCarga(QWidget *parent)
    : PecaViva(parent), halo_(new tema::Halo(this, casca::margemBrilho(), [this](QPainter &p) { pintarCaixa(p); })) {
    // ler calls ocupar only when the badge appears or disappears. A first reading with nothing to
    // show would leave the size unset without this call.
    ocupar();
    ler();
}

// Hidden it takes no room; shown, the room of its longest reading in either
// look, so changing numbers and looks never move the header.
void AvisoCarga::ocupar() {
    const int largura =
        modo_ == Modo::nada ? 0 : std::max(larguraCaixa(maiorEstalo()), larguraCaixa(maiorCarga)) + espacoDepois;
    setFixedSize(largura, alturaCaixa);
}

QRgb AvisoCarga::cor() const { return modo_ == Modo::estalo ? tema::vermelhoErro : tema::ambar; }

bool AvisoCarga::ler() {
    const nucleo::Motor &motor = ui::motor();
    const nucleo::Medidores &m = motor.medidores();
    // Both times are the engine supervisor's: a clock set back makes the
    // difference negative, and that is no glitch.
    const std::int64_t desde = motor.agoraMs() - m.ultimoProblemaMs;
    // A time below 1 counts as no glitch yet. With the last glitch at 10000 ms, the badge is red
    // up to 15999 and no longer at 16000.
    const bool estalo = m.ultimoProblemaMs >= 1 && desde >= 0 && desde < janelaEstaloMs;
    // A recent glitch wins over load: at 90% with a glitch 2 s old, the badge shows the count and
    // not the CPU figure.
    const Modo modo = estalo ? Modo::estalo : m.cargaMax >= cargaAlta ? Modo::carga : Modo::nada;
    const int estalos = m.sobrecargas + m.atrasos;
    QString texto;
    if (modo == Modo::estalo)
        texto = ui::q(nucleo::idioma::t("ESTALO ×{0}", {estalos}));
    else if (modo == Modo::carga)
        texto = QStringLiteral("CPU %1%").arg(std::lround(m.cargaMax * 100));
    // The count is compared too, because in the CPU look it appears only in the tooltip, which
    // must still follow it.
    if (modo == modo_ && texto == texto_ && estalos == estalos_) return false;
    const bool outroModo = modo != modo_;
    // True when the badge appears or disappears, the two cases that change its width. Going from
    // amber to red keeps it.
    const bool mostrar = (modo == Modo::nada) != (modo_ == Modo::nada);
    modo_ = modo;
    // ocupar reads modo_, so the new mode has to be stored first.
    if (mostrar) ocupar();
    texto_ = texto;
    if (estalos != estalos_ || outroModo) {
        estalos_ = estalos;
        // The empty place explains nothing.
        setToolTip(modo_ == Modo::nada
                       ? QString()
                       : ui::q(nucleo::idioma::t("Carga da thread de áudio. Estalos prováveis desde a abertura: {0} "
                                                 "(detalhe em MIDI & SETTINGS › ÁUDIO)",
                                                 {estalos})));
    }
    setAccessibleName(texto_);
    // The glow depends on the mode's colour and not on the text, so a new number alone leaves the
    // halo as it is.
    if (outroModo) halo_->atualizar();
    return true;
}

// Both looks take the width of the wider one's longest reading, so the
// numbers changing keep the box still.
QRectF AvisoCarga::caixa() const { return {0, 0, double(width() - espacoDepois), double(height())}; }

// The halo's callback comes here as well as pintar, hence a check of its own for the empty mode.
void AvisoCarga::pintarCaixa(QPainter &p) const {
    if (modo_ != Modo::nada) casca::pintarCaixa(p, caixa(), {.fundo = cor(), .brilho = cor(), .alfaBrilho = 0.5});
}

void AvisoCarga::pintar(QPainter &p) {
    if (modo_ == Modo::nada) return;
    pintarCaixa(p);
    casca::pintarTexto(p, caixa(), texto_, estiloCarga(modo_ == Modo::estalo ? tema::textoVermelho : tema::textoAmbar));
}

// ---- MIDI lights ----

namespace {

constexpr int margemLeds = 5;
constexpr int diametroLed = 8;
constexpr int entreColunas = 6;
constexpr int entreRotuloELed = 2;
const QString in = QStringLiteral("IN");
const QString out = QStringLiteral("OUT");

int larguraColuna(const QString &rotulo) { return std::max(tema::larguraLinha(rotulo, tema::rot()), diametroLed); }

}  // namespace

LedsMidi::LedsMidi(std::function<void()> acao, QWidget *parent) : PecaViva(parent) {
    const tema::Estilo e = tema::rot();
    setFixedSize(margemLeds + larguraColuna(in) + entreColunas + larguraColuna(out) + margemLeds,
                 margemLeds + int(std::ceil(e.alturaLinha)) + entreRotuloELed + diametroLed + margemLeds);
    setAccessibleName(QStringLiteral("MIDI IN / OUT"));
    // It lights with every note: painting its own corners keeps the bar under it still.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = std::move(acao);
    const nucleo::InterpreteMidi &midi = ui::estado().midi();
    // The counters serve as a signal that a message passed; their values are not read.
    midi.contadorEntrada.observar(this, [this] { acender(entrada_); });
    midi.contadorSaida.observar(this, [this] { acender(saida_); });
}

// Every message refills the countdown, but a repaint is asked for only when the light was dark, so
// a dense run of notes does not repaint for each one.
void LedsMidi::acender(int &contagem) {
    const bool apagada = contagem == 0;
    contagem = ticksAcesa;
    if (apagada) update();
}

bool LedsMidi::ler() {
    // Taken before counting down, so the tick that brings the last light to 0 still returns true
    // and the dark light gets painted. A light set to 3 goes 2, 1, 0 and is off at the third tick.
    const bool algumaAcesa = entrada_ > 0 || saida_ > 0;
    if (entrada_ > 0) --entrada_;
    if (saida_ > 0) --saida_;
    return algumaAcesa && (entrada_ == 0 || saida_ == 0);
}

void LedsMidi::pintar(QPainter &p) {
    // An opaque widget gets no background drawn for it, so the corners outside the rounded box
    // must be filled here.
    p.fillRect(rect(), QColor::fromRgba(tema::poco));  // the header's first row
    casca::pintarCaixa(p, rect(), {.fundo = tema::superficie});
    const tema::Estilo e = tema::rot();
    const double alturaRotulo = std::ceil(e.alturaLinha);
    double x = margemLeds;
    for (const auto &[rotulo, cor, acesa] :
         {std::tuple{in, tema::ciano, entrada_ > 0}, std::tuple{out, tema::verde, saida_ > 0}}) {
        const double largura = larguraColuna(rotulo);
        casca::pintarTexto(p, QRectF(x, margemLeds, largura, alturaRotulo), rotulo, e);
        // Centres the light under its label: in a 20 px column, the 8 px light starts 6 px in.
        controles::Led::pintar(p, {x + (largura - diametroLed) / 2, margemLeds + alturaRotulo + entreRotuloELed},
                               diametroLed, cor, acesa);
        x += largura + entreColunas;
    }
}

}  // namespace casca

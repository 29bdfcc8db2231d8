/*
 * Drives a button that ties a MIDI control to the key alvo_. A tap or long press goes to the MIDI
 * interpreter, and the result comes back through the bindings, which run ajustar to start or stop
 * the blink and refresh text, size and glow. The learn target and the map are not copied here:
 * armado, face and texto read them afresh at each call, so layout and painting agree with the
 * state of the moment. The blink phase acesa_ is the one part of the look that the button keeps
 * itself.
 */
#include "ui/mixer/botao_assign.h"

#include <QPainter>

#include "nucleo/base/idioma.h"
#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/controles/aviso.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/vinculo.h"
#include "ui/mixer/mapa_midi.h"
#include "ui/tema/brilho.h"
#include "ui/tema/tema.h"

namespace mixer {
namespace {

using nucleo::idioma::t;

constexpr double raio = 2;
constexpr double alfaBrilho = 0.5;
const QMargins margem{6, 4, 6, 4};
constexpr int margemDuasLinhas = 4;  // at the sides, when the label takes two lines
constexpr double entreLinhas = 3;    // between the capitals of two lines

QFont fonte() { return tema::fonteMono(9, 700); }

struct Cores {
    QRgb fundo, borda, texto;
};

// The dark half of the blink breaks out to the last return. Its border is amber like the lit
// half's, so a blink changes only fill and text.
Cores coresDe(BotaoAssign::Face f) {
    switch (f) {
    case BotaoAssign::Face::livre: return {tema::corpo, tema::contorno, tema::textoRotulo};
    case BotaoAssign::Face::mapeado: return {tema::contorno, tema::ambar, tema::ambar};
    case BotaoAssign::Face::acesa: return {tema::ambar, tema::ambar, tema::textoAmbar};
    case BotaoAssign::Face::apagada: break;
    }
    return {tema::corpo, tema::ambar, tema::ambar};
}

}  // namespace

// The halo gets the same pintarBrilho that paintEvent calls, so both show the glow in the same
// phase.
BotaoAssign::BotaoAssign(std::string alvo, QString rotulo, bool centrado, QWidget *parent)
    : QWidget(parent),
      alvo_(std::move(alvo)),
      rotulo_(std::move(rotulo)),
      centrado_(centrado),
      halo_(new tema::Halo(this, tema::margemDesfoque(tema::brilho(0).front().sigma()),
                           [this](QPainter &p) { pintarBrilho(p); })) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *gestos = new ui::Gestos(this);
    gestos->aoTocar = [this] { ui::estado().midi().aprender(alvo_); };
    gestos->aoSegurar = [this] {
        // With no entry a long press ends here, so no notice announces a removal that did not
        // happen.
        if (!controles::entradaDe(alvo_)) return;
        ui::estado().midi().esquecerAlvo(alvo_);
        controles::aviso(this,
                         QString::fromStdString(t("Assign de \"{0}\" removido.", {nomeAlvo(alvo_).toStdString()})));
    };
    nucleo::Estado &estado = ui::estado();
    ui::ligar(this, {&estado.midi().alvoAprendendo, &estado.contadorCfg}, [this] { ajustar(); });
    // The first pass is made by hand: it sets tooltip and accessible name, and starts the blink at
    // once if the target is already armed. It counts in refeitas_ too.
    ajustar();
}

BotaoAssign::~BotaoAssign() = default;

// With no learn target the optional is empty and equals no key, so no button is armed.
bool BotaoAssign::armado() const { return ui::estado().midi().alvoAprendendo.valor() == alvo_; }

void BotaoAssign::ajustar() {
    ++refeitas_;
    // The timer is made only on the way into the armed state. A later pass while still armed, say
    // after a change of configuration, keeps the running timer and its phase.
    if (armado() && !pisca_) {
        acesa_ = true;
        pisca_ = ui::relogio().repetir(piscaMs, [this] {
            // Disarmed while a hidden page waits to refresh: the blink ends here.
            if (!armado()) return ajustar();
            acesa_ = !acesa_;
            update();
            halo_->atualizar();
        });
    } else if (!armado()) {
        // Dropping the timer also turns piscando() false.
        pisca_.reset();
        acesa_ = true;
    }
    const std::optional<controles::EntradaMapa> e = controles::entradaDe(alvo_);
    setToolTip(
        e ? QString::fromStdString(t("{0} — toque para trocar, segure para remover", {textoMapa(*e).toStdString()}))
          : QString::fromStdString(t("Toque e mexa o fader/knob/botão do teclado")));
    setAccessibleName(texto());
    // sizeHint measures texto(), which may just have changed, so the layout has to ask again.
    updateGeometry();
    update();
    halo_->atualizar();
}

// Being armed goes before having an entry: a mapped button blinks too while it learns a new
// control.
BotaoAssign::Face BotaoAssign::face() const {
    if (armado()) return acesa_ ? Face::acesa : Face::apagada;
    return controles::entradaDe(alvo_) ? Face::mapeado : Face::livre;
}

QString BotaoAssign::texto() const {
    if (armado()) return QString::fromStdString(t("MEXA O CONTROLE…"));
    const std::optional<controles::EntradaMapa> e = controles::entradaDe(alvo_);
    return e ? faceMapa(*e) : rotulo_;
}

// The height has a floor: a font 12 high needs 4 + 12 + 4 = 20, so the button stays at
// alturaMinima, 24.
QSize BotaoAssign::sizeHint() const {
    const QFontMetrics m(fonte());
    return {margem.left() + m.horizontalAdvance(texto()) + 1 + margem.right(),
            std::max(alturaMinima, margem.top() + m.height() + margem.bottom())};
}

// Only the side margins, 12 in all, are demanded, so a layout may squeeze the button below its
// text; paintEvent then breaks the label.
QSize BotaoAssign::minimumSizeHint() const { return {margem.left() + margem.right(), sizeHint().height()}; }

void BotaoAssign::pintarBrilho(QPainter &p) const {
    if (face() != Face::acesa) return;
    tema::pintarSombras(p, {0, 0}, {.tipo = tema::Forma::Tipo::retangulo, .tamanho = size(), .raio = raio},
                        tema::brilho(tema::ambar, alfaBrilho));
}

void BotaoAssign::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    pintarBrilho(p);
    const Cores c = coresDe(face());
    p.setPen(QPen(QColor::fromRgba(c.borda), 1));
    p.setBrush(QColor::fromRgba(c.fundo));
    // Half a pixel inwards puts the 1-pixel pen on pixel centres, which keeps the border sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), raio, raio);
    p.setFont(fonte());
    p.setPen(QColor::fromRgba(c.texto));
    const QFontMetrics m(fonte());
    const QRect area = rect().marginsRemoved(margem);
    if (m.horizontalAdvance(texto()) <= area.width()) {
        const Qt::Alignment a = centrado_ ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
        tema::desenharTexto(p, area, int(a) | Qt::TextSingleLine, texto());
        return;
    }
    // Too long ("MEXA O CONTROLE…" in a strip, in every language): two lines,
    // placed by their capitals so they stand in the height of a one-line button.
    const QRect larga = rect().marginsRemoved({margemDuasLinhas, 0, margemDuasLinhas, 0});
    const QStringList linhas = controles::quebrarLinhas(texto(), fonte(), larga.width(), 2);
    // Centres the block of capitals, then steps down to the first baseline. With height 24,
    // capitals of 7 and two lines, the block is 2 × 10 − 3 = 17, its top is at 3.5 and the
    // baselines fall at 10.5 and 20.5.
    double base = (height() - (linhas.size() * (m.capHeight() + entreLinhas) - entreLinhas)) / 2 + m.capHeight();
    for (const QString &linha : linhas) {
        // Spaces at the ends would count in the advance and push a centred line off the middle.
        const QString l = linha.trimmed();
        const double x = centrado_ ? larga.x() + (larga.width() - m.horizontalAdvance(l)) / 2.0 : larga.x();
        p.drawText(QPointF(x, base), l);
        base += m.capHeight() + entreLinhas;
    }
}

}  // namespace mixer

/*
 * Steps a parameter up or down with two arrow boxes around its current value. A tap on an arrow
 * calls passo(), which writes to the shared state; the value line is not touched there but follows
 * through its binding to that parameter's notifier. Double taps and changes made elsewhere
 * therefore reach the line by the same path.
 */
#include "ui/controles/passo.h"

#include <QHBoxLayout>
#include <QPainter>

#include "nucleo/estado/estado.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/controles/texto_linha.h"

namespace controles {

namespace {

constexpr int ladoSeta = 24;
// TextoLinha's own minimum width is its margins alone, so without this floor a tight row could
// squeeze the value away.
constexpr int larguraMinimaValor = 46;
constexpr int margemValor = 5;

// One arrow box.
class Seta final : public QWidget {
public:
    Seta(QString glifo, std::function<void()> aoTocar) : glifo_(std::move(glifo)) {
        setFixedSize(ladoSeta, ladoSeta);
        setAccessibleName(glifo_);
        auto *g = new ui::Gestos(this);
        g->aoTocar = std::move(aoTocar);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::corpo));
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        static const tema::Estilo e = tema::mono(11);
        p.setFont(e.fonte);
        p.setPen(e.cor);
        tema::desenharTexto(p, rect(), Qt::AlignCenter, glifo_);
    }

private:
    QString glifo_;
};

}  // namespace

// The value line calls texto() while members are still being initialised, so v_ and formatador_
// must stay declared before valor_.
Passo::Passo(std::string chave, QRgb cor, Formatador formatador, QWidget *parent)
    : QWidget(parent),
      v_(std::move(chave)),
      formatador_(std::move(formatador)),
      menos_(new Seta(QStringLiteral("‹"), [this] { passo(-1); })),
      valor_(new TextoLinha(texto(), tema::mono(10, {.cor = cor}), Qt::AlignCenter)),
      mais_(new Seta(QStringLiteral("›"), [this] { passo(1); })) {
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    // The margins count inside the minimum width: 46 - 5 - 5 leaves 36 pixels for the text.
    valor_->setContentsMargins(margemValor, 0, margemValor, 0);
    valor_->setMinimumWidth(larguraMinimaValor);
    valor_->setFixedHeight(ladoSeta);
    linha->addWidget(menos_);
    linha->addWidget(valor_, 1);
    linha->addWidget(mais_);
    auto *g = new ui::Gestos(valor_);
    g->aoTocarDuasVezes = [this] { v_.estado.restaurar(v_.chave); };
    ui::ligar(valor_, {&v_.estado.n(v_.chave)}, [this] { valor_->definirTexto(texto()); });
}

QString Passo::texto() const { return formatador_ ? formatador_(v_.valor()) : v_.texto(); }

// sinal is -1 or 1. From 7, a step of 0.5 asks for 7.5 going up; a step of 0 falls back to 1 and
// asks for 8.
void Passo::passo(int sinal) {
    const double s = v_.param.passo > 0 ? v_.param.passo : 1;
    v_.estado.set(v_.chave, v_.valor() + sinal * s);
}

}  // namespace controles

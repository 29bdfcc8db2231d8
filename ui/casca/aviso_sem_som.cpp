/*
 * Keeps the strip in step with the engine: the constructor binds refazer to three engine values
 * and calls it once, so visibility, text and height are right from the start. The text is not
 * stored but built anew from the engine's current error each time. Sizing and painting wrap it
 * with the same font, width and line limit, so the strip is as tall as what it draws.
 */
#include "ui/casca/aviso_sem_som.h"

#include <QPainter>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/motor/motor.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/texto_linha.h"
#include "ui/tema/tema.h"

namespace casca {

namespace {

constexpr int maxLinhas = 2;
const QMargins margem{12, 8, 12, 8};

tema::Estilo estilo() { return tema::mono(10.5, {.cor = tema::textoVermelho, .peso = 700}); }

}  // namespace

AvisoSemSom::AvisoSemSom(QWidget *parent) : QWidget(parent) {
    QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Fixed);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [] { ui::motor().retomar(); };
    const nucleo::Motor &m = ui::motor();
    ui::ligar(this, {&m.saidaRodando(), &m.tentouObs(), &m.erroMotorObs()}, [this] { refazer(); });
    refazer();
}

QString AvisoSemSom::texto() const {
    const auto &erro = ui::motor().erroMotor();
    // A missing or empty error leaves this empty, so {0} adds nothing and only the fixed sentence
    // shows.
    const std::string detalhe = erro && !erro->empty() ? "  ·  " + nucleo::idioma::traduzido(*erro) : "";
    return ui::q(nucleo::idioma::t("SEM SAÍDA DE ÁUDIO — TOQUE AQUI PARA RELIGAR{0}", {detalhe}));
}

void AvisoSemSom::refazer() {
    const nucleo::Motor &m = ui::motor();
    setVisible(m.tentou() && !m.saidaRodando().valor());
    setAccessibleName(texto());
    // A new error may wrap to another number of lines; a repaint alone would keep the old height.
    updateGeometry();
    update();
}

int AvisoSemSom::heightForWidth(int largura) const {
    const tema::Estilo e = estilo();
    const int linhas =
        int(controles::quebrarLinhas(texto(), e.fonte, largura - margem.left() - margem.right(), maxLinhas).size());
    // Rounded up after multiplying, so the last line is not cut: two lines of 13.7 make 27.4,
    // hence 28, and 44 with the margins.
    return margem.top() + int(std::ceil(linhas * e.alturaLinha)) + margem.bottom();
}

QSize AvisoSemSom::sizeHint() const { return {400, heightForWidth(400)}; }

void AvisoSemSom::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::vermelho));
    const tema::Estilo e = estilo();
    p.setFont(e.fonte);
    p.setPen(e.cor);
    const QRect area = rect().marginsRemoved(margem);
    double y = area.top();
    for (const QString &linha : controles::quebrarLinhas(texto(), e.fonte, area.width(), maxLinhas)) {
        tema::desenharTexto(p, QRectF(area.left(), y, area.width(), e.alturaLinha), Qt::AlignLeft | Qt::AlignVCenter,
                            linha);
        y += e.alturaLinha;
    }
}

}  // namespace casca

#include "ui/tema/estilo.h"

#include <QDialog>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

#include "ui/tema/tema.h"

namespace tema {

EstiloApp::EstiloApp(const Tema &tema)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      espessuraRolagem_(tema.espessuraRolagem),
      polegarRolagem_(tema.polegarRolagem),
      fundoDialogo_(tema.fundoDialogo),
      esperaDicaMs_(tema.esperaDicaMs) {}

int EstiloApp::pixelMetric(PixelMetric metrica, const QStyleOption *opcao, const QWidget *widget) const {
    if (metrica == PM_ScrollBarExtent) return espessuraRolagem_;
    return QProxyStyle::pixelMetric(metrica, opcao, widget);
}

int EstiloApp::styleHint(StyleHint dica, const QStyleOption *opcao, const QWidget *widget,
                         QStyleHintReturn *retorno) const {
    if (dica == SH_ToolTip_WakeUpDelay) return esperaDicaMs_;
    return QProxyStyle::styleHint(dica, opcao, widget, retorno);
}

// The thumb runs the whole length of the bar: there are no arrows.
QRect EstiloApp::subControlRect(ComplexControl controle, const QStyleOptionComplex *opcao, SubControl parte,
                                const QWidget *widget) const {
    const auto *barra = qstyleoption_cast<const QStyleOptionSlider *>(opcao);
    if (controle != CC_ScrollBar || !barra) return QProxyStyle::subControlRect(controle, opcao, parte, widget);
    const QRect r = barra->rect;
    const bool horizontal = barra->orientation == Qt::Horizontal;
    const int comprimento = horizontal ? r.width() : r.height();
    int polegar = comprimento;
    if (barra->maximum != barra->minimum) {
        const qint64 faixa = qint64(barra->maximum) - barra->minimum;
        polegar = int(qint64(barra->pageStep) * comprimento / (faixa + barra->pageStep));
        const int minimo = pixelMetric(PM_ScrollBarSliderMin, barra, widget);
        if (polegar < minimo || faixa > INT_MAX / 2) polegar = minimo;
        polegar = std::min(polegar, comprimento);
    }
    const int inicio = sliderPositionFromValue(barra->minimum, barra->maximum, barra->sliderPosition,
                                               comprimento - polegar, barra->upsideDown);
    const auto trecho = [&](int de, int tamanho) {
        return horizontal ? QRect(r.left() + de, r.top(), tamanho, r.height())
                          : QRect(r.left(), r.top() + de, r.width(), tamanho);
    };
    switch (parte) {
    case SC_ScrollBarSlider: return trecho(inicio, polegar);
    case SC_ScrollBarSubPage: return trecho(0, inicio);
    case SC_ScrollBarAddPage: return trecho(inicio + polegar, comprimento - inicio - polegar);
    case SC_ScrollBarGroove: return r;
    default: return {};
    }
}

void EstiloApp::drawComplexControl(ComplexControl controle, const QStyleOptionComplex *opcao, QPainter *p,
                                   const QWidget *widget) const {
    if (controle != CC_ScrollBar) return QProxyStyle::drawComplexControl(controle, opcao, p, widget);
    if (opcao->subControls & SC_ScrollBarSlider)
        p->fillRect(subControlRect(controle, opcao, SC_ScrollBarSlider, widget), polegarRolagem_);
}

void EstiloApp::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QDialog *>(widget)) {
        QPalette paleta = widget->palette();
        paleta.setColor(QPalette::Window, fundoDialogo_);
        widget->setPalette(paleta);
    }
}

}  // namespace tema

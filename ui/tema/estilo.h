#pragma once
// The app's widget style: Fusion, drawn from the palette, with the theme's
// thin flat scroll bars (a plain thumb, no arrows, nothing behind it), dialogs
// on their own colour and tooltips after the theme's wait. A style and not a
// style sheet: Qt applies an application style sheet again to every widget
// tree as it is attached, which was half of the start-up and of every first
// showing of a page.
#include <QProxyStyle>

namespace tema {

struct Tema;

class EstiloApp final : public QProxyStyle {
public:
    explicit EstiloApp(const Tema &tema);

    int pixelMetric(PixelMetric metrica, const QStyleOption *opcao, const QWidget *widget) const override;
    int styleHint(StyleHint dica, const QStyleOption *opcao, const QWidget *widget,
                  QStyleHintReturn *retorno) const override;
    QRect subControlRect(ComplexControl controle, const QStyleOptionComplex *opcao, SubControl parte,
                         const QWidget *widget) const override;
    void drawComplexControl(ComplexControl controle, const QStyleOptionComplex *opcao, QPainter *p,
                            const QWidget *widget) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

private:
    int espessuraRolagem_;
    QColor polegarRolagem_;
    QColor fundoDialogo_;
    int esperaDicaMs_;
};

}  // namespace tema

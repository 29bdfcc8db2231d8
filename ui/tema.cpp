/*
 * Gathers the colours, font family and scroll bar size of the look into one value, then turns it
 * into a Qt palette and a style sheet. The palette colours what the style draws, while the sheet
 * covers scroll bars and dialogs. Installing applies both to the whole application, along with the
 * font family.
 */
#include "ui/tema.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace tema {

Tema temaApp() {
    // Designated initialisers must keep the order of the struct's fields. fromRgba keeps the alpha
    // byte: the selection's 0x55 is 85 of 255, a one-third tint of the primary accent.
    return Tema{
        .fundo = QColor::fromRgba(fundo),
        .primaria = QColor::fromRgba(ciano),
        .textoPrimaria = Qt::black,
        .secundaria = QColor::fromRgba(ambar),
        .textoSecundaria = Qt::black,
        .erro = QColor::fromRgba(vermelhoErro),
        .textoErro = Qt::black,
        .superficie = QColor::fromRgba(superficie),
        .textoSuperficie = Qt::white,
        .selecao = QColor::fromRgba(0x5500E3FD),
        .familia = QStringLiteral("Inter"),
        .espessuraRolagem = 5,
        .polegarRolagem = QColor::fromRgba(contorno),
        .fundoDialogo = QColor::fromRgba(superficie),
    };
}

// Inside the struct, fundo and superficie are its own fields, which hide the namespace constants
// of the same names. Setting a role without a group covers active, inactive and disabled widgets
// alike, so disabled text is not dimmed here.
QPalette Tema::paleta() const {
    QPalette p;
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, textoSuperficie);
    p.setColor(QPalette::Base, superficie);
    p.setColor(QPalette::AlternateBase, superficie);
    p.setColor(QPalette::Text, textoSuperficie);
    p.setColor(QPalette::Button, superficie);
    p.setColor(QPalette::ButtonText, textoSuperficie);
    p.setColor(QPalette::Highlight, selecao);
    p.setColor(QPalette::HighlightedText, textoSuperficie);
    p.setColor(QPalette::Link, primaria);
    p.setColor(QPalette::LinkVisited, primaria);
    p.setColor(QPalette::ToolTipBase, superficie);
    p.setColor(QPalette::ToolTipText, textoSuperficie);
    return p;
}

QString Tema::folhaEstilo() const {
    // The first arg fills both uses of %1; the next call then fills %2 and %3 together. name()
    // writes #RRGGBB, so any alpha in these two colours is lost.
    return QStringLiteral(
               "QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
               "QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; }"
               "QScrollBar::handle { background: %2; border: none; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
               "QDialog { background: %3; border: none; }")
        .arg(espessuraRolagem)
        .arg(polegarRolagem.name(), fundoDialogo.name());
}

QFont mono(double tamanho, int peso, double espaco) {
    QFont fonte;
    // Debian names the family with a blank.
    fonte.setFamilies({QStringLiteral("JetBrainsMono"), QStringLiteral("JetBrains Mono")});
    // A size of 16 becomes 12 points, and the default spacing of 0.06 adds 0.96 pixels between
    // letters.
    fonte.setPointSizeF(tamanho * 72.0 / 96.0);  // logical pixels at Qt's reference 96 dpi
    fonte.setWeight(QFont::Weight(peso));
    fonte.setLetterSpacing(QFont::AbsoluteSpacing, espaco * tamanho);
    return fonte;
}

// Needs an existing QApplication, because qApp is null before that.
void instalar(const Tema &tema) {
    // Fusion draws from the palette alone, whatever the desktop's theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(tema.paleta());
    // Starting from the current font keeps its size and weight; just the family changes.
    QFont fonte = QApplication::font();
    fonte.setFamilies({tema.familia});
    QApplication::setFont(fonte);
    qApp->setStyleSheet(tema.folhaEstilo());
}

}  // namespace tema

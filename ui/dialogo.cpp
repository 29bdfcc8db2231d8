/*
 * Builds a dialogue as a column of title, body and wrapping button row, along with the text
 * button, paragraph and input field it can use. Callers fill it through texto(), botao() and
 * acao(), and pieces appear in the order of the calls. A tap on a button made by botao() runs
 * fechar(), which passes the code on to the enclosing modal.
 */
#include "ui/dialogo.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "ui/controles/texto_linha.h"
#include "ui/cursor_texto.h"
#include "ui/fluxo.h"
#include "ui/gestos.h"
#include "ui/lembradas.h"
#include "ui/modal.h"

namespace ui {

namespace {

const QMargins margemBotao{10, 8, 10, 8};

}  // namespace

BotaoTexto::BotaoTexto(QString rotulo, std::function<void()> acao, Opcoes opcoes, QWidget *parent)
    : QWidget(parent), rotulo_(std::move(rotulo)), acao_(std::move(acao)), opcoes_(opcoes) {
    setAccessibleName(rotulo_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *g = new Gestos(this);
    g->aoTocar = [this] {
        // An empty function is allowed: the button then shows its label and a tap does nothing.
        if (acao_) acao_();
    };
}

// Measuring and painting both take the font from here, so a bold label is measured in bold.
QFont BotaoTexto::fonte() const { return tema::fonteMono(11, opcoes_.negrito ? 700 : 500); }

QSize BotaoTexto::sizeHint() const {
    // The spare pixel gives the label slightly more room than its measured width, so it is not cut
    // at the preferred size.
    const QFontMetrics m(fonte());
    return {margemBotao.left() + m.horizontalAdvance(rotulo_) + 1 + margemBotao.right(),
            margemBotao.top() + m.height() + margemBotao.bottom()};
}

// The width can fall to the margins alone because paintEvent() shortens the label.
QSize BotaoTexto::minimumSizeHint() const { return {margemBotao.left() + margemBotao.right(), sizeHint().height()}; }

void BotaoTexto::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (opcoes_.contornado) {
        p.setPen(QPen(QColor::fromRgba(tema::contorno), 1));
        // The half-pixel inset centres the one-pixel line on the edge pixels: in a width of 100 it
        // runs from 0.5 to 99.5 and stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    p.setFont(fonte());
    p.setPen(QColor::fromRgba(opcoes_.cor));
    const QRect area = rect().marginsRemoved(margemBotao);
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(fonte()).elidedText(rotulo_, Qt::ElideRight, area.width()));
}

Dialogo::Dialogo(const QString &titulo, QWidget *parent) : QWidget(parent) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(20, 20, 20, 12);
    coluna->setSpacing(14);
    auto *t = new TextoLinha(titulo, estiloTitulo());
    t->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(t);
    corpo_ = new QVBoxLayout;
    corpo_->setSpacing(10);
    // The stretch gives spare height to the body, keeping the buttons at the bottom.
    coluna->addLayout(corpo_, 1);
    // Buttons that do not fit one line wrap, each line at the end.
    auto *botoes = new Fluxo(4, 2);
    botoes->alinharNoFim(true);
    botoes_ = botoes;
    coluna->addLayout(botoes_);
}

namespace {

// What a paragraph's height depends on.
struct Medida {
    QString texto;
    QFont fonte;
    QMargins margens;
    // The width belongs to the key too, because each width may wrap the text differently.
    int largura;
    bool operator==(const Medida &) const = default;
};

// A wrapped paragraph that shapes its text once per width: layouts ask its
// height for the same few widths at every showing of its page.
class Paragrafo final : public QLabel {
public:
    // The key is built from the label's current text, font and margins, so changing one of them
    // leads to a new measurement and needs no explicit reset.
    int heightForWidth(int largura) const override {
        return alturas_.obter({text(), font(), contentsMargins(), largura},
                              [&] { return QLabel::heightForWidth(largura); });
    }

private:
    // Mutable because the height is asked for through a const method; each label keeps its own
    // memory.
    mutable Lembradas<Medida, int> alturas_;
};

}  // namespace

QLabel *paragrafo(const QString &texto, const tema::Estilo &estilo) {
    auto *l = new Paragrafo;
    l->setTextFormat(Qt::PlainText);  // names and notes are shown as typed
    l->setText(texto);
    l->setWordWrap(true);
    l->setFont(estilo.fonte);
    QPalette p = l->palette();
    // QLabel draws plain text in the WindowText colour, so the style's colour goes there.
    p.setColor(QPalette::WindowText, estilo.cor);
    l->setPalette(p);
    return l;
}

QLineEdit *campoDaPagina(double tamanho) {
    auto *campo = new QLineEdit;
    cursorCiano(campo);
    campo->setFont(tema::fonteMono(tamanho));
    campo->setFrame(false);
    campo->setStyleSheet(
        QStringLiteral("QLineEdit { background: #0D0E11; border-radius: 2px; padding: 6px 8px; color: #E3E2E6; }"));
    return campo;
}

// The label is returned so that the caller can change it later; the body's layout already holds
// it.
QLabel *Dialogo::texto(const QString &texto, tema::Estilo estilo) {
    QLabel *l = paragrafo(texto, estilo);
    corpo_->addWidget(l);
    return l;
}

// The button closes the dialogue with codigo, which is captured by value and so outlives this
// call.
BotaoTexto *Dialogo::botao(const QString &rotulo, int codigo, BotaoTexto::Opcoes opcoes) {
    return acao(
        rotulo, [this, codigo] { fechar(codigo); }, opcoes);
}

// Runs f and nothing more: an action that should also close the dialogue has to call fechar()
// itself.
BotaoTexto *Dialogo::acao(const QString &rotulo, std::function<void()> f, BotaoTexto::Opcoes opcoes) {
    auto *b = new BotaoTexto(rotulo, std::move(f), opcoes);
    botoes_->addWidget(b);
    return b;
}

void Dialogo::fechar(int codigo) {
    // The modal is looked up at the moment of closing, so the dialogue can be built before it is
    // placed in one. Outside a modal this does nothing.
    if (Modal *m = Modal::de(this)) m->fechar(codigo);
}

}  // namespace ui

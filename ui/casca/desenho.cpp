/*
 * Paints rounded boxes and fitted lines of text, and puts together the rows that the bars are made
 * of. The painters work on whatever QPainter they are given. A scrolling row is a scroll area plus
 * an event filter that holds its content at the width its layout asks for.
 */
#include "ui/casca/desenho.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>

#include "ui/base/rolagem.h"
#include "ui/controles/passo.h"
#include "ui/tema/brilho.h"

namespace casca {

void pintarCaixa(QPainter &p, const QRectF &area, const Caixa &caixa) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (caixa.brilho)
        tema::pintarSombras(p, area.topLeft(),
                            {.tipo = tema::Forma::Tipo::retangulo, .tamanho = area.size(), .raio = raioCaixa},
                            tema::brilho(*caixa.brilho, caixa.alfaBrilho));
    p.setPen(caixa.borda ? QPen(QColor::fromRgba(*caixa.borda), 1) : QPen(Qt::NoPen));
    p.setBrush(QColor::fromRgba(caixa.fundo));
    // A 1 px pen straddles its path, so the bordered box shrinks by half a pixel: an edge from 0
    // to 20 is stroked from 0.5 to 19.5 and stays inside area.
    p.drawRoundedRect(caixa.borda ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area, raioCaixa, raioCaixa);
    p.restore();
}

// Leaves its font and pen set on p, unlike pintarCaixa, which restores the painter.
void pintarTexto(QPainter &p, const QRectF &area, const QString &texto, const tema::Estilo &estilo,
                 Qt::Alignment alinhamento) {
    p.setFont(estilo.fonte);
    p.setPen(estilo.cor);
    tema::desenharLinha(p, area, alinhamento, tema::linhaQueCabe(estilo.fonte, texto, int(area.width())));
}

// Derived from the blur of the glow's first shadow, so the glow must have at least one.
int margemBrilho() { return tema::margemDesfoque(tema::brilho(0).front().sigma()); }

void definirFundo(QWidget *w, QRgb cor) {
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::Window, QColor::fromRgba(cor));
    w->setPalette(paleta);
    w->setAutoFillBackground(true);
}

QWidget *linhaDe(std::initializer_list<QWidget *> pecas, int espaco) {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(espaco);
    for (QWidget *p : pecas) l->addWidget(p);
    l->addStretch();
    return w;
}

controles::Passo *passoCompacto(const std::string &chave, QRgb cor) {
    auto *p = new controles::Passo(chave, cor);
    p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return p;
}

namespace {

// Keeps a scrolled row at its natural width, so its pieces scroll rather than
// cut their texts short.
class LarguraNatural final : public QObject {
public:
    // The content owns its filter, so conteudo_ stays valid for the filter's life.
    explicit LarguraNatural(QWidget *conteudo) : QObject(conteudo), conteudo_(conteudo) {
        conteudo->installEventFilter(this);
        medir();
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override {
        // A layout sends this when a piece's size hint changes, so the minimum width follows texts
        // that grow or shrink.
        if (evento->type() == QEvent::LayoutRequest) medir();
        return false;
    }

private:
    void medir() {
        const QLayout *l = conteudo_->layout();
        conteudo_->setMinimumWidth(l ? l->sizeHint().width() : conteudo_->sizeHint().width());
    }

    QWidget *conteudo_;
};

}  // namespace

QScrollArea *rolagemHorizontal(QWidget *conteudo, QRgb fundo) {
    new LarguraNatural(conteudo);
    QScrollArea *area = ui::areaSemFundo(conteudo);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Read once here, so the content needs its pieces before the call.
    area->setFixedHeight(conteudo->sizeHint().height());
    area->setMinimumWidth(0);
    ui::sinalizarMaisAosLados(area, fundo);
    return area;
}

}  // namespace casca

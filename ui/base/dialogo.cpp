/*
 * Builds a dialog's content: a title, a body of wrapped paragraphs, and text buttons arranged to
 * suit the width. The dialog hands its buttons to a layout that splits them into lines by their
 * natural and narrow widths, and a button wraps or cuts its own label to the width it is given.
 * Paragraphs share one table of measures, keyed by text and look, so equal labels reuse each
 * other's sizes. Buttons run a callback; those made with a code close the surrounding modal with
 * it.
 */
#include "ui/base/dialogo.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <optional>
#include <unordered_map>

#include "ui/base/arranjo.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/gestos.h"
#include "ui/base/lembradas.h"
#include "ui/base/modal.h"
#include "ui/controles/texto_linha.h"

namespace ui {

namespace {

const QMargins margemBotao{10, 8, 10, 8};

// Where a dialog's buttons stand, each line at the end and the main action
// (the last) ending the last line. All on one line at their own widths when
// they fit; else lines of two or more, fuller at the bottom, never one left
// alone on a line; else, three that fit no such lines share one, each label
// in two lines; else lines filled from the end.
class BotoesDoDialogo final : public Arranjo {
public:
    BotoesDoDialogo(int espacoH, int espacoV) : espacoH_(espacoH), espacoV_(espacoV) {}
    Qt::Orientations expandingDirections() const override { return {}; }
    // Asks for all buttons on one line: widths 80 and 60 with gap 4 add up to 148, less the last
    // gap 144. With no buttons the width is held at 0.
    QSize sizeHint() const override {
        int largura = 0;
        for (QLayoutItem *item : itens()) largura += item->sizeHint().width() + espacoH_;
        return {std::max(0, largura - espacoH_), heightForWidth(std::max(0, largura - espacoH_))};
    }
    // The widest single button is enough, since dividir can give each one its own line.
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem *item : itens()) s = s.expandedTo(item->minimumSize());
        return s;
    }

private:
    using Linhas = std::vector<std::vector<int>>;  // item widths by line

    int arranjar(const QRect &r, bool aplicar) const override {
        std::vector<QLayoutItem *> vistos;
        for (QLayoutItem *item : itens())
            if (!item->isEmpty()) vistos.push_back(item);
        const Linhas linhas = dividir(vistos, r.width());
        int y = r.y(), i = 0;
        for (const std::vector<int> &linha : linhas) {
            int altura = 0, largura = -espacoH_;
            for (std::size_t k = 0; k < linha.size(); ++k) {
                altura = std::max(altura, alturaDe(vistos[std::size_t(i) + k], linha[k]));
                largura += linha[k] + espacoH_;
            }
            // QRect's right() is the last pixel inside, hence the + 1: in a 200 px area from 0, a
            // 144 px line starts at 56.
            int x = r.right() + 1 - largura;
            for (const int w : linha) {
                QLayoutItem *item = vistos[std::size_t(i++)];
                if (aplicar) item->widget()->setGeometry(x, y, w, alturaDe(item, w));
                x += w + espacoH_;
            }
            y += altura + espacoV_;
        }
        return linhas.empty() ? 0 : y - espacoV_ - r.y();
    }

    static int alturaDe(QLayoutItem *item, int largura) {
        // A widget with no height of its own for a width answers -1, and the size hint's height is
        // used instead.
        const int h = item->widget() ? item->widget()->heightForWidth(largura) : -1;
        return h >= 0 ? h : item->sizeHint().height();
    }

    int larguraDe(const std::vector<int> &ws, std::size_t de, std::size_t ate) const {
        int soma = 0;
        for (std::size_t k = de; k < ate; ++k) soma += ws[k] + espacoH_;
        return soma - espacoH_;
    }

    Linhas dividir(const std::vector<QLayoutItem *> &itens, int largura) const {
        const std::size_t n = itens.size();
        std::vector<int> proprias, estreitas;
        for (QLayoutItem *item : itens) {
            // No width exceeds the line, so a button that is too wide still fits alone; the narrow
            // width never exceeds the natural one.
            proprias.push_back(std::min(item->sizeHint().width(), largura));
            estreitas.push_back(std::min(item->minimumSize().width(), proprias.back()));
        }
        const auto fatiar = [&](const std::vector<std::size_t> &contagens) {
            Linhas r;
            std::size_t de = 0;
            for (const std::size_t c : contagens) {
                r.emplace_back(proprias.begin() + long(de), proprias.begin() + long(de + c));
                de += c;
            }
            return r;
        };
        if (n == 0) return {};
        if (larguraDe(proprias, 0, n) <= largura) return fatiar({n});
        // Stopping at n / 2 lines keeps at least two buttons on each. The remainder goes to the
        // last lines: 5 buttons over 2 lines give 2 and 3, 7 over 3 give 2, 2 and 3.
        for (std::size_t linhas = 2; linhas <= n / 2; ++linhas) {
            std::vector<std::size_t> contagens;
            for (std::size_t k = 0; k < linhas; ++k) contagens.push_back(n / linhas + (k >= linhas - n % linhas));
            bool cabem = true;
            for (std::size_t k = 0, de = 0; k < linhas; de += contagens[k++])
                cabem = cabem && larguraDe(proprias, de, de + contagens[k]) <= largura;
            if (cabem) return fatiar(contagens);
        }
        if (n == 3 && larguraDe(estreitas, 0, n) <= largura) return {estreitas};
        std::vector<std::size_t> contagens;  // from the end, as many as fit on each line
        // Each line takes at least one button, so this ends. Widths 120, 100 and 90 with gap 4 in
        // 200 px: the last two take 194, the first would make it 318, so the counts are 1 and 2.
        for (std::size_t ate = n; ate > 0;) {
            std::size_t de = ate - 1;
            while (de > 0 && larguraDe(proprias, de - 1, ate) <= largura) --de;
            contagens.insert(contagens.begin(), ate - de);
            ate = de;
        }
        return fatiar(contagens);
    }

    int espacoH_, espacoV_;
};

}  // namespace

BotaoTexto::BotaoTexto(QString rotulo, std::function<void()> acao, Opcoes opcoes, QWidget *parent)
    : QWidget(parent), rotulo_(std::move(rotulo)), acao_(std::move(acao)), opcoes_(opcoes) {
    setAccessibleName(rotulo_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *g = new Gestos(this);
    g->aoTocar = [this] {
        if (acao_) acao_();
    };
}

QFont BotaoTexto::fonte() const { return tema::fonteMono(11, opcoes_.negrito ? 700 : 500); }

QSize BotaoTexto::sizeHint() const {
    const QFontMetrics m(fonte());
    // The extra pixel matters to linhas, which wants the label narrower than the area: a 70 px
    // label gets a hint of 91, so an area of 71, and stays on one line.
    return {margemBotao.left() + m.horizontalAdvance(rotulo_) + 1 + margemBotao.right(),
            margemBotao.top() + m.height() + margemBotao.bottom()};
}

QSize BotaoTexto::minimumSizeHint() const {
    return {margemBotao.left() + controles::larguraEmDuasLinhas(rotulo_, fonte()) + 1 + margemBotao.right(),
            heightForWidth(0)};
}

QStringList BotaoTexto::linhas(int largura) const {
    const int area = largura - margemBotao.left() - margemBotao.right();
    if (QFontMetrics(fonte()).horizontalAdvance(rotulo_) < area) return {rotulo_};
    // The area is negative below 20 px of width, as when minimumSizeHint asks with 0, so it is
    // held at 1.
    return controles::quebrarLinhas(rotulo_, fonte(), std::max(1, area), 2);
}

int BotaoTexto::heightForWidth(int largura) const {
    return margemBotao.top() + int(linhas(largura).size()) * QFontMetrics(fonte()).height() + margemBotao.bottom();
}

void BotaoTexto::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (opcoes_.contornado) {
        p.setPen(QPen(QColor::fromRgba(tema::contorno), 1));
        // The half-pixel inset centres the 1 px line on whole pixels, keeping it sharp and inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    p.setFont(fonte());
    p.setPen(QColor::fromRgba(opcoes_.cor));
    const QRect area = rect().marginsRemoved(margemBotao);
    QStringList l = linhas(width());
    if (l.size() > 1 && height() < heightForWidth(width()))  // held to one line's height: cut
        l = {QFontMetrics(fonte()).elidedText(rotulo_, Qt::ElideRight, area.width())};
    for (QString &linha : l) linha = linha.trimmed();
    tema::desenharTexto(p, area, Qt::AlignCenter, l.join(QLatin1Char('\n')));
}

Dialogo::Dialogo(const QString &titulo, QWidget *parent) : QWidget(parent) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(20, 20, 20, 12);
    coluna->setSpacing(14);
    auto *t = new controles::TextoLinha(titulo, estiloTitulo());
    t->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(t);
    corpo_ = new QVBoxLayout;
    corpo_->setSpacing(10);
    // The body takes the spare height, which keeps the buttons at the bottom.
    coluna->addLayout(corpo_, 1);
    botoes_ = new BotoesDoDialogo(4, 2);
    coluna->addLayout(botoes_);
}

namespace {

// What a paragraph's measures depend on, the width aside.
struct Medida {
    // These fields are the key of the shared table: a label property that alters a measure has to
    // be here, or labels that differ in it would share sizes.
    QString texto;
    QFont fonte;
    QMargins margens;
    Qt::Alignment alinhamento;
    int recuo;
    int margem;
    int larguraMaxima;
    bool operator==(const Medida &) const = default;
};

struct HashMedida {
    // Hashing three fields is enough: keys that differ in the others may collide, but the
    // comparison of all fields still tells them apart.
    size_t operator()(const Medida &m) const { return qHashMulti(0, m.texto, m.fonte, m.larguraMaxima); }
};

struct Medidas {
    std::optional<QSize> dica, minima;
    Lembradas<int, int> alturas;  // by width
};

// A wrapped paragraph whose text is shaped once per text, look and width,
// whichever label asks: pages and rebuilt pieces show the same texts again
// and again, and each label shaped them anew for its first layout.
class Paragrafo final : public QLabel {
public:
    QSize sizeHint() const override {
        Medidas &m = medidas();
        if (!m.dica) m.dica = QLabel::sizeHint();
        return *m.dica;
    }
    QSize minimumSizeHint() const override {
        Medidas &m = medidas();
        if (!m.minima) m.minima = QLabel::minimumSizeHint();
        return *m.minima;
    }
    int heightForWidth(int largura) const override {
        return medidas().alturas.obter(largura, [&] { return QLabel::heightForWidth(largura); });
    }

protected:
    // The label's own painting, with the lines laid out once: it shaped the
    // whole text again at every paint.
    void paintEvent(QPaintEvent *evento) override {
        // The direct drawing below covers only enabled left-to-right text with no margin, indent
        // or frame. The frame matters because QLabel then works out an indent when none is set.
        if (!isEnabled() || text().isRightToLeft() || margin() != 0 || indent() > 0 || frameWidth() > 0) {
            QLabel::paintEvent(evento);  // drawn otherwise by the style
            return;
        }
        QPainter p(this);
        drawFrame(&p);
        p.setPen(QPen(palette().brush(foregroundRole()), p.pen().widthF()));
        const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, alignment())) |
                          (wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextForceLeftToRight;
        tema::desenharTexto(p, contentsRect(), flags, text());
    }

private:
    Medidas &medidas() const {
        // Bounded: notes and device names come and go. Its entries stay where
        // they are as it grows, while a measure is worked out into one.
        static std::unordered_map<Medida, Medidas, HashMedida> todas;
        constexpr std::size_t limite = 2048;
        Medida chave{text(), font(), contentsMargins(), alignment(), indent(), margin(), maximumWidth()};
        if (const auto it = todas.find(chave); it != todas.end()) return it->second;
        // At the limit the whole table is dropped, so a reference from here may only be used
        // within the call that asked for it, as the three measures do. Clearing before the insert
        // keeps the new entry.
        if (todas.size() >= limite) todas.clear();
        return todas.emplace(std::move(chave), Medidas{}).first->second;
    }
};

}  // namespace

// The label has no parent yet; the layout that takes it settles that. The colour goes into the
// palette because that is where the painting reads it.
QLabel *paragrafo(const QString &texto, const tema::Estilo &estilo) {
    auto *l = new Paragrafo;
    l->setTextFormat(Qt::PlainText);  // names and notes are shown as typed
    l->setText(texto);
    l->setWordWrap(true);
    l->setFont(estilo.fonte);
    QPalette p = l->palette();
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

QLabel *Dialogo::texto(const QString &texto, tema::Estilo estilo) {
    QLabel *l = paragrafo(texto, estilo);
    corpo_->addWidget(l);
    return l;
}

BotaoTexto *Dialogo::botao(const QString &rotulo, int codigo, BotaoTexto::Opcoes opcoes) {
    return acao(
        rotulo, [this, codigo] { fechar(codigo); }, opcoes);
}

BotaoTexto *Dialogo::acao(const QString &rotulo, std::function<void()> f, BotaoTexto::Opcoes opcoes) {
    // Buttons stand in the order they are added, so the main action must be added last. The
    // dialog's layout gives the button its parent.
    auto *b = new BotaoTexto(rotulo, std::move(f), opcoes);
    botoes_->addWidget(b);
    return b;
}

void Dialogo::fechar(int codigo) {
    // Outside a modal there is nothing to close, and the call does nothing.
    if (Modal *m = Modal::de(this)) m->fechar(codigo);
}

}  // namespace ui

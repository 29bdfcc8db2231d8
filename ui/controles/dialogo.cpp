/*
 * Builds a dialog as a column of title, content and buttons, and splits the buttons into lines
 * that fit the width. Each button is made by acao() and joins the layout in call order, so the one
 * added last is the main action at the bottom right. The layout measures and places with the same
 * routine, so the height it reports matches what it draws. Closing goes through the ui::Modal
 * found around the dialog.
 */
#include "ui/controles/dialogo.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/base/arranjo.h"
#include "ui/base/modal.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"

namespace controles {

namespace {

// Where a dialog's buttons stand, each line at the end and the main action
// (the last) ending the last line. All on one line at their own widths when
// they fit; else lines of two or more, fuller at the bottom, never one left
// alone on a line; else, three that fit no such lines share one, each label
// in two lines; else lines filled from the end.
class BotoesDoDialogo final : public ui::Arranjo {
public:
    BotoesDoDialogo(int espacoH, int espacoV) : espacoH_(espacoH), espacoV_(espacoV) {}
    Qt::Orientations expandingDirections() const override { return {}; }
    // Asks for the width that holds every button on one line. Each item adds its gap, the last gap
    // is taken off again, and max() turns the -espacoH_ of an empty row into 0.
    QSize sizeHint() const override {
        int largura = 0;
        for (QLayoutItem *item : itens()) largura += item->sizeHint().width() + espacoH_;
        return {std::max(0, largura - espacoH_), heightForWidth(std::max(0, largura - espacoH_))};
    }
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem *item : itens()) s = s.expandedTo(item->minimumSize());
        return s;
    }

private:
    using Linhas = std::vector<std::vector<int>>;  // item widths by line

    // Measures and, when aplicar is set, also places. Both go through dividir() with the same
    // width, or the reported height would not match the lines drawn.
    int arranjar(const QRect &r, bool aplicar) const override {
        std::vector<QLayoutItem *> vistos;
        for (QLayoutItem *item : itens())
            if (!item->isEmpty()) vistos.push_back(item);
        const Linhas linhas = dividir(vistos, r.width());
        int y = r.y(), i = 0;
        for (const std::vector<int> &linha : linhas) {
            // Starting at minus one gap cancels the gap added after the last button.
            int altura = 0, largura = -espacoH_;
            for (std::size_t k = 0; k < linha.size(); ++k) {
                altura = std::max(altura, alturaDe(vistos[std::size_t(i) + k], linha[k]));
                largura += linha[k] + espacoH_;
            }
            // QRect::right() is the last pixel inside, hence the +1. With r from 0, 300 wide, and
            // buttons of 80 and 100 with a gap of 4, largura is 184, so they start at 116 and 200
            // and end at 300.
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

    // A label that wraps makes its button taller at a smaller width, so the height is asked for
    // that width; -1 means the widget has no such rule and the hint serves.
    static int alturaDe(QLayoutItem *item, int largura) {
        const int h = item->widget() ? item->widget()->heightForWidth(largura) : -1;
        return h >= 0 ? h : item->sizeHint().height();
    }

    // Width of the items from de up to but not including ate, with the gaps between them.
    int larguraDe(const std::vector<int> &ws, std::size_t de, std::size_t ate) const {
        int soma = 0;
        for (std::size_t k = de; k < ate; ++k) soma += ws[k] + espacoH_;
        return soma - espacoH_;
    }

    Linhas dividir(const std::vector<QLayoutItem *> &itens, int largura) const {
        const std::size_t n = itens.size();
        std::vector<int> proprias, estreitas;
        for (QLayoutItem *item : itens) {
            // A button wider than the whole row is cut to it, so it still fits on a line of its
            // own.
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
        // Stopping at n / 2 lines leaves at least two buttons on each. The remainder goes to the
        // last lines: five buttons in two lines give 2 and 3.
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
        // Fills lines from the bottom up, each taking at least one button so the loop ends. Three
        // of 100 with a gap of 4 in 210 give 1 and 2: the last two need 204, all three 308.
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

Dialogo::Dialogo(const QString &titulo, QWidget *parent) : QWidget(parent) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(20, 20, 20, 12);
    coluna->setSpacing(14);
    auto *t = new TextoLinha(titulo, estiloTitulo());
    t->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(t);
    corpo_ = new QVBoxLayout;
    corpo_->setSpacing(10);
    // The stretch gives spare height to the content and keeps the buttons at the bottom.
    coluna->addLayout(corpo_, 1);
    botoes_ = new BotoesDoDialogo(4, 2);
    coluna->addLayout(botoes_);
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
    auto *b = new BotaoTexto(rotulo, std::move(f), opcoes);
    botoes_->addWidget(b);
    return b;
}

// Does nothing when no modal holds the dialog.
void Dialogo::fechar(int codigo) {
    if (ui::Modal *m = ui::Modal::de(this)) m->fechar(codigo);
}

}  // namespace controles

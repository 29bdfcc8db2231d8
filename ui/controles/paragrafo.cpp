#include "ui/controles/paragrafo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <optional>
#include <unordered_map>

#include "ui/base/cursor_texto.h"
#include "ui/base/lembradas.h"

namespace controles {

namespace {

// What a paragraph's measures depend on, the width aside.
struct Medida {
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
    size_t operator()(const Medida &m) const { return qHashMulti(0, m.texto, m.fonte, m.larguraMaxima); }
};

struct Medidas {
    std::optional<QSize> dica, minima;
    ui::Lembradas<int, int> alturas;  // by width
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
        if (todas.size() >= limite) todas.clear();
        return todas.emplace(std::move(chave), Medidas{}).first->second;
    }
};

}  // namespace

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
    ui::cursorCiano(campo);
    campo->setFont(tema::fonteMono(tamanho));
    campo->setFrame(false);
    campo->setStyleSheet(
        QStringLiteral("QLineEdit { background: #0D0E11; border-radius: 2px; padding: 6px 8px; color: #E3E2E6; }"));
    return campo;
}

}  // namespace controles

/*
 * Supplies Qt's accessibility layer with interfaces for the custom button, knob and fader.
 * registrarAcessibilidade() installs fabrica(), which picks the interface by the object's type;
 * the interfaces keep no state of their own and read the widget at each query.
 */
#include "ui/controles/acessivel.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/knob.h"

namespace controles {
namespace {

class AcessivelBotao final : public QAccessibleWidget {
public:
    explicit AcessivelBotao(Botao *b) : QAccessibleWidget(b, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<Botao *>(widget())->rotulo() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        auto *b = static_cast<Botao *>(widget());
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = b->ativo();
        // A button without an action is announced as disabled, even if the widget itself is
        // enabled.
        s.disabled = !b->temAcao();
        return s;
    }
};

// Knob and fader: named by the key, valued by the formatted value.
template <class C>
class AcessivelControle final : public QAccessibleWidget {
public:
    explicit AcessivelControle(C *c) : QAccessibleWidget(c, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override {
        auto *c = static_cast<C *>(widget());
        if (t == QAccessible::Name) return QString::fromStdString(c->chave());
        if (t == QAccessible::Value) return c->textoValor();
        return QAccessibleWidget::text(t);
    }
};

// The class name is no use here: BarraV has no Q_OBJECT and arrives under the name of QWidget. The
// casts find the real type, subclasses included, and nullptr leaves other objects to Qt's
// remaining factories.
QAccessibleInterface *fabrica(const QString &, QObject *objeto) {
    if (auto *b = dynamic_cast<Botao *>(objeto)) return new AcessivelBotao(b);
    if (auto *k = dynamic_cast<Knob *>(objeto)) return new AcessivelControle<Knob>(k);
    if (auto *f = dynamic_cast<BarraV *>(objeto)) return new AcessivelControle<BarraV>(f);
    return nullptr;
}

}  // namespace

void registrarAcessibilidade() {
    QAccessible::installFactory(fabrica);  // a second install of it is ignored
}

}  // namespace controles

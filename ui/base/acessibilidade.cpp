#include "ui/base/acessibilidade.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/knob.h"

namespace ui {
namespace {

class AcessivelBotao final : public QAccessibleWidget {
public:
    explicit AcessivelBotao(controles::Botao *b) : QAccessibleWidget(b, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<controles::Botao *>(widget())->rotulo()
                                      : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        auto *b = static_cast<controles::Botao *>(widget());
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = b->ativo();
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

constexpr const char *propBotao = "orvalisBotao";
constexpr const char *propMarcado = "orvalisMarcado";

// A painted widget that acts as a button, toggled when it says so.
class AcessivelPintado final : public QAccessibleWidget {
public:
    explicit AcessivelPintado(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant marcado = widget()->property(propMarcado);
        s.checkable = marcado.isValid();
        s.checked = marcado.toBool();
        return s;
    }
};

QAccessibleInterface *fabrica(const QString &, QObject *objeto) {
    if (auto *b = dynamic_cast<controles::Botao *>(objeto)) return new AcessivelBotao(b);
    if (auto *k = dynamic_cast<controles::Knob *>(objeto)) return new AcessivelControle<controles::Knob>(k);
    if (auto *f = dynamic_cast<controles::BarraV *>(objeto)) return new AcessivelControle<controles::BarraV>(f);
    if (auto *w = qobject_cast<QWidget *>(objeto); w && w->property(propBotao).toBool()) return new AcessivelPintado(w);
    return nullptr;
}

}  // namespace

void registrarAcessibilidade() {
    static const bool feito = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    (void)feito;
}

void avisarMudancaDeEstado(QWidget *w) {
    if (!QAccessible::isActive()) return;
    QAccessible::State mudou;
    mudou.checked = true;
    QAccessibleStateChangeEvent evento(w, mudou);
    QAccessible::updateAccessibility(&evento);
}

void comoBotao(QWidget *w) {
    registrarAcessibilidade();
    w->setProperty(propBotao, true);
}

void definirMarcado(QWidget *w, bool marcado) {
    comoBotao(w);
    const QVariant antes = w->property(propMarcado);
    w->setProperty(propMarcado, marcado);
    if (antes.isValid() && antes.toBool() != marcado) avisarMudancaDeEstado(w);
}

}  // namespace ui

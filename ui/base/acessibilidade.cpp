#include "ui/base/acessibilidade.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ui {
namespace {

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
    if (auto *w = qobject_cast<QWidget *>(objeto); w && w->property(propBotao).toBool()) return new AcessivelPintado(w);
    return nullptr;
}

// Installs the interface of the painted buttons, once a run.
void registrarPintados() {
    QAccessible::installFactory(fabrica);  // a second install of it is ignored
}

}  // namespace

void avisarMudancaDeEstado(QWidget *w) {
    if (!QAccessible::isActive()) return;
    QAccessible::State mudou;
    mudou.checked = true;
    QAccessibleStateChangeEvent evento(w, mudou);
    QAccessible::updateAccessibility(&evento);
}

void comoBotao(QWidget *w) {
    registrarPintados();
    w->setProperty(propBotao, true);
}

void definirMarcado(QWidget *w, bool marcado) {
    comoBotao(w);
    const QVariant antes = w->property(propMarcado);
    w->setProperty(propMarcado, marcado);
    if (antes.isValid() && antes.toBool() != marcado) avisarMudancaDeEstado(w);
}

}  // namespace ui

#include "ui/base/acessibilidade.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ui {
namespace {

constexpr const char *propBotao = "orvalisBotao";
constexpr const char *propMarcado = "orvalisMarcado";
constexpr const char *propSelecionado = "orvalisSelecionado";

// A painted widget that acts as a button, toggled or selected when it says so.
class AcessivelPintado final : public QAccessibleWidget {
public:
    explicit AcessivelPintado(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant marcado = widget()->property(propMarcado);
        s.checkable = marcado.isValid();
        s.checked = marcado.toBool();
        const QVariant selecionado = widget()->property(propSelecionado);
        s.selectable = selecionado.isValid();
        s.selected = selecionado.toBool();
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

void avisar(QWidget *w, QAccessible::State mudou) {
    if (!QAccessible::isActive()) return;
    QAccessibleStateChangeEvent evento(w, mudou);
    QAccessible::updateAccessibility(&evento);
}

// Sets one state of a painted button, telling assistive technology when it changed.
void definirEstado(QWidget *w, const char *propriedade, bool valor, QAccessible::State mudou) {
    comoBotao(w);
    const QVariant antes = w->property(propriedade);
    w->setProperty(propriedade, valor);
    if (antes.isValid() && antes.toBool() != valor) avisar(w, mudou);
}

QAccessible::State soMarcado() {
    QAccessible::State s;
    s.checked = true;
    return s;
}

}  // namespace

void avisarMudancaDeEstado(QWidget *w) { avisar(w, soMarcado()); }

void comoBotao(QWidget *w) {
    registrarPintados();
    w->setProperty(propBotao, true);
}

void definirMarcado(QWidget *w, bool marcado) { definirEstado(w, propMarcado, marcado, soMarcado()); }

void definirSelecionado(QWidget *w, bool selecionado) {
    QAccessible::State mudou;
    mudou.selected = true;
    definirEstado(w, propSelecionado, selecionado, mudou);
}

}  // namespace ui

/*
 * Gives assistive technology access to rows that are painted and have no widgets of their own. Qt
 * calls fabrica for the list widget and gets a Lista, which flattens rows and buttons into one
 * numbered sequence and makes an Item for a number when it is first asked for. An Item keeps just
 * its indexes and reads names, boxes and states from the widget at each call. After the rows
 * change, avisarAcessivel must run, so that the old numbering is dropped and clients are told.
 */
#include "ui/programas/acessivel_lista.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/programas/lista_programas.h"

namespace programas {
namespace {

// One row's line (botao -1) or one of its buttons.
class Item final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Item(ListaProgramas *lista, std::size_t linha, int botao) : lista_(lista), linha_(linha), botao_(botao) {}

    // An item can outlive its row or the whole widget. The QPointer turns null with the widget,
    // and the row is checked against the present count: index 5 is invalid once five rows are
    // left.
    bool isValid() const override { return lista_ && linha_ < lista_->linhas().size(); }
    // There is no QObject behind a painted row, so parent, window and validity are worked out from
    // the list.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return lista_ ? lista_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(lista_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        const LinhaPrograma &l = linha();
        return botao_ < 0 ? l.nome() : l.botoes()[std::size_t(botao_)].rotulo;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = botao_ < 0 ? lista_->caixaDoToque(linha_) : lista_->caixaDoBotao(linha_, std::size_t(botao_));
        // Clients expect screen coordinates, so the corner is mapped and the size kept.
        return {lista_->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (botao_ >= 0) {
            const auto &b = linha().botoes()[std::size_t(botao_)];
            s.checkable = true;
            s.checked = b.ativo;
            s.disabled = !b.comAcao;
        }
        s.invisible = !lista_->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override {
        // The cast shifts the pointer to the second base class. A void pointer taken straight from
        // this would point at the wrong part of the object.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &acao) override {
        if (acao != pressAction() || !isValid()) return;
        if (botao_ < 0) {
            lista_->acionar(linha_, Acao::carregar);
        } else if (const auto &b = linha().botoes()[std::size_t(botao_)]; b.comAcao) {
            lista_->acionar(linha_, b.acao);
        }
    }

private:
    // Call it after isValid(), as it follows the pointer and indexes the rows unchecked.
    const LinhaPrograma &linha() const { return lista_->linhas()[linha_]; }

    QPointer<ListaProgramas> lista_;
    std::size_t linha_;
    int botao_;
};

// The rows' items in order: each row's line, then its buttons. Made when
// first asked for, and again after the rows changed.
class Lista final : public QAccessibleWidget {
public:
    explicit Lista(ListaProgramas *l) : QAccessibleWidget(l, QAccessible::List) {}
    ~Lista() override { esquecer(); }

    int childCount() const override { return int(itens().size()); }
    QAccessibleInterface *child(int i) const override {
        // Calling itens() also builds the table that the code below reads directly as itens_.
        if (i < 0 || std::size_t(i) >= itens().size()) return nullptr;
        if (const auto it = feitos_.find(i); it != feitos_.end()) return QAccessible::accessibleInterface(it->second);
        const auto [linha, botao] = itens_[std::size_t(i)];
        auto *item = new Item(lista(), linha, botao);
        // Registration hands the item to Qt's cache, so just its id is kept here and esquecer
        // deletes it by that id. Later calls for the same number return the same interface.
        feitos_.emplace(i, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *filho) const override {
        for (const auto &[i, id] : feitos_)
            if (QAccessible::accessibleInterface(id) == filho) return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        const auto item = lista()->itemEm(lista()->mapFromGlobal(QPoint(x, y)));
        if (!item) return nullptr;
        const auto &todos = itens();
        const auto it = std::find(todos.begin(), todos.end(), *item);
        return it == todos.end() ? nullptr : child(int(it - todos.begin()));
    }

    // The ids are keyed by position, so they have to go together with the table; otherwise a
    // number could lead to the item of another row.
    void esquecer() {
        for (const auto &[i, id] : feitos_) QAccessible::deleteAccessibleInterface(id);
        feitos_.clear();
        itens_.clear();
        feitosItens_ = false;
    }

private:
    ListaProgramas *lista() const { return static_cast<ListaProgramas *>(widget()); }
    // A row with two buttons adds the buttons -1, 0 and 1. If it comes first, the next row's line
    // is child 3.
    const std::vector<std::pair<std::size_t, int>> &itens() const {
        if (!feitosItens_) {
            feitosItens_ = true;
            const auto &linhas = lista()->linhas();
            for (std::size_t l = 0; l < linhas.size(); ++l)
                for (int b = -1; b < int(linhas[l].botoes().size()); ++b) itens_.emplace_back(l, b);
        }
        return itens_;
    }

    mutable std::vector<std::pair<std::size_t, int>> itens_;
    mutable bool feitosItens_ = false;
    mutable std::unordered_map<int, QAccessible::Id> feitos_;
};

QAccessibleInterface *fabrica(const QString &, QObject *objeto) {
    if (auto *l = dynamic_cast<ListaProgramas *>(objeto)) return new Lista(l);
    // Null lets Qt go on to its other factories for objects of other types.
    return nullptr;
}

}  // namespace

void registrarAcessivel() {
    QAccessible::installFactory(fabrica);  // a second install of it is ignored
}

void avisarAcessivel(ListaProgramas *lista) {
    // Clearing comes before the activity check, so stale items go even when no client is
    // listening, and before the event, so a client that answers it by reading the children gets
    // new ones.
    if (auto *l = dynamic_cast<Lista *>(QAccessible::queryAccessibleInterface(lista))) l->esquecer();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent mudou(lista, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&mudou);
}

}  // namespace programas

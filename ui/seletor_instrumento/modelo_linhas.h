#pragma once
// The chooser's rows as a list model over the folded copy of the library,
// and the one delegate that paints them: headings, notices and rows with
// their star. Texts are made only for the rows drawn.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <string>
#include <unordered_set>

#include "ui/seletor_instrumento/catalogo.h"

namespace seletor_instrumento {

class ModeloLinhas final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A new copy of the library; the rows follow at the next refazer.
    void definirCatalogo(seletor_instrumento::Catalogo c) { catalogo_ = std::move(c); }
    // Builds the rows for a request, as a model reset.
    void refazer(seletor_instrumento::Pedido p);
    // The favourites changed: their stars repaint, the rows stay.
    void definirFavoritos(const std::vector<std::string> &favoritos);

    int rowCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel) const override;

    const seletor_instrumento::Catalogo &catalogo() const { return catalogo_; }
    const seletor_instrumento::Pedido &pedido() const { return pedido_; }
    const seletor_instrumento::Linha &linha(int i) const { return lista_.linhas.at(std::size_t(i)); }
    std::string ref(int i) const;
    QString titulo(int i) const;
    QString detalhe(int i) const;
    bool escolhida(int i) const;
    bool favorita(int i) const;

private:
    seletor_instrumento::Catalogo catalogo_;
    seletor_instrumento::Pedido pedido_;
    seletor_instrumento::Lista lista_;
    std::unordered_set<std::string> favoritas_;
};

class DelegadoLinha final : public QStyledItemDelegate {
public:
    static constexpr int margemLateral = 12, recuoPrograma = 16, ladoEstrela = 17, areaEstrela = 34;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;

    // The box of a row within its item rectangle, and the star's square in it.
    static QRect caixa(const seletor_instrumento::Linha &l, QRect item);
    static QRect estrela(QRect caixa);
    static int altura(const seletor_instrumento::Linha &l);
};

}  // namespace seletor_instrumento

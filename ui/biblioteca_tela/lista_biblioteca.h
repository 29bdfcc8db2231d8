#pragma once
// The library page's instrument list: a heading before each category and one
// row per entry with its name, its details and its buttons (into the piano
// slot, into the sample slot, delete). One widget paints every row and finds
// the button under a tap, so a library of a thousand entries rebuilds in a
// few milliseconds; only the rows in view are drawn, and a row whose entry
// and slots are as they were is kept, with its measures.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/biblioteca/biblioteca.h"
#include "ui/base/lista_pintada.h"
#include "ui/controles/botao.h"

namespace biblioteca_tela {

// One row: an entry and what its buttons show. Its detail is measured once,
// so laying the row out for any width shapes no text.
class ItemLista {
public:
    enum class Acao { slotPiano, slotSample, apagar };
    struct BotaoLinha {
        Acao acao;
        QString rotulo;
        bool ativo;
        controles::Botao::Opcoes opcoes;
        QRect caixa;  // within the row, at the last width
    };

    // The buttons' labels, translated once for all the rows.
    struct Rotulos {
        QString noPiano, paraPiano, noSample, paraSample, apagar;
        static Rotulos atuais();
    };

    // refs: the references of the piano and the sample slots, by nucleo::Slot.
    ItemLista(nucleo::ItemBiblioteca item, const std::array<std::string, 2> &refs, const Rotulos &rotulos);

    const nucleo::ItemBiblioteca &item() const { return item_; }
    const QString &nome() const { return nome_; }
    const QString &detalhe() const { return detalhe_; }
    const QString &autoria() const { return autoria_; }
    const std::vector<BotaoLinha> &botoes() const { return botoes_; }
    // Whether this row shows item with these slots as it stands.
    bool mostra(const nucleo::ItemBiblioteca &item, const std::array<std::string, 2> &refs) const;

    // Places the lines and buttons for a width; returns the row's height.
    int arranjar(int largura);
    // The row's height at a width, placing nothing.
    int altura(int largura) const { return dispor(largura, nullptr); }
    void pintar(QPainter &p, const QRect &caixa) const;
    // The button at a point of the row, or null.
    const BotaoLinha *botaoEm(QPoint ponto) const;

private:
    // The height at a width; the buttons' boxes into caixas when given.
    int dispor(int largura, std::vector<QRect> *caixas) const;
    // How many lines the detail takes within a width (0 to 2).
    int linhasDoDetalhe(int dentro) const;
    // The detail's lines as drawn within a width.
    const QStringList &linhasDetalhe(int dentro) const;

    nucleo::ItemBiblioteca item_;
    QString nome_, detalhe_, autoria_;
    std::vector<BotaoLinha> botoes_;
    qreal larguraDetalhe_ = 0;  // on one line, without trailing blanks, which never wrap
    mutable QStringList linhasDetalhe_;
    mutable int dentroDasLinhas_ = -1;
};

class ListaBiblioteca final : public ui::ListaPintada {
public:
    explicit ListaBiblioteca(QWidget *parent = nullptr);

    // The entries in the library's order, with the references of the piano and the sample slots.
    void definir(std::vector<nucleo::ItemBiblioteca> itens, const std::array<std::string, 2> &refs);

    std::function<void(const nucleo::ItemBiblioteca &, int slot)> aoPorNoSlot;
    std::function<void(const nucleo::ItemBiblioteca &)> aoApagar;

    // For tests and pictures: the rows, the headings and where each button lies.
    const std::vector<ItemLista> &itens() const { return itens_; }
    QStringList cabecalhos() const;
    QRect caixaDaLinha(std::size_t item) const;
    QRect caixaDoBotao(std::size_t item, ItemLista::Acao acao) const;

protected:
    void paintEvent(QPaintEvent *evento) override;
    int medir(int largura) const override { return alturaEm(largura); }
    int dispor(int largura) const override;

private:
    struct Bloco {
        int y = 0, altura = 0;
        int item = -1;  // -1: a category heading
        QString cabecalho;
    };
    // The height of every block at a width, laying nothing out.
    int alturaEm(int largura) const;
    int blocoEm(int y) const;
    void tocar(QPoint ponto);

    mutable std::vector<ItemLista> itens_;
    mutable std::vector<Bloco> blocos_;
    QPoint pressao_;
};

}  // namespace biblioteca_tela

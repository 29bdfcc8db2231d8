#pragma once
// The library page's instrument list: a heading before each category and one
// row per entry with its name, its details and its buttons (into the piano
// slot, into the sample slot, delete). One widget paints every row and finds
// the button under a tap, so a library of a thousand entries rebuilds in a
// few milliseconds; only the rows in view are drawn.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/biblioteca.h"
#include "ui/controles/botao.h"

namespace biblioteca_tela {

// One row: an entry and what its buttons show.
class ItemLista {
public:
    enum class Acao { slotPiano, slotSample, apagar };
    struct BotaoLinha {
        Acao acao;
        QString rotulo;
        bool ativo;
        Botao::Opcoes opcoes;
        QRect caixa;  // within the row, at the last width
    };

    // The buttons' labels, translated once for all the rows.
    struct Rotulos {
        QString noPiano, paraPiano, noSample, paraSample, apagar;
        static Rotulos atuais();
    };

    // refs: the references of slots 0 and 1.
    ItemLista(nucleo::ItemBiblioteca item, const std::array<std::string, 2> &refs, const Rotulos &rotulos);

    const nucleo::ItemBiblioteca &item() const { return item_; }
    const QString &nome() const { return nome_; }
    const QString &detalhe() const { return detalhe_; }
    const QString &autoria() const { return autoria_; }
    const std::vector<BotaoLinha> &botoes() const { return botoes_; }

    // Places the lines and buttons for a width; returns the row's height.
    int arranjar(int largura);
    void pintar(QPainter &p, const QRect &caixa) const;
    // The button at a point of the row, or null.
    const BotaoLinha *botaoEm(QPoint ponto) const;

private:
    nucleo::ItemBiblioteca item_;
    QString nome_, detalhe_, autoria_;
    QStringList linhasDetalhe_;
    std::vector<BotaoLinha> botoes_;
    int largura_ = 0;
};

class ListaBiblioteca final : public QWidget {
public:
    explicit ListaBiblioteca(QWidget *parent = nullptr);

    // The entries in the library's order, with the references of slots 0 and 1.
    void definir(std::vector<nucleo::ItemBiblioteca> itens, const std::array<std::string, 2> &refs);

    std::function<void(const nucleo::ItemBiblioteca &, int slot)> aoPorNoSlot;
    std::function<void(const nucleo::ItemBiblioteca &)> aoApagar;

    // For tests and pictures: the rows, the headings and where each button lies.
    const std::vector<ItemLista> &itens() const { return itens_; }
    QStringList cabecalhos() const;
    QRect caixaDaLinha(std::size_t item) const;
    QRect caixaDoBotao(std::size_t item, ItemLista::Acao acao) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    struct Bloco {
        int y = 0, altura = 0;
        int item = -1;  // -1: a category heading
        QString cabecalho;
    };
    // Lays every block out for a width (kept until the width or the rows change).
    int arranjar(int largura) const;
    int blocoEm(int y) const;
    void tocar(QPoint ponto);

    mutable std::vector<ItemLista> itens_;
    mutable std::vector<Bloco> blocos_;
    mutable int largura_ = -1;
    mutable int altura_ = 0;
    QPoint pressao_;
};

}  // namespace biblioteca_tela

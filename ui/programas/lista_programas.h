#pragma once
// The rows of one panel of the programs page: each program as a box with a
// line that loads it and a wrapping row of buttons. One widget paints every
// row and finds what a tap hit, so two hundred programs build within a frame
// and ten thousand within a few; only the rows in view are drawn, and a row
// that shows what it showed keeps its measures.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/base/lista_pintada.h"
#include "ui/controles/botao.h"

namespace programas {

// What a row shows and does.
struct VistaLinha {
    std::string id;
    int posicao = -1;  // in the setlist; -1 in the programs panel
    bool sobe = false, desce = false;
    std::string nome, detalhe;
    bool atual = false, editado = false, notas = false, midiOut = false, naSetlist = false, fabrica = false;
    bool operator==(const VistaLinha &) const = default;
};

enum class Acao { carregar, notas, midiOut, setlist, subir, descer, tirar, sobrescrever, renomear, apagar };

// One row. Its layout comes from its form: rows whose line and buttons
// measure the same are laid out once per width for all of them.
class LinhaPrograma {
public:
    struct BotaoLinha {
        Acao acao;
        QString rotulo;
        bool ativo;
        bool comAcao;
        const controles::Botao::Opcoes *opcoes;
    };

    explicit LinhaPrograma(VistaLinha vista);

    const VistaLinha &vista() const { return vista_; }
    // The texts, made for the rows that are drawn or asked for.
    const QString &nome() const;
    const QString &detalhe() const;
    QString posicao() const;
    const std::vector<BotaoLinha> &botoes() const { return botoes_; }

    int altura(int largura) const;
    // Rows of one form measure the same at every width.
    int forma() const { return forma_; }
    // Within the row at a width: the line that loads the program, and each button's box.
    QRect toque(int largura) const;
    const std::vector<QRect> &caixas(int largura) const;
    void pintar(QPainter &p, const QRect &caixa) const;

private:
    // A text cut to a width on one line, remembered for the last width.
    const QString &cortado(int qual, const QString &texto, const QFont &fonte, int largura) const;

    VistaLinha vista_;
    std::vector<BotaoLinha> botoes_;
    int forma_;
    mutable std::optional<QString> nome_, detalhe_;
    mutable QString cortes_[2];
    mutable int largurasCortes_[2] = {-1, -1};
};

class ListaProgramas final : public ui::ListaPintada {
public:
    explicit ListaProgramas(QWidget *parent = nullptr);

    // The rows in order; a row equal to one shown keeps its measures.
    void definir(const std::vector<VistaLinha> &vistas);
    // The current program changed, and nothing else: only its rows and the
    // rows of the one before are made again.
    void marcarAtual(const std::string &id, bool editado);
    // A tap on a row's line or on one of its buttons that acts.
    std::function<void(const VistaLinha &, Acao)> aoAgir;

    // For tests and pictures: the rows and where each lies.
    const std::vector<LinhaPrograma> &linhas() const { return linhas_; }
    QRect caixaDaLinha(std::size_t i) const;
    QRect caixaDoToque(std::size_t i) const;
    // The first button of the row with that label; empty when there is none.
    QRect caixaDoBotao(std::size_t i, const QString &rotulo) const;
    QRect caixaDoBotao(std::size_t i, std::size_t botao) const;
    // Does what a tap on the row's line or button does, when it acts.
    void acionar(std::size_t i, Acao acao);
    // The row and the button (-1: the line) at a point, if any.
    std::optional<std::pair<std::size_t, int>> itemEm(QPoint ponto) const;

protected:
    void paintEvent(QPaintEvent *evento) override;
    int medir(int largura) const override { return alturaEm(largura, nullptr); }
    int dispor(int largura) const override;

private:
    // The height of the rows at a width; each row's top into topos when given.
    int alturaEm(int largura, std::vector<int> *topos) const;
    int linhaEm(int y) const;
    void tocar(QPoint ponto);
    void mudou();

    std::vector<LinhaPrograma> linhas_;
    mutable std::vector<int> topos_;  // each row's top at the laid-out width
    QPoint pressao_;
};

}  // namespace programas

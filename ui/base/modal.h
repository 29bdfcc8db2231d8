#pragma once
// Dialogs and bottom sheets inside the window: a scrim over the whole window
// and a card on it. While one is open the window below takes no pointer,
// keyboard or shortcut input; the result is a task that finishes when the
// card closes. The overlay is a child of the window's root, so a picture of
// the window shows it.
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <type_traits>
#include <vector>

#include "nucleo/base/tarefa.h"

namespace ui {

struct OpcoesModal {
    int largura = 0;                  // of the card; 0: the content's own
    bool folha = false;               // a bottom sheet instead of a centred dialog
    bool fechaFora = true;            // a tap on the scrim closes it, as a cancel
    bool fechaEsc = true;             // Escape closes it, as a cancel
    QMargins margem{16, 16, 16, 16};  // a dialog's least distance from the window's edges
};
// Callers build it in braces inside `co_await Modal::abrir(...)->resultado()`,
// where GCC 12 destroys such a temporary twice: harmless only while that does nothing.
static_assert(std::is_trivially_destructible_v<OpcoesModal>);

class Modal final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cancelado = -1;  // closed without one of its buttons
    static constexpr QRgb corScrim = 0x8A000000;

    // Shows conteudo over contexto's window.
    static Modal *abrir(QWidget *contexto, QWidget *conteudo, OpcoesModal opcoes = {});
    // The modal that holds w, or null.
    static Modal *de(const QWidget *w);
    // The modals open over a window, the top one last.
    static std::vector<Modal *> abertos(const QWidget *janela);

    // The code passed to fechar, or cancelado.
    nucleo::Tarefa<int> resultado() const { return promessa_.tarefa(); }
    void fechar(int codigo);
    QWidget *cartao() const { return cartao_; }
    ~Modal() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    Modal(QWidget *janela, QWidget *conteudo, OpcoesModal opcoes);
    void posicionar();

    OpcoesModal opcoes_;
    int alturaFolha_ = 0;  // the tallest a sheet has stood at this window size
    QWidget *cartao_;
    nucleo::Promessa<int> promessa_;
    std::vector<QPointer<QWidget>> desativados_;  // what this modal switched off below it
    QPointer<QWidget> focoAnterior_;
    bool fechando_ = false;
};

}  // namespace ui

// Dialogs inside the window: the scrim, what it blocks, how it closes.
#include "ui/base/modal.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include "apoio.h"
#include "telas.h"
#include "toques.h"
#include "ui/controles/botao.h"

namespace {

// A window with a button and a window-wide Ctrl+S, counting both.
struct Janela {
    QWidget raiz;
    QPushButton *botao = new QPushButton(QStringLiteral("ABAIXO"));
    int cliques = 0, atalhos = 0;
    // Showing, activating and waiting happen here, so a test starts with a window that can already
    // receive keys.
    Janela() {
        auto *coluna = new QVBoxLayout(&raiz);
        auto *conteudo = new QWidget;
        auto *c2 = new QVBoxLayout(conteudo);
        c2->addWidget(botao);
        coluna->addWidget(conteudo);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        // The shortcut belongs to the content widget, yet its window context makes it fire
        // whichever widget of the window has the focus.
        auto *atalho = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), conteudo);
        atalho->setContext(Qt::WindowShortcut);
        QObject::connect(atalho, &QShortcut::activated, [this] { ++atalhos; });
        raiz.resize(500, 400);
        raiz.show();
        raiz.activateWindow();
        // Qt fires a window shortcut only in the active window, so without this wait the Ctrl+S
        // counts would depend on timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&raiz));
    }
    void ctrlS() { QTest::keyClick(&raiz, Qt::Key_S, Qt::ControlModifier); }
};

// The tree comes back without a parent; the tests pass it straight to Modal::abrir.
QWidget *conteudoComCampo() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(20, 20, 20, 20);
    auto *campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("campo"));
    c->addWidget(campo);
    c->addWidget(new controles::Botao(QStringLiteral("OK")));
    // Nothing is on screen yet, so this only marks the field as the one to get the focus once its
    // window is shown and active.
    campo->setFocus();
    return w;
}

TEST(Modal, BloqueiaAJanelaDeBaixoAteFechar) {
    Janela j;
    j.ctrlS();
    EXPECT_EQ(j.atalhos, 1);
    // Opened from the button, not the root: the dialog has to find the window by itself, which the
    // next two checks confirm.
    ui::Modal *m = ui::Modal::abrir(j.botao, conteudoComCampo(), {.largura = 300});
    EXPECT_EQ(m->parentWidget(), &j.raiz);  // a child of the root: a picture of the window shows it
    EXPECT_EQ(m->geometry(), j.raiz.rect());
    EXPECT_EQ(m->cartao()->width(), 300);

    // QTest delivers the click to the button itself, not to what lies on top of it, so a scrim
    // that merely covered the button would not keep the count at 0.
    QTest::mouseClick(j.botao, Qt::LeftButton);
    j.ctrlS();
    EXPECT_EQ(j.cliques, 0);
    EXPECT_EQ(j.atalhos, 1);
    EXPECT_TRUE(m->isAncestorOf(QApplication::focusWidget()));
    const QImage imagem = apoio::imagemDe(j.raiz);
    EXPECT_NE(imagem.pixel(5, 5), j.raiz.palette().color(QPalette::Window).rgba());  // dimmed by the scrim
    EXPECT_EQ(imagem.pixel(m->cartao()->geometry().center().x(), m->cartao()->geometry().top() + 2), tema::superficie);

    // The task is taken while the dialog still exists; it stays readable after the dialog is gone.
    const nucleo::Tarefa<int> r = m->resultado();
    m->fechar(2);
    EXPECT_EQ(apoio::esperar(r), 2);
    // Deferred deletes are flushed by hand, so the dialog is gone before the window is used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui::Modal::abertos(&j.raiz).empty());
    QTest::mouseClick(j.botao, Qt::LeftButton);
    j.ctrlS();
    EXPECT_EQ(j.cliques, 1);
    EXPECT_EQ(j.atalhos, 2);
}

TEST(Modal, EscEToqueForaCancelamSoQuandoPermitido) {
    struct Caso {
        const char *nome;
        ui::OpcoesModal opcoes;
        bool fechaEsc, fechaFora;
    };
    const Caso casos[] = {
        {"comum", {}, true, true},
        {"surdo", {.fechaFora = false, .fechaEsc = false}, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Janela j;
        ui::Modal *m = ui::Modal::abrir(&j.raiz, conteudoComCampo(), c.opcoes);
        const nucleo::Tarefa<int> r = m->resultado();
        // Esc goes to the focused widget, as a real key press would, and not to the dialog
        // directly.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(r.pronta(), c.fechaEsc);
        if (!r.pronta()) {
            apoio::tocar(*m, {3, 3});  // on the scrim
            EXPECT_EQ(r.pronta(), c.fechaFora);
            apoio::tocar(*m, m->cartao()->geometry().center());
            // The "surdo" case gets here with the result still pending after Esc and both taps, so
            // the 1 expected below can only come from this call.
            m->fechar(1);
        }
        EXPECT_EQ(apoio::esperar(r), c.fechaEsc ? ui::Modal::cancelado : 1);
    }
}

// A sheet: top corners rounded by 8, never taller than 0.8 of the window.
TEST(Modal, FolhaDeCantosOitoEAte80PorCento) {
    Janela j;
    struct Alta : QWidget {
        // Asks for 2000 px in a window 400 px high, so the limit decides the height: 0.8 * 400 =
        // 320.
        QSize sizeHint() const override { return {300, 2000}; }
    };
    auto *alta = new Alta;
    ui::Modal *m = ui::Modal::abrir(&j.raiz, alta, {.largura = 300, .folha = true});
    QCoreApplication::processEvents();
    EXPECT_EQ(m->cartao()->height(), 320);
    const QImage imagem = apoio::imagemDe(j.raiz);
    const QPoint canto = m->cartao()->geometry().topLeft();
    // With the arc centred at (8, 8), the point (1, 1) is about 9.9 px away, beyond the radius of
    // 8, so it must match a point wholly outside the card.
    EXPECT_EQ(imagem.pixel(canto + QPoint(1, 1)), imagem.pixel(canto - QPoint(2, 2)));  // the scrim, past the round
    EXPECT_EQ(imagem.pixel(canto + QPoint(8, 8)), imagem.pixel(m->cartao()->geometry().center()));
    m->fechar(0);
}

TEST(Modal, UmaJanelaQueFechaComODialogoCancela) {
    auto j = std::make_unique<Janela>();
    ui::Modal *m = ui::Modal::abrir(&j->raiz, conteudoComCampo(), {.folha = true});
    // QRect's bottom is the last row inside, so it is 399 for a height of 400.
    EXPECT_EQ(m->cartao()->geometry().bottom(), j->raiz.height() - 1);  // a sheet stands on the bottom edge
    EXPECT_FALSE(apoio::salvarTela(j->raiz, QStringLiteral("modal_folha")).isEmpty());
    const nucleo::Tarefa<int> r = m->resultado();
    // Destroys the dialog along with its window; from here on m dangles and only the task may be
    // used.
    j.reset();
    EXPECT_EQ(apoio::esperar(r), ui::Modal::cancelado);
}

}  // namespace

// Painted controls that act as buttons are announced as buttons.
#include <gtest/gtest.h>
#include <QAccessible>
#include <functional>
#include <memory>

#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "ui/base/servicos.h"
#include "ui/casca/botao_trava.h"
#include "ui/setups/barra_setups.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace {

TEST(Acessibilidade, BotoesPintadosSaoAnunciadosComoBotoes) {
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bib}};
    struct Caso {
        const char *nome;
        std::function<QWidget *()> criar;
    };
    const Caso casos[] = {
        {"setup", [] { return new setups::BotaoSetup(0); }},
        {"cadeado", [] { return new casca::BotaoTrava; }},
        {"timbre do órgão", [] { return new timbres_motor::BotaoTimbre("organ"); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const std::unique_ptr<QWidget> w(c.criar());
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w.get());
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), QAccessible::Button);
        EXPECT_FALSE(i->text(QAccessible::Name).isEmpty());
    }
}

}  // namespace

// The mixer card and its assign buttons on the fake clock.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <set>

#include "apoio.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"
#include "ui/mixer/botao_assign.h"
#include "ui/mixer/cartao_mixer.h"
#include "ui/mixer/mapa_midi.h"

namespace {

using mixer::BotaoAssign;
using Face = mixer::BotaoAssign::Face;
using nucleo::Json;

// A mixer card is built in a window over a real nucleo::Estado and a fake clock, then driven by
// taps, by incoming controllers and by maps written straight into the configuration. Changes reach
// the widgets through the event loop, so a test calls rodar after a change and before it looks at
// texts, faces or map lines; blinking and long presses depend on relogio instead. The helpers of
// the Mixer fixture look the widgets up afresh by target, label or object name, and search only
// janela: tests that open a second window query its card directly.
QString q(const char *s) { return QString::fromUtf8(s); }

// janela is the last member and so the first destroyed: its widgets go while estado, troca and
// relogio still exist.
class Mixer : public testing::Test {
protected:
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio}};
    QWidget janela;

    Mixer() {
        // Set before the card is built, since the expected texts are Portuguese and the language
        // is global.
        nucleo::Idioma::atual() = "pt";
        janela.resize(1200, 1200);
        auto *cartao = new mixer::CartaoMixer(&janela);
        cartao->resize(janela.size());
        janela.show();
        rodar();
    }
    static void rodar() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // A target that no button has records a failure without stopping the test and gives null, so
    // callers should ask only for targets the card shows.
    BotaoAssign *assign(const std::string &alvo) const {
        for (auto *b : janela.findChildren<BotaoAssign *>())
            if (b->alvo() == alvo) return b;
        ADD_FAILURE() << alvo;
        return nullptr;
    }
    // Null is an ordinary answer here, with no failure recorded: tests use it to check that a
    // button is absent. With equal labels the first one found wins.
    controles::Botao *botao(const QString &rotulo) const {
        for (auto *b : janela.findChildren<controles::Botao *>())
            if (b->rotulo() == rotulo) return b;
        return nullptr;
    }
    // Gives an empty text when there is no banner, which is how the tests see that nothing is
    // being learned.
    QString banner() const {
        auto *l = janela.findChild<QLabel *>(QStringLiteral("banner"));
        return l ? l->text() : QString();
    }
    // Each line of the map list: the controller text and the target text.
    std::vector<std::pair<QString, QString>> linhas() const {
        std::vector<std::pair<QString, QString>> r;
        // The controller text has no name of its own to look for: it is taken as the first
        // TextoLinha found inside the line, so the order of creation in the line matters.
        for (auto *l : janela.findChildren<QWidget *>(QStringLiteral("linhaMapa")))
            r.emplace_back(l->findChildren<controles::TextoLinha *>().front()->texto(),
                           l->findChild<controles::TextoLinha *>(QStringLiteral("alvo"))->texto());
        return r;
    }
    QString tituloMapa() const {
        return janela.findChild<controles::TextoLinha *>(QStringLiteral("tituloMapa"))->texto();
    }
    // Replaces the whole stored map, bypassing learning, and runs the events so that the buttons
    // and the list have followed by the time it returns.
    void mapa(Json m) {
        estado.cfg.definir("mapa", std::move(m));
        rodar();
    }
};

TEST_F(Mixer, SemMapaSoADicaECadaBotaoComSeuRotulo) {
    EXPECT_EQ(tituloMapa(), q("MAPA MIDI (0)"));
    EXPECT_TRUE(linhas().empty());
    const auto botoes = janela.findChildren<BotaoAssign *>();
    // 30 in all; the 13 commands are ten setup calls, next, previous and panic.
    EXPECT_EQ(botoes.size(), 9 + 8 + 13);  // each fader, each switch, each command
    for (auto *b : botoes) {
        EXPECT_EQ(b->face(), Face::livre) << b->alvo();
        // Only commands and on/off switches read plain ASSIGN; every other target reads ASSIGN
        // VOL, even one such as "fx2.mix".
        EXPECT_EQ(b->texto(),
                  b->alvo().starts_with("acao:") || b->alvo().ends_with(".on") ? q("ASSIGN") : q("ASSIGN VOL"));
    }
    EXPECT_EQ(assign("piano.level")->toolTip(), q("Toque e mexa o fader/knob/botão do teclado"));
    for (const char *nome : {"PIANO", "SYNTH A", "SYNTH B", "SAMPLE"}) {
        auto *faixa = janela.findChild<QWidget *>(QString::fromLatin1(nome));
        ASSERT_NE(faixa, nullptr);
        // A strip holds several texts, so one match among them is enough.
        bool semTimbre = false;
        for (auto *t : faixa->findChildren<controles::TextoLinha *>())
            semTimbre = semTimbre || t->texto() == q("SEM TIMBRE");
        EXPECT_TRUE(semTimbre) << nome;
    }
}

TEST_F(Mixer, PiscaSoArmadoEOArmarPassaDeUmBotaoParaOutro) {
    BotaoAssign *piano = assign("piano.level");
    apoio::tocar(*piano);
    rodar();
    EXPECT_EQ(estado.midi().alvoAprendendo.valor(), "piano.level");
    EXPECT_EQ(piano->texto(), q("MEXA O CONTROLE…"));
    EXPECT_EQ(piano->face(), Face::acesa);
    EXPECT_EQ(banner(), q("AGUARDANDO O TECLADO PARA: PIANO · VOLUME"));
    // Each phase lasts 350 ms: still lit at 349, dark at 350, lit again at 700.
    relogio.avancar(349);
    EXPECT_EQ(piano->face(), Face::acesa);
    relogio.avancar(1);
    EXPECT_EQ(piano->face(), Face::apagada);
    relogio.avancar(350);
    EXPECT_EQ(piano->face(), Face::acesa);
    EXPECT_EQ(relogio.timersAtivos(), 1);

    // Arming a second target must disarm the first. The single active timer shows that the old
    // blink stopped and did not go on beside the new one.
    apoio::tocar(*assign("fx2.on"));
    rodar();
    EXPECT_FALSE(piano->piscando());
    EXPECT_EQ(piano->face(), Face::livre);
    EXPECT_EQ(piano->texto(), q("ASSIGN VOL"));
    EXPECT_TRUE(assign("fx2.on")->piscando());
    EXPECT_EQ(banner(), q("AGUARDANDO O TECLADO PARA: DELAY · LIGA/DESLIGA"));
    EXPECT_EQ(relogio.timersAtivos(), 1);

    apoio::tocar(*botao(q("CANCELAR")));
    rodar();
    EXPECT_EQ(estado.midi().alvoAprendendo.valor(), std::nullopt);
    EXPECT_EQ(banner(), QString());
    EXPECT_EQ(relogio.timersAtivos(), 0);
}

// Each button follows the learn target and the map once per turn of the
// event loop, however many changes the turn brought; the blink starts with
// that refresh. Disarmed while its page is hidden, it stops at the next tick.
TEST_F(Mixer, BotoesSeguemUmaVezPorVoltaDoLaco) {
    BotaoAssign *piano = assign("piano.level");
    BotaoAssign *delay = assign("fx2.on");
    const int antesPiano = piano->refeitas(), antesDelay = delay->refeitas();
    // Five changes in one turn: three learn calls and two saves. Each learn call names a target
    // other than the armed one, so it moves the arming instead of cancelling it, and piano.level
    // is the one left armed.
    estado.midi().aprender("piano.level");
    estado.midi().aprender("fx2.on");
    estado.midi().aprender("piano.level");
    estado.salvarCfg();
    estado.salvarCfg();
    // Nothing is redone inside the calls themselves; the refresh waits for the event loop.
    EXPECT_EQ(piano->refeitas(), antesPiano);
    rodar();
    EXPECT_EQ(piano->refeitas(), antesPiano + 1);
    EXPECT_EQ(delay->refeitas(), antesDelay + 1);
    EXPECT_TRUE(piano->piscando());
    EXPECT_FALSE(delay->piscando());
    EXPECT_EQ(relogio.timersAtivos(), 1);
    relogio.avancar(BotaoAssign::piscaMs);
    EXPECT_EQ(piano->face(), Face::apagada);

    janela.hide();
    // Learning the target that is already armed disarms it. The hidden button is not refreshed by
    // this, so its timer runs until the next tick notices.
    estado.midi().aprender("piano.level");
    rodar();
    relogio.avancar(BotaoAssign::piscaMs);
    EXPECT_FALSE(piano->piscando());
    EXPECT_EQ(relogio.timersAtivos(), 0);
    // Showing the window again brings the button up to date, with no further change in the state.
    janela.show();
    rodar();
    EXPECT_EQ(piano->face(), Face::livre);
}

TEST_F(Mixer, AprendeCc74NoCanal3EOBotaoDeCanalIdaEVolta) {
    apoio::tocar(*assign("piano.level"));
    // Channels are counted from 0 in this call and from 1 on screen and in the map, so 2 is shown
    // as CH 3.
    estado.midi().controle(2, 74, 90);
    rodar();
    BotaoAssign *piano = assign("piano.level");
    EXPECT_FALSE(piano->piscando());
    EXPECT_EQ(piano->face(), Face::mapeado);
    EXPECT_EQ(piano->texto(), q("CC 74 CH3"));
    EXPECT_EQ(piano->toolTip(), q("CC 74 · CH 3 — toque para trocar, segure para remover"));
    ASSERT_EQ(linhas().size(), 1u);
    EXPECT_EQ(linhas()[0].first, q("CC 74 · CH 3"));
    EXPECT_EQ(janela.findChild<controles::TextoLinha *>(QStringLiteral("ultimoControle"))->texto(),
              q("ÚLTIMO CONTROLE RECEBIDO: CC 74 = 90 · CH 3"));

    // The button changes the entry from its learned channel to any channel, and its label then
    // offers the way back.
    apoio::tocar(*botao(q("QUALQUER CANAL")));
    rodar();
    EXPECT_EQ(assign("piano.level")->texto(), q("CC 74"));
    EXPECT_EQ(linhas()[0].first, q("CC 74 · QUALQUER CANAL"));
    // Going back to CH 3 is possible only because the learned channel is kept in the entry while
    // it listens to any channel.
    ASSERT_NE(botao(q("SÓ CH 3")), nullptr);
    apoio::tocar(*botao(q("SÓ CH 3")));
    rodar();
    EXPECT_EQ(assign("piano.level")->texto(), q("CC 74 CH3"));
}

TEST_F(Mixer, NomesDosAlvosEValoresNaLista) {
    // No button has this target and it has no readable name, so the banner falls back to the
    // identifier in upper case. The second call with the same target disarms it.
    estado.midi().aprender("synth.cutoff");
    rodar();
    EXPECT_EQ(banner(), q("AGUARDANDO O TECLADO PARA: SYNTH.CUTOFF"));
    estado.midi().aprender("synth.cutoff");
    EXPECT_EQ(mixer::nomeAlvo("acao:setup3"), q("CHAMAR SETUP 3"));
    EXPECT_EQ(mixer::nomeAlvo("rev.mix"), q("REVERB · QUANTIDADE"));

    estado.set("piano.level", 6);
    // A channel of 0 stands for any channel. A command has no value to show, while a parameter's
    // line ends with its current value, written by the same texto function the parameter table
    // provides.
    mapa(Json::array(
        {{{"alvo", "acao:panico"}, {"cc", 20}, {"ch", 0}}, {{"alvo", "piano.level"}, {"cc", 21}, {"ch", 0}}}));
    const auto l = linhas();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].second, q("→ PANIC (silencia tudo)"));
    EXPECT_EQ(l[1].second,
              q("→ PIANO · VOLUME  (") + QString::fromStdString(nucleo::params().at("piano.level").texto(6)) + q(")"));
    // Entries carried over from the older map have no learning channel: no channel button.
    EXPECT_EQ(botao(q("QUALQUER CANAL")), nullptr);
}

// In English the commands for a keyboard's buttons read in English, in the
// boxes and in the map list.
TEST_F(Mixer, ComandosEmIngles) {
    nucleo::Idioma::atual() = "en";
    // The fixture's card was built in Portuguese, so the English texts are read from a second card
    // made after the change of language.
    QWidget outra;
    outra.resize(1200, 1200);
    auto *cartao = new mixer::CartaoMixer(&outra);
    cartao->resize(outra.size());
    outra.show();
    rodar();
    const QStringList rotulos = apoio::textosVisiveis(*cartao);
    for (const char *esperado : {"CALL SETUP 1", "CALL SETUP 10", "NEXT SETUP / PROGRAM", "PREVIOUS SETUP / PROGRAM",
                                 "PANIC (silences everything)"})
        EXPECT_TRUE(rotulos.contains(q(esperado))) << esperado;
    mapa(Json::array({{{"alvo", "acao:setup2"}, {"cc", 20}, {"ch", 0}}}));
    std::vector<QString> alvos;
    // Searched under this card and not through linhas(), which would read the Portuguese one in
    // janela.
    for (auto *l : cartao->findChildren<controles::TextoLinha *>(QStringLiteral("alvo"))) alvos.push_back(l->texto());
    EXPECT_EQ(alvos, std::vector<QString>{q("→ CALL SETUP 2")});
    nucleo::Idioma::atual() = "pt";
}

TEST_F(Mixer, ListaPorCanalDepoisPorControleEDanificadasFicamDeFora) {
    // Four entries are usable and four are damaged: a cc that is text, a missing target, a
    // fractional cc and an element that is not an object. The good ones sort by channel first,
    // with any channel as 0, and then by controller: 5 and 40, then 10 and 30 on channel 2.
    mapa(Json::array({{{"alvo", "organ.level"}, {"cc", 30}, {"ch", 2}, {"chA", 2}},
                      {{"alvo", "piano.level"}, {"cc", 40}, {"ch", 0}},
                      {{"alvo", "sample.level"}, {"cc", 10}, {"ch", 2}, {"chA", 2}},
                      {{"alvo", "synth.level"}, {"cc", 5}, {"ch", 0}},
                      {{"alvo", "rev.mix"}, {"cc", "7"}},
                      {{"cc", 8}},
                      {{"alvo", "fx2.mix"}, {"cc", 9.5}},
                      "lixo"}));
    std::vector<QString> ccs;
    for (const auto &[cc, alvo] : linhas()) ccs.push_back(cc);
    EXPECT_EQ(ccs, (std::vector<QString>{q("CC 5 · QUALQUER CANAL"), q("CC 40 · QUALQUER CANAL"), q("CC 10 · CH 2"),
                                         q("CC 30 · CH 2")}));
    EXPECT_EQ(tituloMapa(), q("MAPA MIDI (4)"));
    EXPECT_EQ(assign("rev.mix")->face(), Face::livre);
    EXPECT_EQ(assign("fx2.mix")->texto(), q("ASSIGN VOL"));
    // Sorting and filtering touch only what is shown; all eight elements stay in the
    // configuration.
    EXPECT_EQ(estado.cfg.valor("mapa").size(), 8u);  // the stored list keeps its own order and its damage
    // The good ones still work.
    estado.midi().controle(1, 10, 127);
    // Channel 1 in the call is CH 2 of the entry, and the top controller value, 127, gives the
    // parameter's maximum.
    EXPECT_EQ(estado.v("sample.level"), nucleo::params().at("sample.level").max);
}

TEST_F(Mixer, SegurarRemoveSoOQueTemEntrada) {
    relogio.avancar(1000);
    BotaoAssign *b = assign("organ.on");
    // Held for 600 ms with no entry for the target: the long press has nothing to remove, so no
    // notice appears, and the release must not count as a tap and arm the button.
    apoio::apertar(*b, {5, 5});
    relogio.avancar(600);
    apoio::soltar(*b, {5, 5});
    rodar();
    EXPECT_EQ(estado.midi().alvoAprendendo.valor(), std::nullopt);  // no tap either
    EXPECT_EQ(janela.findChild<QLabel *>(QStringLiteral("aviso")), nullptr);

    // The same gesture again, now with an entry: it is removed from the map and the notice names
    // the target.
    mapa(Json::array({{{"alvo", "organ.on"}, {"cc", 64 + 1}, {"ch", 0}}}));
    b = assign("organ.on");
    apoio::apertar(*b, {5, 5});
    relogio.avancar(600);
    apoio::soltar(*b, {5, 5});
    rodar();
    EXPECT_TRUE(estado.midi().mapa().empty());
    auto *aviso = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->text(), q("Assign de \"ORGAN · LIGA/DESLIGA\" removido."));
}

// In a card taller than what it holds, the help text and the learn banner
// keep their own height; the room left stays below.
TEST_F(Mixer, AjudaEBannerNaPropriaAltura) {
    janela.findChild<mixer::CartaoMixer *>()->resize(1200, 2400);
    apoio::tocar(*assign("piano.level"));
    rodar();
    // A wrapping text has a height that depends on its width, so its size hint would be the wrong
    // measure; the others have no such height and use the hint.
    const auto propria = [](QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
    };
    // The help label is recognised by how its text begins, so rewording that sentence needs a
    // change here as well.
    QLabel *ajuda = nullptr;
    for (auto *l : janela.findChildren<QLabel *>())
        if (l->text().startsWith(q("Toque em ASSIGN"))) ajuda = l;
    auto *texto = janela.findChild<QLabel *>(QStringLiteral("banner"));
    ASSERT_NE(ajuda, nullptr);
    ASSERT_NE(texto, nullptr);
    QWidget *faixa = texto->parentWidget()->parentWidget();  // the banner's panel
    EXPECT_EQ(ajuda->height(), propria(ajuda));
    EXPECT_EQ(faixa->height(), propria(faixa));
}

// Narrow, the heading wraps rather than cutting its texts, and the learn
// banner keeps to two lines.
TEST_F(Mixer, TituloQuebraEBannerEmDuasLinhas) {
    QWidget estreita;
    estreita.resize(380, 2400);
    auto *cartao = new mixer::CartaoMixer(&estreita);
    cartao->resize(estreita.size());
    estreita.show();
    // Written directly into the state, with a target that no button has, just to give the banner a
    // text too long for two lines at this width.
    estado.midi().alvoAprendendo = std::string("um.alvo.de.nome.bem.comprido.que.nao.cabe.em.duas.linhas.aqui");
    rodar();
    auto *titulo = cartao->findChild<controles::TextoLinha *>(QStringLiteral("tituloMixer"));
    auto *ultimo = cartao->findChild<controles::TextoLinha *>(QStringLiteral("ultimoControle"));
    ASSERT_TRUE(titulo && ultimo);
    // The visible part equal to the whole text means nothing was cut; the lower position of the
    // second text shows that it wrapped onto a line of its own.
    EXPECT_EQ(titulo->visivel(), titulo->texto());
    EXPECT_EQ(ultimo->visivel(), ultimo->texto());
    EXPECT_GT(ultimo->y(), titulo->y());
    auto *banner = cartao->findChild<QLabel *>(QStringLiteral("banner"));
    ASSERT_TRUE(banner);
    EXPECT_LE(banner->height(), 2 * QFontMetrics(banner->font()).lineSpacing());
    // Cleared while the narrow window still exists, so the state is left with nothing armed.
    estado.midi().alvoAprendendo = std::nullopt;
}

// The armed label is wider than a strip's buttons: it wraps onto two lines
// inside the button, whole, in every language and at every window width.
TEST_F(Mixer, RotuloArmadoInteiroEmTodaLinguaELargura) {
    for (const char *lingua : {"pt", "en", "es"})
        for (const int largura : {1024, 1200, 1440}) {
            SCOPED_TRACE(testing::Message() << lingua << " " << largura);
            nucleo::Idioma::atual() = lingua;
            QWidget outra;
            outra.resize(largura, 1200);
            auto *cartao = new mixer::CartaoMixer(&outra);
            cartao->resize(outra.size());
            outra.show();
            rodar();
            std::set<int> larguras;  // one button of each width says it for the others
            for (auto *b : cartao->findChildren<BotaoAssign *>()) {
                // insert reports whether the width is new; buttons of a width already seen are
                // skipped, which keeps the number of learn rounds small.
                if (!larguras.insert(b->width()).second) continue;
                // The same call on a target already armed would disarm it, which is why the lit
                // face is required before the text is compared.
                estado.midi().aprender(b->alvo());
                rodar();
                ASSERT_EQ(b->face(), Face::acesa) << b->alvo();
                // The label is drawn as separate lines, so they are joined with a space before the
                // comparison: a cut or missing word on either line makes the texts differ.
                EXPECT_EQ(apoio::textosVisiveis(*b).join(QLatin1Char(' ')).toStdString(), b->texto().toStdString())
                    << b->alvo() << " " << b->width();
            }
            EXPECT_GE(larguras.size(), 3u);  // a fader's, a switch's and a command's
            if (largura == 1024) {
                estado.midi().aprender("piano.on");  // the narrowest
                rodar();
                EXPECT_FALSE(apoio::salvarTela(outra, QStringLiteral("mixer_armado_") + q(lingua)).isEmpty());
            }
        }
    nucleo::Idioma::atual() = "pt";
}

TEST_F(Mixer, TelaComPianoArmadoEDuasLinhas) {
    mapa(Json::array({{{"alvo", "organ.level"}, {"cc", 11}, {"ch", 2}, {"chA", 2}},
                      {{"alvo", "acao:proximo"}, {"cc", 80}, {"ch", 0}, {"chA", 1}}}));
    // Comes before the arming: with piano.level already waiting, this controller would be learned
    // for it. CC 1 is not in the map either, so it only fills the line of the last controller.
    estado.midi().controle(0, 1, 64);  // the last controller line
    apoio::tocar(*assign("piano.level"));
    rodar();
    EXPECT_TRUE(assign("piano.level")->piscando());
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("mixer")).isEmpty());
    // The fader waiting for the keyboard says so in amber; the organ's shows
    // its controller; the map lists both entries.
    EXPECT_EQ(banner(), q("AGUARDANDO O TECLADO PARA: PIANO · VOLUME"));
    // The clock has not moved since the tap, so the blink is in its lit phase. More than 30% of
    // the armed button must be amber and less than 2% of an idle one, a wide margin for text and
    // borders.
    EXPECT_GT(apoio::parteDaCor(*assign("piano.level"), tema::ambar, 40), 0.3);
    EXPECT_LT(apoio::parteDaCor(*assign("synth.level"), tema::ambar, 40), 0.02);
    const QStringList doOrgao = apoio::textosVisiveis(*assign("organ.level"));
    EXPECT_EQ(doOrgao, QStringList{q("CC 11 CH2")});
    EXPECT_EQ(tituloMapa(), q("MAPA MIDI (2)"));
    EXPECT_EQ(linhas().size(), 2u);
    const QStringList ultimo = apoio::textosVisiveis(janela);
    EXPECT_TRUE(ultimo.contains(q("ÚLTIMO CONTROLE RECEBIDO: CC 1 = 64 · CH 1"))) << ultimo.join(" | ").toStdString();
}

}  // namespace

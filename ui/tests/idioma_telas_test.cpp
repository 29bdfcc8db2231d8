// Every page, sheet, dialog, notice and status of the window, in English and
// in Spanish: no text the player sees may stay Portuguese.
#include <gtest/gtest.h>
#include <QApplication>
#include <QRegularExpression>
#include <QStackedWidget>
#include <functional>
#include <map>
#include <set>

#include "apoio.h"
#include "medicao_falsa.h"
#include "midi_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/casca.h"
#include "ui/casca/pilha.h"
#include "ui/controles/aviso.h"
#include "ui/pad/painel_pad.h"
#include "ui/programas/dialogos.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/setups/barra_setups.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace {

using apoio::falso;
using nucleo::Json;
using nucleo::idioma::preencher;

// Portuguese left on screen is found by comparing what the window draws with the translation
// table. palavras cuts table texts and drawn texts in the same way, lower case and letters only,
// which makes the word sets of Detector comparable with the screen. percorrer then opens one
// window in the language, brings about each state of its list, hands every text found to the
// detector, and puts the shared engine, MIDI and measurement values back before the next state.
// Both tests run this same path and differ only in the language.
std::vector<QString> palavras(const std::string &texto) {
    static const QRegularExpression separador(QStringLiteral("[^\\p{L}]+"));
    std::vector<QString> r;
    for (const QString &p : QString::fromStdString(texto).toLower().split(separador, Qt::SkipEmptyParts))
        r.push_back(p);
    return r;
}

// What gives a Portuguese text away in a language: the table's keys whose
// translation differs, the words of the keys that no text of the language
// uses, and the letters no text of the language has (a text left out of the
// table, whatever its words, still has its ã, ç or á in English).
class Detector {
public:
    // "en" reads the English column of the table; every other value reads the Spanish one.
    explicit Detector(const std::string &lingua) {
        std::set<QString> daLingua;
        for (const auto &e : nucleo::idioma::tabela()) {
            const std::string &texto = lingua == "en" ? e.en : e.es;
            for (const QString &p : palavras(texto)) daLingua.insert(p);
            // Letters keep their case here, unlike the words: an upper-case accented letter is
            // known only if some text of the language has it in upper case.
            for (const QChar c : QString::fromStdString(texto))
                if (c.isLetter() && c.unicode() > 0x7F) letras_.insert(c);
        }
        // A second pass, because daLingua must hold the words of the whole table first: a word of
        // one key may be in use in the translation of quite another, and then it proves nothing.
        for (const auto &e : nucleo::idioma::tabela()) {
            // A key translated by itself is left out, as the same text is then right in both
            // languages.
            if ((lingua == "en" ? e.en : e.es) != e.pt) chaves_.insert(QString::fromStdString(e.pt).trimmed());
            // Words of one or two letters, such as "de", are too short to tell the languages apart
            // and are not held against a text.
            for (const QString &p : palavras(e.pt))
                if (!daLingua.count(p) && p.size() > 2) palavras_.insert(p);
        }
    }

    // Why texto reads Portuguese, or empty. The language choice names each
    // language in its own words, and its heading in all three.
    QString portugues(QString texto) const {
        texto.remove(QStringLiteral("  ·  LANGUAGE  ·  IDIOMA"));
        if (texto == QStringLiteral("PORTUGUÊS") || texto == QStringLiteral("ESPAÑOL")) return {};
        // The whole text is compared first, which catches a key left untranslated even when each
        // of its words is also used in the language.
        if (chaves_.count(texto.trimmed())) return QStringLiteral("a key of the table");
        // A text with values filled in no longer equals its key: "SFZ · 360 ZONAS · 46 MB" does
        // not match "{0} · {1} ZONAS · {2}", but "zonas" still gives it away if no translation
        // uses that word.
        for (const QString &p : palavras(texto.toStdString()))
            if (palavras_.count(p)) return QStringLiteral("the word \"%1\"").arg(p);
        // Digits, plain ASCII letters and signs such as · or → pass; only accented and other
        // non-ASCII letters are looked up.
        for (const QChar c : texto)
            if (c.isLetter() && c.unicode() > 0x7F && !letras_.count(c)) return QStringLiteral("the letter %1").arg(c);
        return {};
    }

private:
    std::set<QString> chaves_;
    std::set<QString> palavras_;
    std::set<QChar> letras_;
};

// The order of the members matters: estado takes relogio, motor takes both, midi takes estado, and
// troca holds the addresses of them all. Being declared last, troca is destroyed first, while what
// it points to still exists.
class TextosNaLingua : public apoio::ComSupervisaoFalsa {
protected:
    apoio::RelogioFalso relogio{1000};
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    apoio::MidiFalso midi{estado};
    apoio::MedicaoFalsa medicao;
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado,
                     .motor = &motor,
                     .medicao = &medicao.medicao,
                     .midi = &midi.midi,
                     .relogio = &relogio,
                     .biblioteca = &bib}};

    TextosNaLingua() {
        Json gm = {{"id", "gm"}, {"name", "General MIDI"}, {"cat", "SoundFont"}};
        gm["presets"] = Json::array({{{"banco", 0}, {"nome", "Acoustic Grand"}, {"programa", 0}}});
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}},
                        {{"id", "wurli"}, {"name", "Electric Piano"}, {"cat", "E-Piano"}},
                        {{"id", "strings"}, {"name", "Strings"}, {"cat", "Cordas"}},
                        gm};
        bib.importados = {{{"id", "harp"}, {"nome", "Concert Harp"}, {"bytes", 2500000}, {"detalhe", "SFZ"}}};
    }
    // The language is global and would carry over into the next test. The CascaState here is a
    // temporary, so the call counts only for what irPara leaves outside the object. The members
    // are still alive while this body runs.
    ~TextosNaLingua() override {
        nucleo::Idioma::atual() = "pt";
        casca::CascaState().irPara(0);
    }

    // Several turns, because handling one event may post another that only a later turn delivers.
    static void rodar() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // Every state of the window in lingua: no text drawn may read Portuguese.
    void percorrer(const char *lingua);
};

struct Estado_ {
    const char *nome;
    std::function<void(casca::Casca &, casca::CascaState &)> preparar;
};

// One window per language, each state brought about in it and undone after.
void TextosNaLingua::percorrer(const char *lingua) {
    // Keeps what the dialog functions return for as long as their dialogs are on screen; it is
    // emptied only after the modals have been closed and the events have run.
    std::vector<nucleo::Tarefa<void>> abertas;
    static constexpr const char *motores[] = {"piano.on", "organ.on", "synth.on", "sample.on"};
    // i is captured by value, since the inner function is called long after this call has
    // returned.
    const auto pagina = [](int i) { return [i](casca::Casca &, casca::CascaState &c) { c.irPara(i); }; };
    const Estado_ estados[] = {
        {"palco", pagina(0)},
        {"camadas", pagina(1)},
        {"biblioteca", pagina(2)},
        {"setlist", pagina(3)},
        {"midi", pagina(4)},
        {"travada", [this](casca::Casca &, casca::CascaState &) { estado.telaTravada = true; }},
        {"sem_som",
         [this](casca::Casca &, casca::CascaState &) {
             // The fake's next start gives -2, so the tentarLigar that follows fails and the
             // window shows its state without sound.
             falso.resultadosInit = {-2};
             motor.tentarLigar();
         }},
        {"salvar", [&](casca::Casca &c, casca::CascaState &) { abertas.push_back(programas::dialogoSalvar(&c)); }},
        {"notas",
         [&](casca::Casca &c, casca::CascaState &) {
             abertas.push_back(programas::dialogoNotas(&c, estado.presetAtual.valor()));
         }},
        {"midi_out",
         [&](casca::Casca &c, casca::CascaState &) {
             abertas.push_back(programas::dialogoMidiOut(&c, estado.presetAtual.valor()));
         }},
        {"setup_vazio", [&](casca::Casca &c, casca::CascaState &) { abertas.push_back(setups::dialogoSetup(&c, 2)); }},
        {"seletor", [&](casca::Casca &c,
                        casca::CascaState &) { abertas.push_back(seletor_instrumento::escolherInstrumento(&c, 0)); }},
        {"registros", [&](casca::Casca &c,
                          casca::CascaState &) { abertas.push_back(timbres_motor::escolherTimbreMotor(&c, "organ")); }},
        {"sons_synth",
         [&](casca::Casca &c, casca::CascaState &) {
             abertas.push_back(timbres_motor::escolherTimbreMotor(&c, "synth"));
         }},
        {"pad", [&](casca::Casca &c, casca::CascaState &) { abertas.push_back(pad::abrirPad(&c)); }},
        {"pad_timbre", [&](casca::Casca &c, casca::CascaState &) { abertas.push_back(pad::escolherTimbrePad(&c)); }},
        {"consentimento", [this](casca::Casca &, casca::CascaState &) { medicao.medicao.pedirConsentimento = true; }},
        {"slot_erro",
         [this](casca::Casca &, casca::CascaState &) {
             estado.slot(nucleo::slotPiano) =
                 nucleo::SlotInfo{"f:grand", "Grand Piano",
                                  "",        false,
                                  0,         preencher("o núcleo de áudio recusou o instrumento ({0})", {-1})};
             // The name goes through t() at this point, with no language given, so it depends on
             // the current language having been set before preparar runs.
             estado.slot(nucleo::slotSample) =
                 nucleo::SlotInfo{"u:x", nucleo::idioma::t("INSTRUMENTO AUSENTE"), "", false,
                                  0,     preencher("não está mais na biblioteca")};
         }},
        {"slot_erro_camadas",
         [this](casca::Casca &, casca::CascaState &c) {
             c.irPara(1);
             estado.slot(nucleo::slotSample) = nucleo::SlotInfo{
                 "u:x", "Harp", "", false, 0, preencher("instrumento importado não encontrado (foi apagado?)")};
         }},
        {"slot_carregando",
         [this](casca::Casca &, casca::CascaState &) {
             estado.slot(nucleo::slotPiano) =
                 nucleo::SlotInfo{"f:grand", "Grand Piano", preencher("{0} · {1} ZONAS · {2}", {"SFZ", 360, "46 MB"}),
                                  true,      0.4,           std::nullopt};
             estado.slot(nucleo::slotSample) =
                 nucleo::SlotInfo{"f:strings", "Strings", preencher("abrindo timbre…"), true, 0.1, std::nullopt};
         }},
        {"midi_erros",
         [this](casca::Casca &, casca::CascaState &c) {
             c.irPara(4);
             midi.midi.erroMidi = preencher("MIDI indisponível neste aparelho: {0}", {"ALSA"});
             midi.midi.msgBt = preencher(
                 "{0}: não respondeu a tempo. Deixe o teclado ligado, em modo Bluetooth e "
                 "perto do aparelho.",
                 {"FP-30"});
         }},
        {"bluetooth_procurando",
         [this](casca::Casca &, casca::CascaState &c) {
             c.irPara(4);
             midi.midi.estadoBt = nucleo::Bt::procurando;
             midi.midi.msgBt = preencher("{0}: o pareamento foi recusado.", {"FP-30"});
         }},
        {"calibracao",
         [this](casca::Casca &, casca::CascaState &c) {
             c.irPara(4);
             estado.midi().iniciarCalibracao();
         }},
        {"aviso", [](casca::Casca &c, casca::CascaState &) { controles::aviso(&c, ui::tq("Tela destravada.")); }},
        {"motores_ligados",
         [this](casca::Casca &, casca::CascaState &) {
             for (const char *camada : motores) estado.set(camada, 1);
         }},
    };
    // Set before the window is built, so that texts read during its construction are already in
    // the language. The functions in estados are only called later and see it too.
    nucleo::Idioma::atual() = lingua;
    const Detector detector(lingua);
    std::map<std::string, double> camadas;  // each engine's switch, put back after every state
    for (const char *camada : motores) camadas[camada] = estado.v(camada);
    // Declared before casca, which refers to it, and so destroyed after it.
    casca::CascaState estadoCasca;
    casca::Casca casca(estadoCasca);
    casca.resize(1200, 900);
    casca.show();
    rodar();
    for (const Estado_ &e : estados) {
        SCOPED_TRACE(std::string(lingua) + " " + e.nome);
        // Every state starts from the first page; those that need another one move there in
        // preparar.
        estadoCasca.irPara(0);
        e.preparar(casca, estadoCasca);
        EXPECT_TRUE(apoio::rodarAte([&] { return casca.pilha().assentada(); }));  // the page asked for is in
        // Lets timers due within a second of fake time fire before the texts are read.
        relogio.avancar(1000);
        rodar();
        for (const QString &texto : apoio::textosAoRolar(casca)) {
            const QString porque = detector.portugues(texto);
            EXPECT_TRUE(porque.isEmpty()) << texto.toStdString() << ": " << porque.toStdString();
        }
        EXPECT_FALSE(apoio::salvarTela(casca, QStringLiteral("idioma_%1_%2").arg(lingua, e.nome)).isEmpty());
        // The modals are closed first and the events run, so the waiting dialogs can finish before
        // abertas drops them.
        for (ui::Modal *m : ui::Modal::abertos(&casca)) m->fechar(ui::Modal::cancelado);
        rodar();
        abertas.clear();
        estado.telaTravada = false;
        medicao.medicao.pedirConsentimento = false;
        midi.midi.erroMidi = std::nullopt;
        midi.midi.msgBt = std::nullopt;
        midi.midi.estadoBt = nucleo::Bt::desligado;
        estado.midi().cancelarCalibracao();
        for (std::size_t s : {0u, 1u}) estado.slot(s) = nucleo::SlotInfo{};
        // The values read before the loop go back, which undoes "motores_ligados" without assuming
        // what the defaults are.
        for (const auto &[camada, valor] : camadas) estado.set(camada, valor);
        // The list of results is emptied before the new attempt; otherwise the failure set up for
        // "sem_som" could be met again.
        falso.resultadosInit.clear();
        motor.tentarLigar();
        rodar();
    }
}

TEST_F(TextosNaLingua, NenhumTextoVisivelFicaEmPortuguesEmIngles) { percorrer("en"); }

// Spanish shares many words with Portuguese, so here much rests on the detector leaving out the
// words that the Spanish column uses.
TEST_F(TextosNaLingua, NenhumTextoVisivelFicaEmPortuguesEmEspanhol) { percorrer("es"); }

}  // namespace

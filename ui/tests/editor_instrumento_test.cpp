// The instrument editor: its rules as plain functions over the edits, and
// the panel over the sound library's instruments held in memory, with the
// fake engine recording what reaches it.
#include <gtest/gtest.h>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <map>

#include "apoio.h"
#include "assentar.h"
#include "biblioteca_teste.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/biblioteca_tela/editor.h"
#include "ui/biblioteca_tela/linha_zona.h"
#include "ui/biblioteca_tela/regras_editor.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"

namespace {

using nucleo::Json;
namespace ed = biblioteca_tela::editor;
using Parte = biblioteca_tela::LinhaZona::Parte;

// An edit is kept only while it differs from the default. These steps go up to a limit and back to
// zero, then through stored values that are no usable number.
TEST(RegrasDoEditor, VolumeParaNoLimiteESomeNoZero) {
    Json e = {{"inst", Json::object()}, {"regs", Json::object()}};
    // A step is 0.5 dB, so 48 of them reach 24.0 and the 49th has to be held at the limit.
    for (int i = 0; i < 49; ++i) ed::passoInst(e, "volume", ed::volume, +1);
    EXPECT_EQ(e["inst"]["volume"], 24.0);
    EXPECT_EQ(ed::textoDb(*ed::numero(e["inst"], "volume")), QStringLiteral("+24.0 dB"));
    // 48 steps lead back to exactly 0 only if the 49th step up was not counted beyond the limit.
    // Otherwise 0.5 would remain and the key with it.
    for (int i = 0; i < 48; ++i) ed::passoInst(e, "volume", ed::volume, -1);
    // At zero the key is erased, not stored as 0. That is what lets temEdicoes report an untouched
    // instrument on the next line.
    EXPECT_FALSE(e["inst"].contains("volume"));
    EXPECT_FALSE(ed::temEdicoes(e));
    // Down to its floor, and a stored value of the wrong type counts as absent.
    for (int i = 0; i < 100; ++i) ed::passoInst(e, "tune", ed::afinacao, -1);
    EXPECT_EQ(e["inst"]["tune"], -100.0);
    // Text in the style of the panel's display. The step must start from 0 and give 5.0, not read
    // 20 out of the string and give 25.
    e["inst"]["pan"] = "R20";
    ed::passoInst(e, "pan", ed::pan, +1);
    EXPECT_EQ(e["inst"]["pan"], 5.0);
    // NaN passes a plain check for a numeric type, so numero has to refuse it separately. Added to
    // a step it would stay NaN, and no later step could bring the value back.
    e["inst"]["transpose"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ed::numero(e["inst"], "transpose"));
    ed::passoInst(e, "transpose", ed::transposicao, -1);
    EXPECT_EQ(e["inst"]["transpose"], -1.0);
}

TEST(RegrasDoEditor, Dinamica) {
    struct Caso {
        std::optional<double> atual;
        int sentido;
        double esperado;
    };
    // From no value, either direction lands on 100. From a number the step is 10, as in 120 to
    // 130, held between 0 and 200. NaN is treated as no value.
    const Caso casos[] = {{std::nullopt, +1, 100}, {std::nullopt, -1, 100}, {0, -1, 0},
                          {200, +1, 200},          {120, +1, 130},          {std::nan(""), +1, 100}};
    for (const Caso &c : casos) {
        Json e = Json::object();
        // The current value comes in as an argument and e starts without "inst", so the function
        // has to create that object itself.
        ed::passoDinamica(e, c.atual, c.sentido);
        EXPECT_EQ(e["inst"]["dinamica"], c.esperado);
    }
    // No value and 100 read differently, so 100 is a real edit here and is stored, unlike a volume
    // of 0.
    EXPECT_EQ(ed::textoDinamica(std::nullopt), QStringLiteral("ORIG"));
    EXPECT_EQ(ed::textoDinamica(100), QStringLiteral("100%"));
}

// The last two arguments of passoZona are the value the zone has now and the one it was loaded
// with. The result is stored as an absolute value, and only when it differs from the loaded one.
TEST(RegrasDoEditor, ZonasGuardamValoresAbsolutos) {
    Json e = Json::object();
    // Loaded at +1200 ct: one step up stores the range's top; a reset brings back its own.
    ed::passoZona(e, 3, "tune", ed::afinacaoZona, +1, 1200, 1200);
    // 1200 plus a step is far above the range, so it is held at 200. That differs from the zone's
    // own 1200 and therefore counts as an edit.
    EXPECT_EQ(e["regs"]["3"]["tune"], 200.0);
    ed::restaurarZona(e, 3, "tune");
    // "tune" was the zone's only key, so the zone's whole entry goes instead of staying as an
    // empty object.
    EXPECT_FALSE(e["regs"].contains("3"));
    // Back on its own value the key goes, and the zone with its last key.
    ed::passoZona(e, 0, "volume", ed::volumeZona, +1, -6, -6);
    ed::passoZona(e, 0, "pan", ed::panZona, -1, 0, 0);
    // From -6 one step of 1 gives -5, stored as -5 and not as a difference of +1. Pan moves by 10
    // here, twice the instrument's step.
    EXPECT_EQ(e["regs"]["0"], (Json{{"volume", -5.0}, {"pan", -10.0}}));
    EXPECT_TRUE(ed::zonaEditada(e, 0));
    // -5 minus 1 is the zone's own -6, so "volume" is erased while "pan" keeps the entry alive.
    ed::passoZona(e, 0, "volume", ed::volumeZona, -1, -5, -6);
    EXPECT_EQ(e["regs"]["0"], (Json{{"pan", -10.0}}));
    ed::passoZona(e, 0, "pan", ed::panZona, +1, -10, 0);
    EXPECT_FALSE(ed::zonaEditada(e, 0));
    EXPECT_FALSE(ed::temEdicoes(e));
    // A zone value that is no number starts from its own.
    ed::passoZona(e, 1, "volume", ed::volumeZona, +1, std::nan(""), 2);
    // The start is the zone's own 2, so one step gives 3. Starting from zero would have given 1.
    EXPECT_EQ(e["regs"]["1"]["volume"], 3.0);
}

// Restoring drops the instrument's values, the piano's lid value and the zones' edits, but keeps a
// boolean autoLoop.
TEST(RegrasDoEditor, RestaurarGuardaSoOAutoLoop) {
    Json e = {{"inst", {{"volume", 3.0}, {"autoLoop", true}, {"piano.lidcut0", 0.4}, {"dinamica", 80.0}}},
              {"regs", {{"2", {{"tune", 5.0}}}}}};
    ed::restaurarTudo(e);
    // The comparison is of the whole object, so "regs" must remain as an empty object and no other
    // key may survive.
    EXPECT_EQ(e, (Json{{"inst", {{"autoLoop", true}}}, {"regs", Json::object()}}));
    EXPECT_TRUE(ed::temEdicoes(e));
    e["inst"]["autoLoop"] = "sim";  // of the wrong type: it goes too
    ed::restaurarTudo(e);
    EXPECT_FALSE(ed::temEdicoes(e));
}

// A path gives its file name and ignores the second argument. An "sf:" reference gives the name
// passed with it, or the reference itself when that name is empty.
TEST(RegrasDoEditor, NomeDaAmostraDeUmaZona) {
    EXPECT_EQ(ed::nomeDaAmostra("samples/Piano C4.wav", "ignored"), "Piano C4.wav");
    EXPECT_EQ(ed::nomeDaAmostra("sf:47", "Grand C4"), "Grand C4");
    EXPECT_EQ(ed::nomeDaAmostra("sf:47", ""), "sf:47");
}

TEST(RegrasDoEditor, Textos) {
    // The sign is chosen after rounding: -0.01 dB shows as "+0.0 dB", not "-0.0 dB". Pan has no
    // sign but a side letter, and C at the centre.
    const std::pair<QString, QString> casos[] = {
        {ed::textoDb(0), "+0.0 dB"},   {ed::textoDb(-3.5), "-3.5 dB"}, {ed::textoDb(-0.01), "+0.0 dB"},
        {ed::textoCt(12.4), "+12 ct"}, {ed::textoCt(-100), "-100 ct"}, {ed::textoSt(-36), "-36 st"},
        {ed::textoSt(0), "+0 st"},     {ed::textoPan(0), "C"},         {ed::textoPan(-20), "L20"},
        {ed::textoPan(5), "R5"},
    };
    for (const auto &[texto, esperado] : casos) EXPECT_EQ(texto, esperado);
}

// Runs the real panel over a state and a library held in memory. The tests tap its widgets, then
// compare what is shown, what is stored and what the fake engine received.
class EditorInstrumento : public testing::Test {
protected:
    apoio::MotorFalso motor;
    apoio::RelogioFalso relogio{0};
    apoio::PreferenciasMemoria prefs;
    nucleo::Estado estado{relogio};
    // Stands in for the stored preferences. It is declared before bt because the library's two
    // callbacks read and write it.
    std::map<std::string, std::string> guardado;
    // The number is the count of zones: 3, 2 and 150, the last one large enough to need several
    // pages.
    apoio::BibliotecaDeTeste bt{{{"cordas", "Cordas", 3}, {"piano", "Piano", 2}, {"enorme", "Enorme", 150}}};
    // Takes the addresses of estado, relogio and bt.b, so it comes after them. Since members are
    // destroyed in reverse order, janela and the editor inside it go before these services do.
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bt.b}};
    QWidget janela;
    biblioteca_tela::Editor *editor = nullptr;
    // The slots the header asked for, in order of the taps.
    std::vector<int> pedidos;

    EditorInstrumento() {
        // Set before the editor is built, because the tests compare Portuguese texts.
        nucleo::Idioma::atual() = "pt";
        estado.definirPreferencias(&prefs);
        // A missing key gives nullopt, which differs from a key stored with empty text.
        bt.b.lerPref = [this](const std::string &k) -> std::optional<std::string> {
            const auto it = guardado.find(k);
            return it == guardado.end() ? std::nullopt : std::optional(it->second);
        };
        bt.b.gravarPref = [this](const std::string &k, const std::string &v) { guardado[k] = v; };
        estado.definirBiblioteca(&bt.b);
        auto *l = new QVBoxLayout(&janela);
        // The callback plays the page's part: it notes the slot asked for and hands it back
        // through definirSlot. It uses the editor member, which is assigned only once the
        // constructor has returned, so it must not run during construction.
        editor = new biblioteca_tela::Editor(1, [this](int s) {
            pedidos.push_back(s);
            editor->definirSlot(s);
        });
        // The layout belongs to janela, which becomes the editor's parent and deletes it. The
        // editor member is a plain pointer that owns nothing.
        l->addWidget(editor);
        l->addStretch(1);
        janela.resize(900, 1400);
        janela.show();
    }

    // A large instrument takes long on a busy machine under the sanitizers.
    void carregar(int slot, const std::string &ref) {
        const auto carga = estado.definirInstrumento(slot, ref);
        // A failed ASSERT leaves only this helper, not the test that called it. The test would go
        // on and fail at its own checks.
        ASSERT_TRUE(apoio::rodarAte([&] { return carga.pronta(); }, 20000));
        assentar();
    }
    static void assentar() { apoio::assentar(); }
    Json edicoes(const std::string &ref) { return bt.b.edicoes(ref); }

    // Finds a stepper by object name, accepting only a widget with a "valor" text inside. Pass
    // dentro to limit the search to one part of the panel. Gives null when there is none.
    QWidget *passador(const char *nome, QWidget *dentro = nullptr) {
        QWidget *raiz = dentro ? dentro : editor;
        for (QWidget *w : raiz->findChildren<QWidget *>(QString::fromLatin1(nome)))
            if (w->findChild<controles::TextoLinha *>(QStringLiteral("valor"))) return w;
        return nullptr;
    }
    QString valor(const char *nome, QWidget *dentro = nullptr) {
        QWidget *p = passador(nome, dentro);
        // A missing stepper gives a text no real value has, so the comparison fails with a
        // readable message instead of a crash.
        return p ? p->findChild<controles::TextoLinha *>(QStringLiteral("valor"))->texto() : QStringLiteral("(nenhum)");
    }
    // caixa is the object name of the button inside the stepper, "mais" or "menos".
    void passo(const char *nome, const char *caixa, QWidget *dentro = nullptr) {
        QWidget *p = passador(nome, dentro);
        ASSERT_TRUE(p) << nome;
        apoio::tocar(*p->findChild<controles::Botao *>(QString::fromLatin1(caixa)));
        assentar();
    }
    void duploToque(const char *nome, QWidget *dentro = nullptr) {
        QWidget *p = passador(nome, dentro);
        ASSERT_TRUE(p) << nome;
        auto *v = p->findChild<controles::TextoLinha *>(QStringLiteral("valor"));
        // Both taps go to the same widget with no settling between them, so that they count as one
        // double tap.
        apoio::tocar(*v);
        apoio::tocar(*v);
        assentar();
    }
    // The tests use a position in this list as the zone's index, so the rows must be found in zone
    // order.
    std::vector<biblioteca_tela::LinhaZona *> zonas() {
        std::vector<biblioteca_tela::LinhaZona *> r;
        for (auto *w : editor->findChildren<biblioteca_tela::LinhaZona *>(QStringLiteral("zona"))) r.push_back(w);
        return r;
    }
    // A tap on a part of a zone's stepper (0 volume, 1 tuning, 2 pan).
    void tocarZona(std::size_t zona, std::size_t campo, Parte parte) {
        auto *l = zonas().at(zona);
        // The parts are rectangles within the row, so the tap goes to the centre of one. Nothing
        // settles here: callers do that, which lets them send several taps in a row.
        apoio::tocar(*l, QRectF(l->caixa(campo, parte)).center());
    }
    // Null when the button is not in the panel, which the tests use to check that it is absent.
    controles::Botao *botao(const char *nome) {
        return editor->findChild<controles::Botao *>(QString::fromLatin1(nome));
    }
    QString texto(const char *nome) {
        auto *t = editor->findChild<controles::TextoLinha *>(QString::fromLatin1(nome));
        return t ? t->texto() : QString();
    }
    // The text once it reads esperado, or as it stands when a busy machine gave up waiting.
    QString textoAte(const char *nome, const QString &esperado) {
        apoio::rodarAte([&] { return texto(nome) == esperado; }, 20000);
        return texto(nome);
    }
    // The last calls of one engine function.
    std::vector<apoio::Chamada> chamadas(const std::string &nome) { return motor.de(nome); }
};

// One text, "semInstrumento", serves three states in turn: empty slot, loading and failed load.
TEST_F(EditorInstrumento, SemInstrumentoCarregandoEErro) {
    EXPECT_EQ(texto("semInstrumento"), QStringLiteral("nenhum instrumento neste slot"));
    EXPECT_TRUE(editor->findChildren<controles::Botao *>(QStringLiteral("autoLoop")).isEmpty());
    // Holds the load back so that the loading text can be seen before falhar ends it with an
    // error.
    bt.segurar("cordas");
    estado.definirInstrumento(nucleo::slotSample, "f:cordas");
    EXPECT_EQ(textoAte("semInstrumento", QStringLiteral("carregando Cordas…")), QStringLiteral("carregando Cordas…"));
    bt.falhar("cordas", "arquivo sumiu");
    EXPECT_EQ(textoAte("semInstrumento", QStringLiteral("arquivo sumiu")), QStringLiteral("arquivo sumiu"));
    // The header's buttons ask the page for the slot.
    const auto cabecalho = [&](const char *rotulo) {
        for (controles::Botao *b : editor->findChildren<controles::Botao *>())
            if (b->rotulo() == QString::fromUtf8(rotulo)) return b;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not match
        // the other one.
        return static_cast<controles::Botao *>(nullptr);
    };
    EXPECT_TRUE(cabecalho("SLOT SAMPLE")->ativo());
    EXPECT_FALSE(cabecalho("SLOT PIANO")->ativo());
    apoio::tocar(*cabecalho("SLOT PIANO"));
    assentar();
    // Exactly one request: the tap on the other slot's button asked once, and the editor changed
    // slot through the callback.
    EXPECT_EQ(pedidos, std::vector<int>{0});
    EXPECT_EQ(editor->slot(), 0);
}

TEST_F(EditorInstrumento, InstrumentoNovoEPassosQueChegamAoMotor) {
    carregar(1, "f:cordas");
    EXPECT_EQ(texto("nome"), QStringLiteral("CORDAS"));
    EXPECT_TRUE(texto("resumo").startsWith(QStringLiteral("3 zonas · 3 samples · "))) << texto("resumo").toStdString();
    const std::pair<const char *, QString> frescos[] = {
        {"volume", "+0.0 dB"}, {"tune", "+0 ct"}, {"transpose", "+0 st"}, {"pan", "C"}, {"dinamica", "ORIG"}};
    // The parent of the auto-loop button holds the instrument's own steppers. Searching only there
    // keeps the other parts of the editor out of the lookup.
    QWidget *controles = editor->findChild<controles::Botao *>(QStringLiteral("autoLoop"))->parentWidget();
    for (const auto &[nome, esperado] : frescos) EXPECT_EQ(valor(nome, controles), esperado) << nome;
    EXPECT_FALSE(botao("restaurar"));
    EXPECT_EQ(botao("autoLoop")->rotulo(), QStringLiteral("AUTO-LOOP: OFF"));

    // VOLUME up: stored, sent to the engine with the instrument's global values, shown.
    motor.chamadas.clear();
    passo("volume", "mais", controles);
    EXPECT_EQ(edicoes("f:cordas")["inst"]["volume"], 0.5);
    const auto globais = chamadas("se_inst_global");
    ASSERT_FALSE(globais.empty());
    // The last call counts, as one step may send the global values more than once.
    EXPECT_DOUBLE_EQ(globais.back().args[2], 0.5);
    // Looked up again after the edit, so that the test does not depend on the earlier widgets
    // surviving it.
    controles = botao("autoLoop")->parentWidget();
    EXPECT_EQ(valor("volume", controles), QStringLiteral("+0.5 dB"));
    ASSERT_TRUE(botao("restaurar"));
    passo("pan", "menos", controles);
    passo("pan", "menos", botao("autoLoop")->parentWidget());
    // Two steps of 5 to the left of centre.
    EXPECT_EQ(valor("pan", botao("autoLoop")->parentWidget()), QStringLiteral("L10"));
    passo("dinamica", "menos", botao("autoLoop")->parentWidget());
    EXPECT_EQ(valor("dinamica", botao("autoLoop")->parentWidget()), QStringLiteral("100%"));
    duploToque("dinamica", botao("autoLoop")->parentWidget());
    EXPECT_EQ(valor("dinamica", botao("autoLoop")->parentWidget()), QStringLiteral("ORIG"));

    // A zone: its absolute value, in the engine's region, the row warm.
    ASSERT_EQ(zonas().size(), 3u);
    // Cleared so that the count of region calls below covers this one edit.
    motor.chamadas.clear();
    tocarZona(1, 0, Parte::mais);
    assentar();
    EXPECT_EQ(edicoes("f:cordas")["regs"]["1"]["volume"], 1.0);
    // Every zone goes to the engine again; this one with its new volume.
    const auto regioes = chamadas("se_inst_regiao");
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(regioes.size(), 3u);
    EXPECT_EQ(regioes[1].args[1], 1);
    EXPECT_EQ(regioes[1].args[2], 1.0);
    EXPECT_EQ(regioes[0].args[2], 0.0);
    EXPECT_EQ(zonas()[1]->valor(0), QStringLiteral("+1.0 dB"));
    // Quick taps add up, each from the zone as it stands.
    tocarZona(2, 2, Parte::menos);
    tocarZona(2, 2, Parte::menos);
    assentar();
    // 0 to -10 to -20. If the second tap had started from the value before the first, this would
    // read L10.
    EXPECT_EQ(zonas()[2]->valor(2), QStringLiteral("L20"));
    const QImage img = apoio::imagemDe(*editor);
    // A pixel near the row's left edge, at half its height, is taken as the row's background.
    const auto fundo = [&](QWidget *z) { return img.pixel(z->mapTo(editor, QPoint(3, z->height() / 2))); };
    EXPECT_TRUE(zonas()[1]->editada());
    EXPECT_EQ(fundo(zonas()[1]), QColor(0x2E, 0x22, 0x19).rgba());
    // Row 0 is the one still unedited: row 2 had its pan changed just above.
    EXPECT_EQ(fundo(zonas()[0]), tema::elevado);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("editor_zona_editada")).isEmpty());
    // A double tap on the value gives the zone its own back.
    tocarZona(1, 0, Parte::valor);
    tocarZona(1, 0, Parte::valor);
    assentar();
    // Volume was this zone's only edit, so its entry goes. Zone 2 still has its pan, left for the
    // restore button to clear.
    EXPECT_FALSE(edicoes("f:cordas")["regs"].contains("1"));
    EXPECT_EQ(zonas()[1]->valor(0), QStringLiteral("+0.0 dB"));

    // Everything back, but the instrument's entry keeps the volume until restored.
    apoio::tocar(*botao("restaurar"));
    assentar();
    // Checked first, because reading a missing key with [] would insert empty text, which is not
    // valid JSON to parse.
    ASSERT_TRUE(guardado.count("edicoes"));
    // With no edits left, the instrument's whole entry leaves the stored text instead of staying
    // as an empty object.
    EXPECT_FALSE(Json::parse(guardado["edicoes"]).contains("f:cordas"));
    EXPECT_FALSE(botao("restaurar"));
    EXPECT_EQ(valor("volume", botao("autoLoop")->parentWidget()), QStringLiteral("+0.0 dB"));
}

// The rows start at 40 and grow by 80 a tap: 40, 120, then 200, which covers the 150 zones. The
// button shows what is left, 110 and then 30, and goes when nothing is.
TEST_F(EditorInstrumento, CentoECinquentaZonasEmPaginas) {
    carregar(1, "f:enorme");
    EXPECT_EQ(zonas().size(), 40u);
    ASSERT_TRUE(botao("maisZonas"));
    EXPECT_EQ(botao("maisZonas")->rotulo(), QStringLiteral("MOSTRAR MAIS ZONAS (110 restantes)"));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("editor_zonas")).isEmpty());
    // Each tap shows 80 more.
    apoio::tocar(*botao("maisZonas"));
    assentar();
    EXPECT_EQ(zonas().size(), 120u);
    ASSERT_TRUE(botao("maisZonas"));
    EXPECT_EQ(botao("maisZonas")->rotulo(), QStringLiteral("MOSTRAR MAIS ZONAS (30 restantes)"));
    apoio::tocar(*botao("maisZonas"));
    assentar();
    EXPECT_EQ(zonas().size(), 150u);
    EXPECT_FALSE(botao("maisZonas"));
    // The count of zones shown stays when the slot changes.
    carregar(0, "f:piano");
    editor->definirSlot(0);
    assentar();
    // This is the limit, 40 + 80 + 80, not the number of rows, so it may exceed the zones the
    // instrument has.
    EXPECT_EQ(editor->zonasMostradas(), 200);
    EXPECT_EQ(zonas().size(), 2u);
}

TEST_F(EditorInstrumento, AutoLoopRecarregaSoOSlotDoEditor) {
    carregar(0, "f:piano");
    carregar(1, "f:cordas");
    // Counts taken after both loads, so that the checks below see only the reads caused by the
    // button.
    const int piano = bt.leituras("piano"), cordas = bt.leituras("cordas");
    apoio::tocar(*botao("autoLoop"));
    // Checked before any waiting: the choice is stored at the tap, ahead of the reload that has to
    // use it.
    EXPECT_EQ(edicoes("f:cordas")["inst"]["autoLoop"], true);
    // Waits for both the library to hold the instrument and the slot to stop loading.
    ASSERT_TRUE(apoio::rodarAte(
        [&] { return bt.b.carregado("f:cordas") && !estado.slot(nucleo::slotSample).valor().carregando; }, 20000));
    assentar();
    EXPECT_EQ(bt.leituras("cordas"), cordas + 1);
    EXPECT_EQ(bt.leituras("piano"), piano);
    // The flag is read from the instrument as loaded, which shows that the reload took the stored
    // choice into account.
    EXPECT_TRUE(bt.b.carregado("f:cordas")->autoLoop);
    ASSERT_TRUE(botao("autoLoop"));
    EXPECT_EQ(botao("autoLoop")->rotulo(), QStringLiteral("AUTO-LOOP: ON"));
    EXPECT_TRUE(botao("autoLoop")->ativo());
    // A kept auto-loop choice still counts as an edit.
    EXPECT_TRUE(botao("restaurar"));
}

TEST_F(EditorInstrumento, RestaurarRepoeAsTampasDoPiano) {
    carregar(0, "f:piano");
    // The fixture opens the editor on slot 1, so it has to be moved to the piano's slot before its
    // buttons act on it.
    editor->definirSlot(0);
    assentar();
    // Read after the load, as the value that restoring must bring back.
    const double padrao = estado.v("piano.lidcut0");
    estado.set("piano.lidcut0", padrao + 500);
    apoio::tocar(*botao("autoLoop"));
    ASSERT_TRUE(apoio::rodarAte(
        [&] { return bt.b.carregado("f:piano") && !estado.slot(nucleo::slotPiano).valor().carregando; }, 20000));
    assentar();
    // Makes sure the lid value really is among the edits after the reload. Without it, the restore
    // below would prove nothing.
    ASSERT_TRUE(edicoes("f:piano")["inst"].contains("piano.lidcut0"));
    apoio::tocar(*botao("restaurar"));
    assentar();
    EXPECT_EQ(edicoes("f:piano")["inst"], (Json{{"autoLoop", true}}));
    // Erasing the stored key is not enough: the live value in the state must go back too, from
    // padrao + 500 to padrao.
    EXPECT_DOUBLE_EQ(estado.v("piano.lidcut0"), padrao);
    // The kept auto-loop choice is still an edit, so the button remains even after restoring.
    EXPECT_TRUE(botao("restaurar"));
}

}  // namespace

// The chooser over the catalogue the build made, on the real engine in
// external mode: a piano row loads into slot 0 and plays at pitch.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QListView>
#include <filesystem>
#include <map>

#include "apoio.h"
#include "falta_pacote.h"
#include "motor_contado.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "render_harness.h"
#include "toques.h"
#include "ui/base/servicos.h"
#include "ui/seletor_instrumento/modelo_linhas.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"

namespace {

namespace fs = std::filesystem;

// Follows a choice from a tap on a row to the sound: the row's ref goes to escolher, the slot
// loads from the library, and a note sent through the state is rendered by the engine and
// measured.
TEST(SeletorCatalogoReal, PianoNoSlot0TocaOLaEGmLigaACamada) {
    const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
    // Everything below needs the catalogue, which is looked up beside the test executable.
    if (!fs::exists(bin / "assets/sons/catalogo.json"))
        FALTA_PACOTE() << "the build made no catalogue: no General MIDI SoundFont was installed";
    // The titles and details compared below depend on the language, which is one global value.
    nucleo::Idioma::atual() = "pt";
    apoio::MotorContado motor;
    nucleo::Estado estado;
    nucleo::Biblioteca bib;
    bib.pastaAssets = bin;
    ASSERT_TRUE(apoio::rodarAte([t = bib.init()] { return t.pronta(); }, 30000));
    estado.definirBiblioteca(&bib);
    estado.porta().ligar();
    estado.sincronizar();
    ui::Troca troca{{.estado = &estado, .biblioteca = &bib}};

    seletor_instrumento::ListaInstrumentos piano(
        {.slot = nucleo::slotPiano, .aoEscolher = [](const std::string &r) { seletor_instrumento::escolher(0, r); }});
    piano.resize(600, 900);
    piano.show();
    QCoreApplication::processEvents();
    // The position of the piano depends on the installed catalogue, so the row is found by its
    // title; the loop stops at the first match.
    int linha = -1;
    for (int i = 0; i < piano.modelo().rowCount() && linha < 0; ++i)
        if (piano.modelo().titulo(i) == "Grand Piano") linha = i;
    ASSERT_GE(linha, 0);
    const std::string ref = piano.modelo().ref(linha);
    // The row's box is in viewport coordinates, so the row must be scrolled into view before the
    // box is asked for. Taking 40 pixels off the right moves the tap 20 to the left of the row's
    // middle.
    piano.lista()->scrollTo(piano.modelo().index(linha));
    apoio::tocar(*piano.lista()->viewport(), QRectF(piano.caixaDaLinha(linha)).adjusted(0, 0, -40, 0).center());
    ASSERT_TRUE(apoio::rodarAte(
        [&] {
            // Both conditions are needed: before the choice reaches the slot, carregando is false
            // as well.
            const nucleo::SlotInfo &s = estado.slot(nucleo::slotPiano).valor();
            return s.ref == ref && !s.carregando;
        },
        60000));
    const nucleo::SlotInfo &s = estado.slot(nucleo::slotPiano).valor();
    // The message is only evaluated when the check fails, and then the optional holds a value.
    EXPECT_FALSE(s.erro.has_value()) << *s.erro;
    EXPECT_EQ(s.nome, "Grand Piano");
    EXPECT_TRUE(s.detalhe.starts_with("KMV · ") && s.detalhe.find(" ZONAS · ") != std::string::npos) << s.detalhe;

    // A4 from the state, as a key of the screen would play it.
    se_test::render(256);
    estado.midi().noteOn(0, 69, 100);
    // 24000 frames at 48000 Hz are half a second of the note.
    const auto la = se_test::channel(se_test::render(24000), 0);
    estado.midi().noteOff(0, 69);
    const double f = se_test::toneMagnitude(la, 440, 48000);
    // 466.16 and 415.3 Hz are the semitones above and below A4. A sample played one key off would
    // put its strength there and fail.
    EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 466.16, 48000));
    EXPECT_GT(f, 4 * se_test::toneMagnitude(la, 415.3, 48000));

    // A General MIDI program on synth layer A switches the layer and the synth on.
    estado.set("synth.on", 0);
    seletor_instrumento::ListaInstrumentos camada(
        {.slot = nucleo::slotSynthA, .aoEscolher = [](const std::string &r) { seletor_instrumento::escolher(2, r); }});
    camada.resize(600, 900);
    camada.show();
    QCoreApplication::processEvents();
    // Row 0 is a family heading, so the first timbre is row 1.
    ASSERT_GT(camada.modelo().rowCount(), 1);
    ASSERT_EQ(camada.modelo().ref(1).rfind("f:gm#", 0), 0u);
    apoio::tocar(*camada.lista()->viewport(), QRectF(camada.caixaDaLinha(1)).adjusted(0, 0, -40, 0).center());
    // The switches change with the tap itself, before the sound has finished loading.
    EXPECT_TRUE(estado.on("synth.la.on"));
    EXPECT_TRUE(estado.on("synth.on"));
    ASSERT_TRUE(apoio::rodarAte([&] { return !estado.slot(nucleo::slotSynthA).valor().carregando; }, 60000));
    // The slots let go of their instruments first, and only then does the library forget and
    // collect them. The loop runs over a copy of the map, so forgetting an entry cannot disturb
    // the iteration.
    for (int slot : {0, 2}) estado.definirInstrumento(slot, "");
    for (auto &[r, i] : std::map(bib.carregados)) bib.esquecer(r);
    bib.coletar();
    bib.limpar();
    apoio::MotorContado::liberarTudo();
}

}  // namespace

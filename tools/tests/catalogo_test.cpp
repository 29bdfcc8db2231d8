/*
 * Runs gerarCatalogo on a temporary folder and checks what it leaves on disk and how many notices
 * it gives. The cases go from no usable font, through a small one built in memory, to a real one
 * where the system has it. Output goes to a "sons" subfolder, apart from the source fonts the
 * tests write beside it.
 */
#include "catalogo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "falta_pacote.h"
#include "sf2_fixture.h"
#include "soundfont.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Catalogo : ::testing::Test {
    // The process number keeps test processes running at the same time out of each other's
    // folders.
    fs::path dir = fs::temp_directory_path() / ("orvalis_catalogo_" + std::to_string(::getpid()));
    std::vector<std::string> avisos;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Notices pile up in avisos across calls, so a test that generates twice clears it in between.
    bool gerar(const std::vector<fs::path> &fontes) {
        return ferramentas::gerarCatalogo(dir / "sons", fontes, [this](const std::string &m) { avisos.push_back(m); });
    }
    Json lido() const {
        std::ifstream f(dir / "sons" / "catalogo.json");
        return Json::parse(f);
    }
};

TEST_F(Catalogo, SemFonteNaoDeixaCatalogo) {
    fs::create_directories(dir / "sons");
    // Seeds an old catalogue, so the check below proves removal and not just that nothing was
    // written.
    std::ofstream(dir / "sons" / "catalogo.json") << "[]";  // left by an earlier build
    EXPECT_FALSE(gerar({dir / "nao_ha.sf2"}));
    EXPECT_FALSE(fs::exists(dir / "sons" / "catalogo.json"));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find("fluid-soundfont-gm"), std::string::npos);

    // This file exists, so it is chosen as the source, and it fails only when read. That takes the
    // exception path instead of the one for no font found.
    std::ofstream(dir / "estragada.sf2") << "RIFF";
    avisos.clear();
    EXPECT_FALSE(gerar({dir / "estragada.sf2"}));
    EXPECT_FALSE(fs::exists(dir / "sons" / "catalogo.json"));
    EXPECT_EQ(avisos.size(), 1u);
}

// A font that lacks most of the programs gives the instruments it can and
// "gm" with its presets; the rest are left out, each with its reason.
TEST_F(Catalogo, FonteIncompletaDaOQueTem) {
    teste::FonteTeste f = teste::fonteSimples({});
    // Generator 41 with value 0 points the second preset at the font's first instrument, so bank 0
    // has program 48 as well as the 0 that the simple font brings.
    f.presets.push_back({"Cordas", 0, 48, {{{{41, 0}}, {}}}});
    const auto bytes = f.bytes();
    std::ofstream(dir / "pequena.sf2", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // The missing path comes first, to show that the search passes over it.
    ASSERT_TRUE(gerar({dir / "nao_ha.sf2", dir / "pequena.sf2"}));
    const Json c = lido();
    std::set<std::string> ids;
    for (const auto &e : c) ids.insert(e["id"]);
    EXPECT_EQ(ids, (std::set<std::string>{"sal4", "strings", "gm"}));
    // Six instruments in the table less the two the font can supply.
    EXPECT_EQ(avisos.size(), 4u);  // sal2, cp80, wurli, pianet
    EXPECT_EQ(c.back()["presets"].size(), 2u);
    // The link target has to be absolute, because a relative one would be looked up from inside
    // "sons".
    EXPECT_EQ(fs::read_symlink(dir / "sons" / "gm.sf2"), fs::absolute(dir / "pequena.sf2"));
    auto cordas = formatos::SoundFont::arquivo((dir / "sons" / "strings.sf2").string());
    ASSERT_EQ(cordas.presets().size(), 1u);
    // The name comes from the catalogue's table, not from the source preset, which is called
    // "Cordas".
    EXPECT_EQ(cordas.presets()[0].nome, "Strings");
}

// Without FluidR3 the other Debian General MIDI font makes the whole catalogue.
TEST_F(Catalogo, TimGM6mbDaTudo) {
    const fs::path tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!fs::exists(tim)) FALTA_PACOTE() << "sem " << tim;
    // The first path does not exist in the temporary folder, so the second is used.
    ASSERT_TRUE(gerar({dir / "FluidR3_GM.sf2", tim}));
    EXPECT_TRUE(avisos.empty());
    const Json c = lido();
    // The six instruments of the table and "gm".
    ASSERT_EQ(c.size(), 7u);
    for (const auto &e : c) {
        SCOPED_TRACE(e.dump());
        EXPECT_EQ(e["format"], "sf2");
        EXPECT_EQ(e["license"], "GPL-2");
        auto sf = formatos::SoundFont::arquivo((dir / "sons" / e["url"].get<std::string>()).string());
        if (e["id"] == "gm") {
            // "gm" links to the whole font, so its listed presets must match those read through
            // the link.
            EXPECT_EQ(e["presets"].size(), sf.presets().size());
        } else {
            ASSERT_EQ(sf.presets().size(), 1u);
            EXPECT_EQ(sf.presets()[0].nome, e["name"]);
        }
    }
}

}  // namespace

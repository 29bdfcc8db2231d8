// Numbers are written and read in the C locale whatever the user's locale is.
#include "falta_pacote.h"
#include "nucleo/estado.h"
#include "nucleo/util.h"
#include "preferencias_memoria.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace nucleo {

namespace {

using apoio::PreferenciasMemoria;

struct LocalePortugues : ::testing::Test {
    void SetUp() override {
        antes_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) FALTA_PACOTE() << "pt_BR.UTF-8 not installed";
        try {
            anteriorGlobal_ = std::locale::global(std::locale("pt_BR.UTF-8"));
        } catch (const std::runtime_error &) {
            FALTA_PACOTE() << "pt_BR.UTF-8 not usable";
        }
    }
    void TearDown() override {
        std::setlocale(LC_ALL, antes_.c_str());
        std::locale::global(anteriorGlobal_);
    }
    std::string antes_;
    std::locale anteriorGlobal_;
};

}  // namespace

TEST_F(LocalePortugues, NumerosSaoEscritosELidosDoMesmoJeito) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5") << "the locale really is Portuguese";

    EXPECT_EQ(util::numero("12.5dB"), 12.5);
    EXPECT_EQ(util::numero("12,5"), 12);
    EXPECT_EQ(util::fmtBytes(2'500'000'000), "2.50 GB");
    EXPECT_EQ(params().at("piano.level").texto(8.2), "8.2");
    EXPECT_EQ(params().at("master.volume").texto(-2.4), "-2.4 dB");
    EXPECT_EQ(params().at("synth.cutoff").texto(1480), "1,480 Hz");

    PreferenciasMemoria prefs;
    Estado a;
    a.definirPreferencias(&prefs);
    a.set("synth.cutoff", 1234.5678);
    a.set("fx1.rate", 0.35);
    a.salvarAgora();
    EXPECT_NE(prefs.dados.at("ultimo").find("1234.5678"), std::string::npos);
    Estado b;
    b.definirPreferencias(&prefs);
    b.restaurarSalvo();
    EXPECT_EQ(b.v("synth.cutoff"), 1234.5678);
    EXPECT_EQ(b.v("fx1.rate"), 0.35);
}

}  // namespace nucleo

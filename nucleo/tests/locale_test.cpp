// Numbers are written and read in the C locale whatever the user's locale is.
#include "falta_pacote.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <string_view>

namespace nucleo {

namespace {

using apoio::PreferenciasMemoria;

// The language the process speaks, put back when the guard goes: restoring a
// saved state applies its stored language (or the system's) to the whole
// process, and a later test would read its texts in that one.
class IdiomaGuardado {
public:
    IdiomaGuardado() : antes_(Idioma::atual().valor()) {}
    ~IdiomaGuardado() { Idioma::definir(std::string_view(antes_)); }
    IdiomaGuardado(const IdiomaGuardado &) = delete;
    IdiomaGuardado &operator=(const IdiomaGuardado &) = delete;

private:
    std::string antes_;
};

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
    // The C++ global first: setting it names the C locale too, which the
    // C locale's own restore then puts right.
    void TearDown() override {
        std::locale::global(anteriorGlobal_);
        std::setlocale(LC_ALL, antes_.c_str());
    }
    std::string antes_;
    std::locale anteriorGlobal_;
    IdiomaGuardado idioma_;  // restoring the saved state below applies the system's language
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

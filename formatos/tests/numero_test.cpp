/*
 * Pins down how numbers are read from loose text and narrowed to integers. Reading takes the
 * number at the start of the text and ignores what follows, while text without one gives no value
 * or the caller's fallback. Results too large for their type stop at its limit, and the process
 * locale has no effect.
 */
#include "numero.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// An empty esperado means that no number may be found.
struct CasoNumero {
    const char *texto;
    std::optional<double> esperado;
};

TEST(Numero, LeituraDoNumeroInicial) {
    constexpr double kMax = std::numeric_limits<double>::max();
    // An exponent without digits is left unread, so "1e+" is 1. Mantissa and exponent must be
    // combined before limiting: "0.0001e310" is 1e306, although 1e310 alone would overflow.
    const CasoNumero casos[] = {
        {"12.5dB", 12.5},
        {"-3", -3.0},
        {"x1", std::nullopt},
        {"", std::nullopt},
        {"  \t+7", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {".", std::nullopt},
        {"-.25e1", -2.5},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-2x", 0.02},
        {"- 1", std::nullopt},
        {"1,5", 1.0},
        {"1e999", kMax},
        {"-1e999", -kMax},
        {"1e-999", 0.0},
        {"0.0001e310", 1e306},
        {"123e-99999999999999999999", 0.0},
        {"99999999999999999999e99999999999999999999", kMax},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = formatos::numeroOpcional(c.texto);
        // Must stop the test on a mismatch, since the next step reads both optionals.
        ASSERT_EQ(v.has_value(), c.esperado.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.esperado);
        }
    }
    EXPECT_EQ(formatos::numero("abc", 4.5), 4.5);
}

TEST(Numero, IgnoraALocalidade) {
    // Both locales write decimals with a comma, so a locale-bound parser would stop at "1". If
    // neither is installed, the check runs in the current locale.
    const char *antes = std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
    if (!antes) antes = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(formatos::numero("1.5"), 1.5);
    // Puts the locale back so that later tests do not inherit it.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Numero, InteiroSatura) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(formatos::inteiro("60"), 60);
    // Integers are cut towards zero, not rounded.
    EXPECT_EQ(formatos::inteiro("-2.9"), -2);
    EXPECT_EQ(formatos::inteiro("99999999999999"), kMax);
    EXPECT_EQ(formatos::inteiro("-1e300"), kMin);
    EXPECT_EQ(formatos::inteiro("nada", -1), -1);
    EXPECT_EQ(formatos::saturarInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(formatos::saturarInt(std::numeric_limits<double>::infinity()), kMax);
}

TEST(Numero, ArredondamentoSatura) {
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN becomes 0.
    const std::pair<double, std::int64_t> casos[] = {
        {2.5, 3}, {-2.5, -3}, {2.49, 2}, {1e300, kMax64}, {-kInf, kMin64}, {std::nan(""), 0},
    };
    for (const auto &[v, esperado] : casos) EXPECT_EQ(formatos::arred(v), esperado) << v;
    EXPECT_EQ(formatos::finito(kInf), std::numeric_limits<double>::max());
    EXPECT_EQ(formatos::finito(-kInf), -std::numeric_limits<double>::max());
    EXPECT_EQ(formatos::finito(-3.5), -3.5);
    // finito limits infinities but lets NaN through.
    EXPECT_TRUE(std::isnan(formatos::finito(std::nan(""))));
}

}  // namespace

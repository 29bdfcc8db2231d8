#pragma once

// Lenient, locale-independent number reading shared by the format readers
// and the app. Text is untrusted: nothing here throws, overflows or depends
// on LC_NUMERIC.

#include <cstdint>
#include <optional>
#include <string_view>

namespace formatos {

// The longest leading number of the text: blanks, an optional sign, digits
// with an optional point (or a point and digits), an optional exponent.
// "12.5dB" reads 12.5, " -3" reads -3, "x1" has none. Values beyond the
// double range saturate to the largest finite value; tiny ones become 0.
std::optional<double> numeroOpcional(std::string_view texto);

// As numeroOpcional, with padrao when the text has no leading number.
double numero(std::string_view texto, double padrao = 0.0);

// Truncates toward zero and saturates at the int range; NaN gives 0.
int saturarInt(double v);

// The same at the 64-bit range.
std::int64_t saturarInt64(double v);

// Rounded half away from zero, saturating at the 64-bit range.
std::int64_t arred(double v);

// Infinities become the largest finite value of their sign, so a product of
// read numbers still has a stored form.
double finito(double v);

// The leading number truncated to an int (saturating), padrao when none.
int inteiro(std::string_view texto, int padrao = 0);

}  // namespace formatos

/*
 * Turns numbers, sizes, notes, names and failures into text and back, without state of its own.
 * The readers of notes and numbers only add the case of a missing text to what the format library
 * does, and the size texts are all rounded by fixo.
 */
#include "nucleo/base/util.h"

#include "formatos/numero.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <charconv>
#include <cmath>

namespace nucleo::util {
namespace {

std::string base36(std::uint64_t v) {
    // The largest 64-bit value takes 13 digits in base 36, so the buffer cannot run out.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 36);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string minusculasUnicode(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

std::string fmtBytes(std::int64_t bytes) {
    const double b = static_cast<double>(bytes);
    // The unit is chosen before rounding: 999,999,999 bytes gives "1000 MB".
    if (b >= 1e9) return fixo(b / 1e9, 2) + " GB";
    if (b >= 1e6) return fixo(b / 1e6, 0) + " MB";
    return fixo(b / 1e3, 0) + " KB";
}

std::optional<int> lerNota(std::optional<std::string_view> texto) {
    if (!texto) return std::nullopt;
    return formatos::lerNota(*texto);
}

std::string nomeNota(int nota) {
    static constexpr const char *nomes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const long long n = nota;
    // % keeps the sign, so 12 is added first: -1 gives class 11 and octave (-1 - 11) / 12 - 1 =
    // -2, "B-2".
    const long long classe = ((n % 12) + 12) % 12;
    const long long oitava = (n - classe) / 12 - 1;
    return nomes[classe] + std::to_string(oitava);
}

double numero(std::optional<std::string_view> texto, double padrao) {
    if (!texto) return padrao;
    return formatos::numero(*texto, padrao);
}

std::string novoId() {
    const auto ms = static_cast<std::uint64_t>(std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch()));
    const auto aleatorio = QRandomGenerator::global()->bounded(1u << 30);
    return base36(ms) + base36(aleatorio);
}

std::string fixo(double v, int casas) {
    // Halves away from zero: the shortest form rounds 2.5 to the even 2.
    const double escala = std::pow(10.0, casas);
    // Where the scaling overflows to infinity, v stays as it came.
    if (const double arredondado = std::round(v * escala) / escala; std::isfinite(arredondado)) v = arredondado;
    char buf[400];  // the widest double in fixed notation, with its decimals
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, casas);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string textoDoErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "?";
    }
}

}  // namespace nucleo::util

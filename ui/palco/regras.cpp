/*
 * Computes what the stage page shows from widths, state keys and meter readings, and leaves the
 * drawing to the callers. Floating-point readings are checked for being finite before they are
 * rounded or clamped, because NaN has no useful answer there. Translated texts go through t, which
 * gets the numbers in the order of their {n} places. Nothing here keeps a value between calls
 * except podeAbrirDrawbars, which remembers the last opening.
 */
#include "ui/palco/regras.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/tema/tema.h"

namespace palco {
namespace {

using nucleo::idioma::t;

constexpr double mib = 1048576;
constexpr std::array<const char *, 3> sufixosZona{".zlo", ".zmid", ".zhi"};
constexpr int notaMaisGrave = 21, acimaDaMaisAguda = 109;

long redondo(double v) { return std::lround(finito(v)); }

std::string juntar(const std::vector<std::string> &partes, std::string_view sep) {
    std::string r;
    for (const std::string &p : partes) r += (r.empty() ? "" : std::string(sep)) + p;
    return r;
}

// One decimal in the C form, whatever the locale.
std::string umaDecimal(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, finito(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

double parteFracionaria(double x) { return x - std::floor(x); }

// The preview of a wave at t (0..1 across the strip).
double previa(int onda, double d, double t) {
    const double p = parteFracionaria(3 * t);
    const double g = 2 * std::numbers::pi * p;
    switch (onda) {
    case 0: {
        const double sub = parteFracionaria(1.5 * t) < 0.5 ? 1 : -1;
        return (2 * p - 1) * 0.6 + sub * d * 0.35;
    }
    case 1: return p < 0.5 - 0.44 * d ? 0.8 : -0.8;
    case 2: return 0.85 * std::sin(g + 8 * d * std::sin(2 * g));
    // Dividing by d + 1 keeps the height within 0.85: at d = 1 the sines sum to at most 1 + 0.6 +
    // 0.4 = 2, halved to 1.
    default: return 0.85 * (std::sin(g) + 0.6 * d * std::sin(3 * g) + 0.4 * d * d * std::sin(6 * g)) / (d + 1);
    }
}

}  // namespace

QString _num(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

double finito(double v) { return std::isfinite(v) ? v : 0; }
double fracao(double v) { return std::clamp(finito(v), 0.0, 1.0); }

LayoutPalco layoutPalco(double largura) {
    if (largura >= larguraDuasColunas) return {true, {1, 2, 3, 4}};
    return {false, {1, 4, 2, 3}};
}

FormaResumo formaResumo(double largura) {
    if (largura >= 1000) return FormaResumo::umaLinha;
    if (largura >= 600) return FormaResumo::duasLinhas;
    return FormaResumo::tresLinhas;
}

std::string linhaStatus(int taxa, const nucleo::Medidores &m) {
    long vozes = 0;
    for (int v : m.vozes) vozes += std::max(v, 0);
    return t("{0} kHz · {1} VOZES · CPU {2}%", {taxa / 1000, vozes, redondo(m.carga * 100)});
}

std::string textoRoda(const nucleo::Estado &estado) {
    std::vector<std::string> ligados;
    for (const auto &[chave, nome] : {std::pair{"wheel.cutoff", "LP CUTOFF"}, std::pair{"wheel.reverb", "REV SEND"},
                                      std::pair{"wheel.vibrato", "VIBRATO"}})
        if (estado.on(chave)) ligados.emplace_back(nome);
    return ligados.empty() ? t("DESLIGADA") : juntar(ligados, " + ");
}

std::array<int, 3> pesosZonas(double split1, double split2) {
    const long s1 = redondo(split1), s2 = redondo(split2);
    // Splits 48 and 72 give 27, 24 and 37, together 88 keys; equal or crossed splits give the
    // middle zone 1 instead of zero or less.
    return {int(std::max(s1 - notaMaisGrave, 1L)), int(std::max(s2 - s1, 1L)),
            int(std::max(acimaDaMaisAguda - s2, 1L))};
}

std::string textoSplit(double split1, double split2) {
    return "SPLIT [" + nucleo::util::nomeNota(int(redondo(split1))) + " · " +
           nucleo::util::nomeNota(int(redondo(split2))) + "]";
}

std::vector<int> motoresDaZona(const nucleo::Estado &estado, int zona) {
    std::vector<int> r;
    for (int m = 0; m < int(tema::motores.size()); ++m) {
        const std::string palavra = tema::motores[m].palavra;
        // Both the engine and its zone must be on; at() throws for a zona outside 0..2.
        if (estado.on(palavra + ".on") && estado.on(palavra + sufixosZona.at(zona))) r.push_back(m);
    }
    return r;
}

Memoria memoria(double memoriaMiB, double orcamentoBytes, int vozes) {
    const double s = std::max(finito(memoriaMiB), 0.0);
    // A budget that is zero, negative or not finite counts as 0, which gives 0% and an empty bar
    // and avoids dividing by it below.
    const double orcamento = std::isfinite(orcamentoBytes) && orcamentoBytes > 0 ? orcamentoBytes / mib : 0;
    const double f = orcamento > 0 ? s / orcamento : 0;
    // 2048 MiB of an 8 GiB budget reads 2048 MB / 8.0 GB (25%). Above the budget the text goes
    // past 100% while the bar stops at full.
    return {
        t("{0} MB / {1} GB ({2}%)   {3} VOZES", {redondo(s), umaDecimal(orcamento / 1024), redondo(f * 100), vozes}),
        fracao(f)};
}

std::string textoCarregando(const nucleo::SlotInfo &s) {
    return t("CARREGANDO SAMPLES  {0}%  {1}",
             {redondo(fracao(s.progresso) * 100), nucleo::idioma::traduzido(s.detalhe)});
}

std::pair<std::string, std::string> linhasCamada(const nucleo::SlotInfo &s) {
    const std::string primeira =
        s.ref.empty() ? t("ESCOLHER TIMBRE ▾") : QString::fromStdString(s.nome).toUpper().toStdString() + "  ▾";
    // The order decides what wins: loading hides an error, an error hides the empty-slot hint, and
    // detalhe shows only when none of them applies.
    if (s.carregando) return {primeira, t("CARREGANDO {0}%", {redondo(fracao(s.progresso) * 100)})};
    if (s.erro) return {primeira, nucleo::idioma::traduzido(*s.erro)};
    if (s.ref.empty()) return {primeira, t("GM SEM PIANOS OU BIBLIOTECA")};
    return {primeira, QString::fromStdString(nucleo::idioma::traduzido(s.detalhe)).toUpper().toStdString()};
}

std::optional<int> registracaoRapida(const std::string &digitos) {
    for (std::size_t i = 0; i < registracoesRapidas.size(); ++i)
        if (digitos == registracoesRapidas[i].drawbars) return int(i);
    return std::nullopt;
}

QSizeF barrasDoDialogo(double alturaJanela, double larguraConteudo) {
    // Each ninth of the width loses 10: 315 gives 25. Not finite counts as 0 and ends at the lower
    // limits, 18 by 180.
    return {std::clamp(finito(larguraConteudo) / 9 - 10, 18.0, 30.0),
            std::clamp(0.45 * finito(alturaJanela), 180.0, 340.0)};
}

bool podeAbrirDrawbars(std::int64_t agoraUs) {
    static std::optional<std::int64_t> ultima;
    // A refused call leaves ultima alone, so the wait counts from the last opening: after one at
    // 0, 500000 is refused and 600000 passes. A time before ultima passes too.
    if (ultima && agoraUs - *ultima < guardaDrawbarsUs && agoraUs >= *ultima) return false;
    ultima = agoraUs;
    return true;
}

std::vector<double> valoresEscopo(std::span<const float> amostras, int onda, double forma) {
    std::vector<double> y;
    if (amostras.size() >= 2) {
        // Starting the peak at escalaMinima avoids dividing by zero and keeps faint signals small:
        // a peak of 0.01 is drawn at 0.01 / 0.05 * 0.85 = 0.17, one of 0.5 at 0.85.
        double a = escalaMinima;
        for (float s : amostras) a = std::max(a, std::abs(finito(s)));
        y.reserve(amostras.size());
        for (float s : amostras) y.push_back(finito(s) / a * 0.85);
        return y;
    }
    constexpr int n = 240;
    const double d = std::clamp(finito(forma), 0.0, 1.0);
    y.reserve(n);
    for (int i = 0; i < n; ++i) y.push_back(previa(onda, d, double(i) / n));
    return y;
}

QPolygonF caminhoEscopo(const std::vector<double> &valores, QSizeF tamanho) {
    QPolygonF r;
    const double n = double(valores.size());
    r.reserve(qsizetype(valores.size()));
    // y grows downwards, so values are subtracted from the middle; a single point goes to x = 0
    // instead of dividing by n - 1 = 0.
    for (std::size_t i = 0; i < valores.size(); ++i)
        r << QPointF(n > 1 ? double(i) / (n - 1) * tamanho.width() : 0,
                     tamanho.height() / 2 - valores[i] * tamanho.height() / 2);
    return r;
}

int colunasRack(double largura) {
    if (largura >= 1340) return 6;
    if (largura >= 640) return 3;
    if (largura >= 400) return 2;
    return 1;
}

std::array<bool, 5> segmentosGr(double reducaoDb) {
    constexpr std::array<double, 5> limiares{12, 8, 4, 2, 0.3};
    std::array<bool, 5> r{};
    const double g = finito(reducaoDb);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = g >= limiares[i];
    return r;
}

double decaimentoReverb(int tipo) {
    constexpr std::array<double, 4> decaimentos{0.4, 1.0, 2.8, 6.0};
    // The clamp keeps at() from throwing: 7 gives 6.0. The table follows the order of the rack's
    // selector, so HALL, index 2, gives 2.8.
    return decaimentos.at(std::size_t(std::clamp(tipo, 0, 3)));
}

std::string linhaRoteamento(const nucleo::Estado &estado) {
    // Same order as tema::motores, since index m serves both.
    constexpr std::array<const char *, 4> nomes{"PIANO", "ORGAN", "SYNTH", "SAMPLE"};
    std::vector<std::string> com, sem;
    for (std::size_t m = 0; m < nomes.size(); ++m)
        (estado.on(std::string(tema::motores[m].palavra) + ".fx") ? com : sem).emplace_back(nomes[m]);
    const std::string seco = sem.empty() ? "" : "  |  " + juntar(sem, "+") + " → DRY";
    // With only piano and synth on, {0} is PIANO+SYNTH and {1} names ORGAN+SAMPLE as dry; {1} is
    // empty when no engine is dry, and {0} is a dash when all are.
    return t("ROUTING: {0} → FX1 → FX2 → AMP{1}  |  → COMP → REVERB → EQ DE SALA",
             {com.empty() ? std::string("—") : juntar(com, "+"), seco});
}

}  // namespace palco

/*
 * Turns the editor's steps and resets into changes on an instrument's edits, and turns values into
 * the text shown for them. The step functions work out a new number, limit it to a Faixa and store
 * it in a map reached through mapa. An instrument value back at 0, or a zone value back at the
 * zone's own, is dropped rather than stored; passoDinamica stores its result whatever it is. The
 * queries read the same two maps without creating them.
 */
#include "ui/biblioteca_tela/regras_editor.h"

#include <algorithm>
#include <cmath>

#include "nucleo/base/util.h"

namespace biblioteca_tela::editor {

namespace {

constexpr double tolerancia = 1e-6;

// Creates the map when it is missing and replaces a value of another type with an empty one. Even
// a restore can therefore leave an empty map behind, which temEdicoes does not count as an edit.
nucleo::Json &mapa(nucleo::Json &edicoes, const char *chave) {
    if (!edicoes.is_object()) edicoes = nucleo::Json::object();
    nucleo::Json &m = edicoes[chave];
    if (!m.is_object()) m = nucleo::Json::object();
    return m;
}

// std::clamp lets NaN through, so the step functions replace a value that isn't finite before they
// get here.
double limitar(double v, const Faixa &f) { return std::clamp(v, f.minimo, f.maximo); }

QString comSinal(double v, int casas, const char *unidade) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double arredondado = casas == 0 ? std::round(v) : v;
    // A value that rounds to zero reads +0, never -0.
    const double mostrado = std::fabs(arredondado) < 0.5 * std::pow(10, -casas) ? 0 : arredondado;
    return QStringLiteral("%1%2%3")
        .arg(mostrado >= 0 ? QStringLiteral("+") : QString())
        .arg(mostrado, 0, 'f', casas)
        .arg(QString::fromLatin1(unidade));
}

}  // namespace

std::optional<double> numero(const nucleo::Json &m, const std::string &chave) {
    if (!m.is_object()) return std::nullopt;
    const auto it = m.find(chave);
    if (it == m.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

void passoInst(nucleo::Json &edicoes, const std::string &chave, const Faixa &f, int sentido) {
    nucleo::Json &inst = mapa(edicoes, "inst");
    const double novo = limitar(numero(inst, chave).value_or(0) + sentido * f.passo, f);
    // Exact comparison is enough for steps such as 0.5, 1 or 5, which a double holds exactly: -0.5
    // moved up by 0.5 is 0 and the key goes.
    if (novo == 0)
        inst.erase(chave);
    else
        inst[chave] = novo;
}

void restaurarInst(nucleo::Json &edicoes, const std::string &chave) { mapa(edicoes, "inst").erase(chave); }

void passoDinamica(nucleo::Json &edicoes, std::optional<double> atual, int sentido) {
    // With no value, both directions land on 100: 110 - 10 or 90 + 10.
    const double base = atual && std::isfinite(*atual) ? *atual : sentido < 0 ? 110 : 90;
    mapa(edicoes, "inst")["dinamica"] = limitar(base + sentido * dinamica.passo, dinamica);
}

void passoZona(nucleo::Json &edicoes, std::size_t zona, const std::string &chave, const Faixa &f, int sentido,
               double atual, double proprio) {
    if (!std::isfinite(atual)) atual = std::isfinite(proprio) ? proprio : 0;
    const double novo = limitar(atual + sentido * f.passo, f);
    nucleo::Json &regs = mapa(edicoes, "regs");
    const std::string k = std::to_string(zona);
    // With an own value of -3 and a current one of -4, a step up of 1 gives -3 and the override is
    // removed. The tolerance absorbs floating-point residue in fractional values.
    if (std::isfinite(proprio) && std::fabs(novo - proprio) < tolerancia) {
        restaurarZona(edicoes, zona, chave);
        return;
    }
    if (!regs.contains(k) || !regs[k].is_object()) regs[k] = nucleo::Json::object();
    regs[k][chave] = novo;
}

void restaurarZona(nucleo::Json &edicoes, std::size_t zona, const std::string &chave) {
    nucleo::Json &regs = mapa(edicoes, "regs");
    const std::string k = std::to_string(zona);
    const auto it = regs.find(k);
    if (it == regs.end()) return;
    if (it->is_object()) it->erase(chave);
    // An entry left empty goes with its last key, and one of the wrong type is dropped whole.
    if (!it->is_object() || it->empty()) regs.erase(k);
}

void restaurarTudo(nucleo::Json &edicoes) {
    nucleo::Json &inst = mapa(edicoes, "inst");
    const auto autoLoop = inst.find("autoLoop");
    nucleo::Json fica = nucleo::Json::object();
    // Copied out before inst is overwritten, because the iterator points into it.
    if (autoLoop != inst.end() && autoLoop->is_boolean()) fica["autoLoop"] = *autoLoop;
    inst = std::move(fica);
    mapa(edicoes, "regs") = nucleo::Json::object();
}

bool temEdicoes(const nucleo::Json &edicoes) {
    for (const char *k : {"inst", "regs"}) {
        const auto it = edicoes.find(k);
        if (it != edicoes.end() && it->is_object() && !it->empty()) return true;
    }
    return false;
}

bool zonaEditada(const nucleo::Json &edicoes, std::size_t zona) {
    const auto regs = edicoes.find("regs");
    if (regs == edicoes.end() || !regs->is_object()) return false;
    const auto it = regs->find(std::to_string(zona));
    return it != regs->end() && it->is_object() && !it->empty();
}

QString textoDb(double v) { return comSinal(v, 1, " dB"); }
QString textoCt(double v) { return comSinal(v, 0, " ct"); }
QString textoSt(double v) { return comSinal(v, 0, " st"); }

QString textoPan(double v) {
    // Rounding comes before the test, so 0.4 reads C and -20.4 reads L20.
    const long r = std::lround(v);
    if (r == 0) return QStringLiteral("C");
    return QStringLiteral("%1%2").arg(r < 0 ? QLatin1Char('L') : QLatin1Char('R')).arg(std::labs(r));
}

QString textoDinamica(std::optional<double> v) {
    return v ? QStringLiteral("%1%").arg(std::lround(*v)) : QStringLiteral("ORIG");
}

std::string nomeDaAmostra(const std::string &sample, const std::string &rotulo) {
    if (sample.starts_with("sf:") && !rotulo.empty()) return rotulo;
    return nucleo::util::nomeArquivo(sample);
}

}  // namespace biblioteca_tela::editor

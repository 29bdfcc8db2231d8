/*
 * Turns a list of sample files into key, velocity and round-robin regions from hints in their
 * names. mapearAutomatico runs analisarNome on each path, which passes the name through small
 * pattern matchers for note, layer, dynamic, rr number and release mark. If at least one file ends
 * up with a note, the files that have one are sorted by layer, note and rr and cut into bands;
 * otherwise a lone file becomes a single region and several become a kit with one key each. The
 * grouping code dereferences nota unchecked, so files without a note must be dropped before it
 * runs.
 */
#include "automap.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "caminho.h"
#include "nota.h"
#include "texto.h"

namespace formatos::automap {
namespace {

// The matchers follow the patterns' backtracking order exactly: at each
// start, the start-of-name branch first, then the separator class; within a
// body, alternatives in their listed order. One match at a start, resumed
// after its end.

struct Achado {
    // Offset just after the match, including a closing separator if the pattern took one; ultima
    // resumes its search here.
    std::size_t fim = 0;
    // The number read, or for palavraEm the index of the word in its list.
    std::int64_t valor = 0;
};

bool ehSeparador(char c) { return c == '_' || c == '-' || c == '.' || ehBranco(c); }

// Counts the whole run of digits, so a caller that limits the count also knows that no digit
// follows.
std::size_t digitosDesde(std::string_view s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && ehDigito(s[i + n])) ++n;
    return n;
}

// The n digits at s[i...], saturated.
std::int64_t valorDosDigitos(std::string_view s, std::size_t i, std::size_t n) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
        const int d = s[k] - '0';
        // The test comes before the multiplication, so nothing overflows; once v is kMax it stays
        // there for the remaining digits.
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    return v;
}

// The word at s[i...], case-insensitively.
bool comecaCom(std::string_view s, std::size_t i, std::string_view palavra) {
    // The subtraction is unsigned, so i must not be past the end of s. The word must be given in
    // lower case, as only s is folded.
    if (s.size() - i < palavra.size()) return false;
    for (std::size_t k = 0; k < palavra.size(); ++k) {
        if (minuscula(s[i + k]) != palavra[k]) return false;
    }
    return true;
}

// Tries corpo at the very start of the name, where no prefix is needed, then after a prefix
// character at p. At p = 0 both are tried in turn, so a name that itself begins with a separator
// can still match.
template <class Corpo>
std::optional<Achado> comPrefixo(std::string_view s, std::size_t p, bool (*prefixo)(char), Corpo corpo) {
    if (p == 0) {
        if (auto a = corpo(s, 0)) return a;
    }
    if (p < s.size() && prefixo(s[p])) return corpo(s, p + 1);
    return std::nullopt;
}

// Takes the leftmost start at which tentar succeeds.
template <class Tentar>
std::optional<Achado> primeira(std::string_view s, Tentar tentar) {
    for (std::size_t p = 0; p <= s.size(); ++p) {
        if (auto a = tentar(s, p)) return a;
    }
    return std::nullopt;
}

// Takes the last of the matches that don't overlap. In "C3D4" the note search gives C3: the "3"
// belongs to the first match and can't serve again as the prefix of D4.
template <class Tentar>
std::optional<Achado> ultima(std::string_view s, Tentar tentar) {
    std::optional<Achado> ultimo;
    std::size_t p = 0;
    while (p <= s.size()) {
        if (auto a = tentar(s, p)) {
            ultimo = a;
            p = a->fim;  // every match is at least two characters long
        } else {
            ++p;
        }
    }
    return ultimo;
}

// A letter A-G, an optional "#", "s" or "b", a one-digit octave with an
// optional minus, and no digit after it; case-sensitive.
std::optional<Achado> notaEm(std::string_view s, std::size_t i) {
    if (i >= s.size()) return std::nullopt;
    const char letra = s[i];
    if (!((letra >= 'A' && letra <= 'G') || (letra >= 'a' && letra <= 'g'))) return std::nullopt;
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '#' || s[j] == 's' || s[j] == 'b')) ++j;
    if (j < s.size() && s[j] == '-') ++j;
    if (j >= s.size() || !ehDigito(s[j])) return std::nullopt;
    ++j;
    // Rejects "C10" outright instead of reading it as C1.
    if (j < s.size() && ehDigito(s[j])) return std::nullopt;
    // The result is dereferenced unchecked, so lerNota has to accept every spelling the tests
    // above let through.
    const auto nota = lerNota(std::string(1, letra) + std::string(s.substr(i + 1, j - i - 1)));
    return Achado{j, *nota};
}

// Two or three digits and no digit after them.
std::optional<Achado> midiEm(std::string_view s, std::size_t i) {
    const std::size_t n = digitosDesde(s, i);
    if (n < 2 || n > 3) return std::nullopt;
    return Achado{i + n, valorDosDigitos(s, i, n)};
}

// "vl", "vel" or "v", then one to three digits and no digit after them.
std::optional<Achado> camadaEm(std::string_view s, std::size_t i) {
    for (const std::string_view prefixo : {"vl", "vel", "v"}) {
        if (!comecaCom(s, i, prefixo)) continue;
        const std::size_t d = i + prefixo.size();
        const std::size_t n = digitosDesde(s, d);
        // Moves on to the next prefix, not out of the function: "v10" fails "vl" and "vel" and
        // matches on "v".
        if (n < 1 || n > 3) continue;
        return Achado{d + n, valorDosDigitos(s, d, n)};
    }
    return std::nullopt;
}

// One of the words, then the end of the name or a character of the class.
std::optional<Achado> palavraEm(std::string_view s, std::size_t i, std::span<const std::string_view> palavras,
                                bool (*depois)(char)) {
    for (std::size_t k = 0; k < palavras.size(); ++k) {
        if (!comecaCom(s, i, palavras[k])) continue;
        const std::size_t fim = i + palavras[k].size();
        if (fim == s.size()) return Achado{fim, static_cast<std::int64_t>(k)};
        // The character after the word is part of the match, so "pp" is not taken as "p": the
        // second "p" is not in the class.
        if (depois(s[fim])) return Achado{fim + 1, static_cast<std::int64_t>(k)};
    }
    return std::nullopt;
}

// The index found here selects the layer in kCamadaDinamica, so the two arrays must keep the same
// order: "mf" is index 4, layer 5.
constexpr std::array<std::string_view, 8> kDinamicas = {"ppp", "pp", "p", "mp", "mf", "fff", "ff", "f"};
// Layer of each word of kDinamicas, softest 1.
constexpr std::array<int, 8> kCamadaDinamica = {1, 2, 3, 4, 5, 8, 7, 6};
constexpr std::array<std::string_view, 2> kRelease = {"release", "rel"};

// For values known to be small, such as notes and numbers of up to three digits. numeroRr keeps 64
// bits because its digit run has no limit.
std::optional<int> comoInt(const std::optional<Achado> &a) {
    return a ? std::optional<int>(static_cast<int>(a->valor)) : std::nullopt;
}

// floor(a / 2), notes being possibly negative.
std::int64_t metade(std::int64_t a) { return a / 2 - (a % 2 != 0 && a < 0 ? 1 : 0); }

// Both ends are inclusive.
struct Faixa {
    std::int64_t lo = 0, hi = 127;
};

// Layer d of e in even bands: two layers give 0..63 and 64..127.
Faixa faixaVelocidade(std::int64_t d, std::int64_t e) {
    // d counts from 0, and each band starts one above the end of the band before. Three layers
    // give 0..42, 43..84 and 85..127.
    return {d == 0 ? 0 : d * 127 / e + 1, d == e - 1 ? 127 : (d + 1) * 127 / e};
}

// A file with no layer mark counts as layer 0, below "ppp", which is 1.
std::int64_t camadaDe(const NomeAnalisado &n) { return n.camada.value_or(0); }

// The files of one note in one layer, in rr order, as one round robin.
void roundRobin(std::span<const NomeAnalisado> arquivos, Faixa teclas, Faixa vel, bool release,
                std::vector<Regiao> &regioes) {
    // The cap applies to the whole result, since regioes already holds what earlier groups added.
    for (std::size_t k = 0; k < arquivos.size() && regioes.size() < kMaxRegioes; ++k) {
        Regiao r;
        r.sample = arquivos[k].caminho;
        r.lokey = teclas.lo;
        r.hikey = teclas.hi;
        r.lovel = vel.lo;
        r.hivel = vel.hi;
        r.keycenter = *arquivos[k].nota;
        r.seqLength = static_cast<std::int64_t>(arquivos.size());
        // The position comes from the sorted order, not from the rr number: files marked rr2 and
        // rr5 play as 1 and 2.
        r.seqPosition = static_cast<std::int64_t>(k + 1);
        r.trigger = release ? "release" : "attack";
        r.noise = release;
        r.release = release ? 0.3 : 0.25;
        regioes.push_back(std::move(r));
    }
}

// The end of the run of items equal to lista[i] by chave.
template <class Chave>
std::size_t fimDaSequencia(const std::vector<NomeAnalisado> &lista, std::size_t i, std::size_t fim, Chave chave) {
    // Equal items must already be adjacent. For i < fim the result is at least i + 1, which keeps
    // the callers' loops moving.
    std::size_t j = i;
    while (j < fim && chave(lista[j]) == chave(lista[i])) ++j;
    return j;
}

std::int64_t notaDe(const NomeAnalisado &n) { return *n.nota; }

// One list (attack or release files, each with a note): layers into velocity
// bands, notes of a layer into key ranges meeting at the midpoints, files of
// one note into a round robin.
void mapearLista(std::vector<NomeAnalisado> lista, bool release, std::vector<Regiao> &regioes) {
    // A stable sort, so files with the same layer, note and rr keep the order they came in.
    std::stable_sort(lista.begin(), lista.end(), [](const NomeAnalisado &a, const NomeAnalisado &b) {
        if (camadaDe(a) != camadaDe(b)) return camadaDe(a) < camadaDe(b);
        if (notaDe(a) != notaDe(b)) return notaDe(a) < notaDe(b);
        return a.rr < b.rr;
    });
    // The layers are counted first because each velocity band depends on the total.
    std::int64_t camadas = 0;
    for (std::size_t i = 0; i < lista.size(); i = fimDaSequencia(lista, i, lista.size(), camadaDe)) ++camadas;
    // d is the layer's rank, not its number: layers 3 and 8 alone still get 0..63 and 64..127.
    std::int64_t d = 0;
    for (std::size_t i = 0; i < lista.size(); ++d) {
        const std::size_t fimCamada = fimDaSequencia(lista, i, lista.size(), camadaDe);
        const Faixa vel = faixaVelocidade(d, camadas);
        for (std::size_t j = i; j < fimCamada;) {
            const std::size_t fimNota = fimDaSequencia(lista, j, fimCamada, notaDe);
            const std::int64_t nota = notaDe(lista[j]);
            // The lowest note reaches down to 0 and the highest up to 127. Notes 60 and 63 meet at
            // metade(123) = 61, giving 0..61 and 62..127; a single note takes the full range.
            const Faixa teclas{j == i ? 0 : metade(notaDe(lista[j - 1]) + nota) + 1,
                               fimNota == fimCamada ? 127 : metade(nota + notaDe(lista[fimNota]))};
            roundRobin(std::span(lista).subspan(j, fimNota - j), teclas, vel, release, regioes);
            j = fimNota;
        }
        i = fimCamada;
    }
}

template <class Chave>
std::int64_t distintos(const std::vector<NomeAnalisado> &nomes, Chave chave) {
    std::vector<std::int64_t> valores;
    for (const auto &n : nomes) valores.push_back(chave(n));
    std::sort(valores.begin(), valores.end());
    return std::unique(valores.begin(), valores.end()) - valores.begin();
}

// Attack and release files are banded separately, so each set spans the velocities and keys by
// itself. Attack goes first and so has first call on the region limit. The summary counts notes
// and layers over both sets, from the files and not from the regions.
void mapearPorNome(const std::vector<NomeAnalisado> &mapeados, ResultadoParse &r) {
    for (const bool release : {false, true}) {
        std::vector<NomeAnalisado> lista;
        for (const auto &n : mapeados) {
            if (n.release == release) lista.push_back(n);
        }
        mapearLista(std::move(lista), release, r.regioes);
    }
    r.resumo = {Resumo::Tipo::porNome, distintos(mapeados, notaDe), distintos(mapeados, camadaDe)};
}

// Nothing told the note here, so 60 is set together with the detectar flag.
void tecladoInteiro(const std::string &caminho, ResultadoParse &r) {
    Regiao regiao;
    regiao.sample = caminho;
    regiao.keycenter = 60;
    regiao.detectar = true;
    r.regioes.push_back(std::move(regiao));
    r.resumo = {Resumo::Tipo::sampleUnico, 1};
}

// One key each from C2 up, in the order of the paths in lower case.
void kitCromatico(const std::vector<ArquivoSolto> &arquivos, ResultadoParse &r) {
    // Points into arquivos instead of copying the original paths, so arquivos must not change
    // while ordem is in use.
    std::vector<std::pair<std::string, const std::string *>> ordem;
    for (const auto &a : arquivos) ordem.emplace_back(minusculas(a.caminho), &a.caminho);
    // Compares only the lower-case text: paths that differ just in case keep their input order,
    // and the pointers never decide.
    std::stable_sort(ordem.begin(), ordem.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Files beyond kTeclasKit get no region.
    for (std::size_t i = 0; i < ordem.size() && i < kTeclasKit; ++i) {
        Regiao regiao;
        regiao.sample = *ordem[i].second;
        regiao.lokey = regiao.hikey = regiao.keycenter = 36 + static_cast<std::int64_t>(i);
        regiao.loopMode = "one_shot";
        r.regioes.push_back(std::move(regiao));
    }
    r.resumo = {Resumo::Tipo::kit, static_cast<std::int64_t>(r.regioes.size())};
}

}  // namespace

// The last note wins, so "A1_C3" gives C3. Any non-letter may come before it, digits included, but
// the "e3" in "Pipe3" is not a note.
std::optional<int> notaDoNome(std::string_view nome) {
    return comoInt(ultima(nome, [](std::string_view s, std::size_t p) {
        return comPrefixo(
            s, p, [](char c) { return !ehLetra(c); }, notaEm);
    }));
}

// Only the first run of two or three digits counts; a longer run such as "2023" is passed over
// whole.
std::optional<int> numeroMidi(std::string_view nome) {
    return comoInt(primeira(nome, [](std::string_view s, std::size_t p) {
        return comPrefixo(
            s, p, [](char c) { return !ehDigito(c); }, midiEm);
    }));
}

std::optional<int> numeroCamada(std::string_view nome) {
    return comoInt(
        primeira(nome, [](std::string_view s, std::size_t p) { return comPrefixo(s, p, ehSeparador, camadaEm); }));
}

// A digit may also come before the word, so "C3mf" gives layer 5.
std::optional<int> dinamica(std::string_view nome) {
    const auto a = primeira(nome, [](std::string_view s, std::size_t p) {
        return comPrefixo(
            s, p, [](char c) { return ehSeparador(c) || ehDigito(c); },
            [](std::string_view t, std::size_t i) { return palavraEm(t, i, kDinamicas, ehSeparador); });
    });
    if (!a) return std::nullopt;
    return kCamadaDinamica[static_cast<std::size_t>(a->valor)];
}

// Unlike the other marks, "rr" needs no separator before it.
std::optional<std::int64_t> numeroRr(std::string_view nome) {
    const auto a = primeira(nome, [](std::string_view s, std::size_t p) -> std::optional<Achado> {
        const std::size_t n = comecaCom(s, p, "rr") ? digitosDesde(s, p + 2) : 0;
        if (n == 0) return std::nullopt;
        return Achado{p + 2 + n, valorDosDigitos(s, p + 2, n)};
    });
    return a ? std::optional<std::int64_t>(a->valor) : std::nullopt;
}

bool marcaRelease(std::string_view nome) {
    return primeira(nome,
                    [](std::string_view s, std::size_t p) {
                        return comPrefixo(s, p, ehSeparador, [](std::string_view t, std::size_t i) {
                            return palavraEm(t, i, kRelease, [](char c) { return ehSeparador(c) || ehDigito(c); });
                        });
                    })
        .has_value();
}

NomeAnalisado analisarNome(std::string_view caminho) {
    NomeAnalisado n;
    n.caminho = std::string(caminho);
    const std::string nome = semExtensao(caminho);
    n.nota = notaDoNome(nome);
    if (!n.nota) {
        // Numbers outside 12..127 are no note, so "Kick_808" stays without one; later numbers in
        // the name are not tried.
        if (const auto midi = numeroMidi(nome); midi && *midi >= 12 && *midi <= 127) n.nota = midi;
    }
    n.camada = numeroCamada(nome);
    // An explicit layer number takes precedence over a dynamic word.
    if (!n.camada) n.camada = dinamica(nome);
    // The clamp turns rr0 into 1 and bounds a saturated value.
    if (const auto rr = numeroRr(nome)) n.rr = std::clamp<std::int64_t>(*rr, 1, kMaxRr);
    n.release = marcaRelease(nome);
    return n;
}

ResultadoParse mapearAutomatico(const std::vector<ArquivoSolto> &arquivos) {
    std::vector<NomeAnalisado> mapeados;
    for (const auto &a : arquivos) {
        NomeAnalisado n = analisarNome(a.caminho);
        // A note in the name takes precedence over the file's raiz.
        if (!n.nota) n.nota = a.raiz;
        // Once any file has a note, those without one are left out of the result.
        if (n.nota) mapeados.push_back(std::move(n));
    }
    ResultadoParse r;
    r.formato = "Samples";
    if (!mapeados.empty()) {
        mapearPorNome(mapeados, r);
    } else if (arquivos.size() == 1) {
        tecladoInteiro(arquivos[0].caminho, r);
    } else {
        // Also reached with an empty list, which gives no regions and a kit count of 0.
        kitCromatico(arquivos, r);
    }
    return r;
}

}  // namespace formatos::automap

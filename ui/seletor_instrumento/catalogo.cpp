/*
 * Turns the instrument library into a searchable copy, and a search request into a flat list of
 * rows. Catalogo folds the texts once and indexes the entries by id; montarLinhas then filters
 * them by the mode in the Pedido. Each Linha holds only indices into the catalogue or the
 * favourites, which refDe, tituloDe and detalheDe resolve later. These must therefore be given the
 * same Catalogo and Pedido the rows were built from.
 */
#include "ui/seletor_instrumento/catalogo.h"

#include <algorithm>

#include "nucleo/base/idioma.h"
#include "ui/base/texto.h"

namespace seletor_instrumento {
namespace {

using nucleo::idioma::t;
using ui::q;

constexpr int bancoMaximoGm = 100;  // banks from here on are drum kits and effects
constexpr int pianosGm = 8;         // programs 0..7: never offered in place of the piano
constexpr int programasPorFamilia = 8;

// The comparison itself is case-sensitive, so both sides must already have gone through dobrar.
bool contem(const QString &texto, const QString &termo) { return texto.contains(termo); }

// Drops empty parts, so that juntar leaves no stray separators: with an empty seal, "A", "" and
// "B" become "A · B".
std::vector<std::string> juntos(std::initializer_list<std::string> partes) {
    std::vector<std::string> r;
    for (const std::string &p : partes)
        if (!p.empty()) r.push_back(p);
    return r;
}

QString juntar(const std::vector<std::string> &partes) {
    std::string r;
    for (const std::string &p : partes) r += (r.empty() ? "" : " · ") + p;
    return q(r);
}

}  // namespace

const char *const nomesFamilias[familiasGm] = {
    "PIANOS",
    "PERCUSSÃO CROMÁTICA",
    "ÓRGÃOS",
    "VIOLÕES E GUITARRAS",
    "BAIXOS",
    "CORDAS",
    "ENSEMBLES E CORAIS",
    "METAIS",
    "PALHETAS (SAX, OBOÉ…)",
    "SOPROS (FLAUTAS)",
    "SYNTH LEAD",
    "SYNTH PAD",
    "SYNTH FX",
    "ÉTNICOS",
    "PERCUSSIVOS",
    "EFEITOS SONOROS",
};

QString dobrar(const QString &s) { return s.toCaseFolded(); }
QString dobrar(const std::string &s) { return q(s).toCaseFolded(); }

namespace {

void dobrarTextos(Entrada &e) {
    e.nome = dobrar(e.item.nome);
    // Folded after translation, so a search matches the category as the user sees it; the name and
    // collection are taken as stored.
    e.categoria = dobrar(t(e.item.categoria));
    e.colecao = dobrar(e.item.colecao);
    if (!e.item.presets) return;
    e.programas.reserve(e.item.presets->size());
    for (const nucleo::PresetItem &p : *e.item.presets) e.programas.push_back(dobrar(p.nome));
}

// The texts the search reads, unchanged: comparing is far cheaper than folding.
bool mesmosTextos(const nucleo::ItemBiblioteca &a, const nucleo::ItemBiblioteca &b) {
    if (a.nome != b.nome || a.categoria != b.categoria || a.colecao != b.colecao) return false;
    // Two entries without programs match; one with and one without don't. The comparison below
    // also fails when the program counts differ.
    if (!a.presets || !b.presets) return !a.presets && !b.presets;
    return std::equal(a.presets->begin(), a.presets->end(), b.presets->begin(), b.presets->end(),
                      [](const nucleo::PresetItem &x, const nucleo::PresetItem &y) { return x.nome == y.nome; });
}

}  // namespace

Catalogo::Catalogo(std::vector<nucleo::ItemBiblioteca> itens, const Catalogo *anterior) {
    entradas_.reserve(itens.size());
    indice_.reserve(itens.size());
    for (nucleo::ItemBiblioteca &i : itens) {
        // The item is moved out of itens, so from here on it is read only through e.
        Entrada e{std::move(i), {}, {}, {}, {}};
        const Entrada *velha = anterior ? anterior->porId(e.item.id) : nullptr;
        // Only the folded texts are taken from the old entry. The item stays the new one, so other
        // changed fields, such as its detail, still come through.
        if (velha && mesmosTextos(velha->item, e.item)) {
            e.nome = velha->nome;
            e.categoria = velha->categoria;
            e.colecao = velha->colecao;
            e.programas = velha->programas;
        } else {
            dobrarTextos(e);
        }
        // Must run before the push_back: the current size is the index the entry is about to get,
        // and e is moved from on the next line. If an id occurs twice, emplace keeps the first
        // index.
        indice_.emplace(e.item.id, int(entradas_.size()));
        entradas_.push_back(std::move(e));
    }
    for (int f = 0; f < familiasGm; ++f) {
        familiasPt_.push_back(dobrar(std::string(nomesFamilias[f])));
        familiasTraduzidas_.push_back(dobrar(t(nomesFamilias[f])));
    }
    // Kept as an index and not as a pointer, so it still holds when the Catalogo is copied or
    // moved.
    gm_ = indice("f:gm");
    if (!gm_ || !entradas_[std::size_t(*gm_)].item.presets) return;
    const auto &ps = *entradas_[std::size_t(*gm_)].item.presets;
    // Keeps banks 0 to 99 and programs 8 to 127, which bounds the family to 1 through 15. Program
    // 24 gives 24 / 8 = 3, "VIOLÕES E GUITARRAS".
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].banco >= 0 && ps[i].banco < bancoMaximoGm && ps[i].programa >= pianosGm && ps[i].programa < 128)
            programasGm_.push_back({int(i), ps[i].programa / programasPorFamilia});
    // Program first, then bank, so variations follow their base sound: (24, 0), (24, 8), (25, 0).
    // linhasGm relies on this order to show each family's heading once.
    std::stable_sort(programasGm_.begin(), programasGm_.end(), [&ps](const ProgramaGm &a, const ProgramaGm &b) {
        const auto &pa = ps[std::size_t(a.programa)], &pb = ps[std::size_t(b.programa)];
        return std::pair(pa.programa, pa.banco) < std::pair(pb.programa, pb.banco);
    });
}

// Takes a plain id, while item and indice take a full reference and cut it at the "#".
const Entrada *Catalogo::porId(const std::string &id) const {
    const auto it = indice_.find(id);
    return it != indice_.end() ? &entradas_[std::size_t(it->second)] : nullptr;
}

std::optional<int> Catalogo::indice(const std::string &ref) const {
    if (ref.empty()) return std::nullopt;
    try {
        // For "f:gm#0:24" the lookup uses "f:gm"; whether the bank has that program isn't checked
        // here.
        const auto it = indice_.find(nucleo::lerReferencia(ref).base);
        if (it != indice_.end()) return it->second;
    } catch (const std::exception &) {  // a malformed "#bank:prog" names nothing
    }
    return std::nullopt;
}

const Entrada *Catalogo::item(const std::string &ref) const {
    const std::optional<int> i = indice(ref);
    return i ? &entradas_[std::size_t(*i)] : nullptr;
}

std::string Catalogo::nome(const std::string &ref) const {
    const Entrada *e = item(ref);
    if (!e) return ref.empty() ? "—" : t("(instrumento ausente)");
    // Cannot fail on a malformed reference: item has already parsed the same text and would have
    // returned null.
    const auto bp = nucleo::lerReferencia(ref).bancoPrograma;
    if (bp && e->item.presets)
        for (const nucleo::PresetItem &p : *e->item.presets)
            if (p.banco == bp->first && p.programa == bp->second) return p.nome;
    // Also reached when the reference names a program the entry doesn't have.
    return e->item.nome;
}

namespace {

void linhasBiblioteca(const Catalogo &c, const Pedido &p, Lista &l) {
    const QString &s = l.termo;
    // Points at the category of the last entry shown. A heading is added only when the next shown
    // entry differs, so entries must arrive grouped by category or a heading would repeat.
    const QString *categoria = nullptr;
    const auto &es = c.entradas();
    for (int i = 0; i < int(es.size()); ++i) {
        const Entrada &e = es[std::size_t(i)];
        // Covers the entry's own texts; its programs are matched separately. A bank found only by
        // its own name therefore shows its header with no programs beneath it.
        const bool combina = s.isEmpty() || contem(e.nome, s) || contem(e.categoria, s) || contem(e.colecao, s);
        std::vector<int> programas;
        if (e.item.presets) {
            for (int k = 0; k < int(e.programas.size()); ++k)
                if (s.isEmpty() || contem(e.programas[std::size_t(k)], s)) programas.push_back(k);
        }
        if (!combina && programas.empty()) continue;
        if (!categoria || *categoria != e.categoria) {
            l.linhas.push_back({Linha::Tipo::categoria, i});
            categoria = &e.categoria;
        }
        if (!e.item.presets) {
            l.linhas.push_back({Linha::Tipo::instrumento, i});
            continue;
        }
        // Open while searching, when the user opened it, or when the current sound is inside it.
        // The added "#" keeps an id such as "f:a" from claiming a reference to "f:ab#0:1".
        const bool aberto = !s.isEmpty() || p.bancoAberto == e.item.id || p.atual.starts_with(e.item.id + "#");
        l.linhas.push_back({Linha::Tipo::banco, i, -1, -1, aberto});
        if (!aberto) continue;
        for (int k : programas) l.linhas.push_back({Linha::Tipo::programa, i, k});
    }
}

void linhasGm(const Catalogo &c, Lista &l) {
    const Entrada *gm = c.gm();
    if (!gm || !gm->item.presets) {
        // This row keeps entrada at -1, which tells detalheDe that there is no entry to read.
        l.linhas.push_back({Linha::Tipo::aviso});
        l.aviso = t("SoundFont GM não encontrado.");
        return;
    }
    const QString &s = l.termo;
    const int entrada = *c.indice("f:gm");
    int familia = -1;
    for (const Catalogo::ProgramaGm &g : c.programasGm()) {
        // A match on the family's name, in either language, keeps all of its listed programs.
        // g.programa is a place in the bank's list, not a MIDI program number.
        if (!s.isEmpty() && !contem(gm->programas[std::size_t(g.programa)], s) && !contem(c.familiaPt(g.familia), s) &&
            !contem(c.familiaTraduzida(g.familia), s))
            continue;
        if (g.familia != familia) {
            l.linhas.push_back({Linha::Tipo::familia, entrada, g.familia});
            familia = g.familia;
        }
        l.linhas.push_back({Linha::Tipo::gm, entrada, g.programa});
    }
    if (l.linhas.empty()) {
        l.linhas.push_back({Linha::Tipo::aviso});
        l.aviso = t("Nenhum timbre com \"{0}\".", {s.toStdString()});
    }
}

void linhasFavoritos(const Catalogo &c, const Pedido &p, Lista &l) {
    const QString &s = l.termo;
    for (int f = 0; f < int(p.favoritos.size()); ++f) {
        const std::string &ref = p.favoritos[std::size_t(f)];
        const std::optional<int> i = c.indice(ref);
        // Favourites whose instrument isn't in the library are skipped, but f still counts them,
        // so each row keeps its true place in p.favoritos.
        if (!i) continue;
        // A favourite program is found by its own name or by the name of its bank.
        if (!s.isEmpty() && !contem(dobrar(c.nome(ref)), s) && !contem(c.entradas()[std::size_t(*i)].nome, s)) continue;
        l.linhas.push_back({Linha::Tipo::favorito, *i, -1, f});
    }
    if (!l.linhas.empty()) return;
    l.linhas.push_back({Linha::Tipo::aviso});
    // With no search term, this text also appears when every stored favourite was skipped as
    // missing.
    l.aviso = s.isEmpty() ? t("Nenhum favorito ainda. Toque na estrela de um timbre (na lista completa) para ele "
                              "aparecer aqui.")
                          : t("Nenhum favorito com \"{0}\".", {s.toStdString()});
}

}  // namespace

// A library search without matches returns no rows at all; only the other two modes add a notice
// row.
Lista montarLinhas(const Catalogo &c, const Pedido &p) {
    Lista l;
    l.termo = dobrar(p.busca.trimmed());
    switch (p.modo) {
    case Modo::favoritos: linhasFavoritos(c, p, l); break;
    case Modo::gm: linhasGm(c, l); break;
    case Modo::biblioteca: linhasBiblioteca(c, p, l); break;
    }
    return l;
}

namespace {

// Valid only for rows that point at a program. The at() throws on the default index of -1, while
// the entry and its program list are taken for granted.
const nucleo::PresetItem &programaDe(const Catalogo &c, const Linha &l) {
    return c.entradas()[std::size_t(l.entrada)].item.presets->at(std::size_t(l.programa));
}

// Builds the form that nome parses back: bank 0 and program 24 of "f:gm" become "f:gm#0:24", both
// numbers as stored.
std::string refPrograma(const std::string &id, const nucleo::PresetItem &p) {
    return id + "#" + std::to_string(p.banco) + ":" + std::to_string(p.programa);
}

}  // namespace

std::string refDe(const Catalogo &c, const Pedido &p, const Linha &l) {
    switch (l.tipo) {
    case Linha::Tipo::instrumento: return c.entradas()[std::size_t(l.entrada)].item.id;
    case Linha::Tipo::programa:
    case Linha::Tipo::gm: return refPrograma(c.entradas()[std::size_t(l.entrada)].item.id, programaDe(c, l));
    case Linha::Tipo::favorito: return p.favoritos.at(std::size_t(l.favorito));
    default: return {};
    }
}

// True for exactly the row types to which refDe gives a reference, since a star needs something to
// store.
bool temEstrela(const Linha &l) {
    return l.tipo == Linha::Tipo::instrumento || l.tipo == Linha::Tipo::programa || l.tipo == Linha::Tipo::gm ||
           l.tipo == Linha::Tipo::favorito;
}

bool denso(const Linha &l) { return l.tipo == Linha::Tipo::programa || l.tipo == Linha::Tipo::gm; }

bool cabecalho(const Linha &l) { return l.tipo == Linha::Tipo::categoria || l.tipo == Linha::Tipo::familia; }

QString tituloDe(const Catalogo &c, const Pedido &p, const Lista &lista, const Linha &l) {
    // A lambda, so the entry is read only in the cases that have one; a notice row's entrada of -1
    // would index out of range.
    const auto &item = [&]() -> const nucleo::ItemBiblioteca & { return c.entradas()[std::size_t(l.entrada)].item; };
    switch (l.tipo) {
    case Linha::Tipo::categoria: return q(t(item().categoria)).toUpper();
    case Linha::Tipo::familia: return q(t(nomesFamilias[l.programa]));
    case Linha::Tipo::instrumento: return q(item().nome);
    case Linha::Tipo::banco: return q(item().nome + (l.aberto ? "  ▾" : "  ▸"));
    case Linha::Tipo::programa:
    case Linha::Tipo::gm: return q(programaDe(c, l).nome);
    case Linha::Tipo::favorito: return q(c.nome(p.favoritos.at(std::size_t(l.favorito))));
    case Linha::Tipo::aviso: return q(lista.aviso);
    }
    return {};
}

QString detalheDe(const Catalogo &c, const Pedido &p, const Linha &l) {
    if (l.entrada < 0) return {};
    const nucleo::ItemBiblioteca &item = c.entradas()[std::size_t(l.entrada)].item;
    switch (l.tipo) {
    case Linha::Tipo::instrumento: return juntar(juntos({item.colecao, item.selo, item.detalhe}));
    case Linha::Tipo::banco:
        // Counts all of the bank's programs, even when a search lists only some of them.
        return q(t("{0} · {1} timbres",
                   {juntar(juntos({item.colecao, item.selo})).toStdString(), item.presets ? item.presets->size() : 0}));
    case Linha::Tipo::programa: {
        const nucleo::PresetItem &pr = programaDe(c, l);
        // Programs are stored from 0 and shown from 1, so a stored 24 reads "programa 25"; the
        // bank is shown as stored.
        return q(t("banco {0} · programa {1}", {pr.banco, pr.programa + 1}));
    }
    case Linha::Tipo::gm: {
        const nucleo::PresetItem &pr = programaDe(c, l);
        std::string d = "GM " + std::to_string(pr.programa + 1);
        // Bank 0 is the base sound and gets no suffix; program 24 in bank 8 reads "GM 25 ·
        // variação 8".
        if (pr.banco != 0) d += t(" · variação {0}", {pr.banco});
        return q(d);
    }
    case Linha::Tipo::favorito: {
        // A "#" means the favourite is a single program. Its title is then normally the program's
        // name, so the detail gives the bank's; a whole instrument gives its category instead.
        const bool programa = p.favoritos.at(std::size_t(l.favorito)).find('#') != std::string::npos;
        return q((programa ? item.nome : t(item.categoria)) + " · " + item.selo);
    }
    default: return {};
    }
}

}  // namespace seletor_instrumento

// Instrument edits kept in the preferences store, the memory budget with
// least-recently-used eviction, and freeing in the engine.

#include "nucleo/biblioteca/biblioteca.h"

#include "nativo/motor_ffi.h"

#include <QDebug>

#include <algorithm>

namespace nucleo {

namespace {

// Built-in dynamics defaults: programs of the General MIDI font by bank
// (ranges inclusive), every one 98 unless listed with another value.
struct Faixas {
    int banco;
    std::vector<std::pair<int, int>> programas;
};

// The table is built once, on the first call, and later calls return the same read-only map. Its
// keys must match the instrument refs letter for letter, because dinamicaDe looks a ref up in it
// with no other conversion.
const std::map<std::string, double> &dinamicasPadrao() {
    static const std::map<std::string, double> tabela = [] {
        const std::vector<Faixas> entradas = {
            {0, {{0, 5}, {7, 15}, {24, 94}, {96, 120}, {122, 127}}},
            {1, {{38, 38}, {44, 44}, {48, 49}, {52, 52}, {56, 57}, {60, 61}, {80, 81}, {98, 98}, {120, 127}}},
            {2, {{102, 102}, {120, 120}, {122, 127}}},
            {3, {{122, 127}}},
            {4, {{122, 122}, {124, 126}}},
            {5, {{122, 122}, {124, 126}}},
            {6, {{125, 125}}},
            {7, {{125, 125}}},
            {8,
             {{4, 5},
              {14, 14},
              {24, 28},
              {30, 31},
              {38, 39},
              {48, 48},
              {50, 50},
              {61, 63},
              {80, 81},
              {107, 107},
              {115, 118},
              {125, 125}}},
            {9, {{14, 14}, {125, 125}}},
            {11,
             {{0, 1},
              {4, 5},
              {8, 8},
              {11, 11},
              {14, 14},
              {29, 29},
              {38, 39},
              {49, 51},
              {61, 61},
              {78, 78},
              {81, 81},
              {89, 89},
              {96, 96},
              {98, 98},
              {100, 100},
              {121, 122},
              {127, 127}}},
            {12,
             {{0, 0},
              {4, 4},
              {10, 10},
              {27, 27},
              {38, 38},
              {48, 49},
              {80, 81},
              {88, 89},
              {119, 119},
              {122, 122},
              {127, 127}}},
            {13, {{48, 48}, {80, 81}, {88, 88}}},
            {16, {{25, 25}}},
            {24, {{75, 75}}},
            {25, {{75, 75}}},
            {26, {{75, 75}}},
        };
        struct Outro {
            double valor;
            std::vector<std::tuple<int, int, int>> faixas;  // bank, first, last program
        };
        const std::vector<Outro> outros = {
            {90, {{0, 89, 89}, {0, 111, 111}, {0, 122, 122}, {1, 57, 57}, {2, 122, 122}, {11, 122, 122}}},
            {92, {{11, 61, 61}}},
            {93, {{8, 28, 28}, {8, 81, 81}}},
            {94, {{0, 28, 28}, {1, 56, 56}}},
            {95, {{0, 58, 59}, {0, 96, 96}, {0, 103, 103}, {0, 106, 106}, {0, 113, 113}, {8, 38, 38}}},
            {96, {{0, 2, 2},    {0, 37, 37},  {0, 47, 47},   {0, 50, 50},  {0, 52, 52},   {0, 60, 60},   {0, 82, 82},
                  {0, 85, 85},  {0, 88, 88},  {0, 90, 90},   {0, 99, 99},  {0, 102, 102}, {0, 107, 107}, {1, 44, 44},
                  {1, 49, 49},  {1, 98, 98},  {2, 102, 102}, {8, 27, 27},  {8, 50, 50},   {8, 61, 61},   {8, 107, 107},
                  {11, 89, 89}, {12, 49, 49}, {24, 75, 75},  {25, 75, 75}, {26, 75, 75}}},
            {97, {{0, 9, 9},     {0, 13, 13},   {0, 26, 27},   {0, 32, 32},  {0, 40, 40},  {0, 48, 48},
                  {0, 56, 57},   {0, 65, 67},   {0, 77, 77},   {0, 92, 92},  {0, 94, 94},  {0, 100, 100},
                  {0, 110, 110}, {0, 114, 114}, {0, 117, 117}, {1, 38, 38},  {1, 48, 48},  {8, 48, 48},
                  {8, 116, 116}, {11, 50, 50},  {12, 27, 27},  {12, 80, 80}, {12, 88, 88}, {13, 81, 81}}},
            {99, {{0, 1, 1}, {2, 127, 127}, {8, 30, 30}, {12, 0, 0}}},
            {100, {{8, 31, 31}}},
            {102, {{0, 84, 84}, {11, 0, 1}}},
            {103, {{0, 0, 0}, {9, 125, 125}, {12, 48, 48}}},
            {104, {{0, 12, 12}, {0, 91, 91}}},
            {105, {{11, 5, 5}}},
            {106, {{0, 87, 87}, {12, 4, 4}}},
            {108, {{0, 3, 3}}},
            {110, {{0, 5, 5}, {11, 4, 4}}},
            {114, {{8, 5, 5}}},
            {122, {{0, 4, 4}, {8, 4, 4}}},
            {146, {{12, 127, 127}}},
        };
        // A key joins bank and program, so bank 8, program 28 becomes "f:gm#8:28".
        auto gm = [](int b, int p) { return "f:gm#" + std::to_string(b) + ":" + std::to_string(p); };
        std::map<std::string, double> t = {{"f:sal4", 98}, {"f:sal2", 99}, {"f:wurli", 114}};
        // The order of the two passes matters. Bank 0, program 4 first gets 98 from the range 0 to
        // 5, then the second pass overwrites it with 122. Run the other way round, every value in
        // the second table that lies inside a listed range would end up as 98.
        for (const auto &e : entradas)
            for (auto [a, z] : e.programas)
                for (int p = a; p <= z; ++p) t[gm(e.banco, p)] = 98;
        for (const auto &o : outros)
            for (auto [b, a, z] : o.faixas)
                for (int p = a; p <= z; ++p) t[gm(b, p)] = o.valor;
        return t;
    }();
    return tabela;
}

// A field set to null counts as absent, so both lead to the caller's default. The pointer refers
// into obj and holds only while obj is alive and unchanged.
const Json *campo(const Json &obj, const char *chave) {
    auto it = obj.find(chave);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// The default covers only an absent or null field. Any other value goes through numeroOuErro, even
// one of the wrong type, and is not quietly replaced.
double numeroOu(const Json &obj, const char *chave, double padrao) {
    const Json *v = campo(obj, chave);
    return v ? numeroOuErro(*v, chave) : padrao;
}

std::int64_t inteiroOu(const Json &obj, const char *chave, std::int64_t padrao) {
    const Json *v = campo(obj, chave);
    return v ? inteiroOuErro(*v, chave) : padrao;
}

// The dynamics of ref given its instrument edits already read.
std::optional<double> dinamicaDe(const std::string &ref, const Json &edicoesInst) {
    // A saved value wins over the table, zero included. For "f:wurli" a saved 80 gives 80, while
    // null or no field gives the built-in 114. With neither source the result is empty, and
    // aplicarEdicoes then leaves each region its own velocity settings.
    if (const Json *d = campo(edicoesInst, "dinamica")) return numeroOuErro(*d, "dinamica");
    const auto &t = dinamicasPadrao();
    if (auto it = t.find(ref); it != t.end()) return it->second;
    return std::nullopt;
}

}  // namespace

// Parsing runs with exceptions off, so unreadable text yields a value that is not an object and
// reads as no edits. The stored text itself is left as it was.
Json Biblioteca::todasEdicoes() const {
    const auto txt = lerPref("edicoes");
    if (!txt) return Json::object();
    const Json j = Json::parse(*txt, nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Both "inst" and "regs" are present as objects in the result, whatever the store holds. Callers
// rely on this: aplicarEdicoes indexes a const Json, which requires the key to exist.
Json Biblioteca::edicoes(const std::string &ref) const {
    const Json todas = todasEdicoes();
    Json r = {{"inst", Json::object()}, {"regs", Json::object()}};
    auto it = todas.find(ref);
    if (it != todas.end() && it->is_object()) {
        if (it->contains("inst") && (*it)["inst"].is_object()) r["inst"] = (*it)["inst"];
        if (it->contains("regs") && (*it)["regs"].is_object()) r["regs"] = (*it)["regs"];
    }
    return r;
}

// The entry of ref is replaced whole, not merged, so e must carry every edit that should survive.
void Biblioteca::salvarEdicoes(const std::string &ref, const Json &e) {
    const auto txt = lerPref("edicoes");
    // The raw text is parsed here instead of calling todasEdicoes, which would turn unreadable
    // text into an empty object and let the write below destroy it unnoticed. Without stored text
    // todas starts as an object, so txt is dereferenced below only when it has a value.
    Json todas = txt ? Json::parse(*txt, nullptr, false) : Json::object();
    if (!todas.is_object()) {
        // Keep what could not be read; the user's edits are not thrown away.
        gravarPref("edicoes.corrompido", *txt);
        qDebug().noquote() << "edições ilegíveis guardadas em edicoes.corrompido";
        todas = Json::object();
    }
    // A missing part counts as empty. When both parts are empty the entry is erased, so an
    // instrument put back to its defaults leaves nothing in the store.
    const bool vazio = e.value("inst", Json::object()).empty() && e.value("regs", Json::object()).empty();
    if (vazio)
        todas.erase(ref);
    else
        todas[ref] = e;
    gravarPref("edicoes", todas.dump());
    // Emitted after the write, so a listener that reads the edits at once gets the new ones.
    Q_EMIT mudou();
}

std::optional<double> Biblioteca::dinamica(const std::string &ref) const {
    return dinamicaDe(ref, edicoes(ref)["inst"]);
}

// Every value is worked out afresh from regioesBase and the saved edits, so calling this again
// never adds an edit twice, and a removed edit falls back to the base. regioesBase and
// curvasOriginais must be as long as regioes, since all three share one index.
void Biblioteca::aplicarEdicoes(InstrumentoCarregado &inst) const {
    const Json e = edicoes(inst.id);
    const Json &ie = e["inst"];
    inst.volume = numeroOu(ie, "volume", 0);
    inst.tune = numeroOu(ie, "tune", 0);
    inst.pan = numeroOu(ie, "pan", 0);
    inst.transpose = int(inteiroOu(ie, "transpose", 0));
    const std::optional<double> d = dinamicaDe(inst.id, ie);
    const Json &regs = e["regs"];
    for (std::size_t i = 0; i < inst.regioes.size(); ++i) {
        formatos::Regiao &w = inst.regioes[i];
        const formatos::Regiao &b = inst.regioesBase[i];
        // An instrument-wide dynamics value replaces the region's own veltrack and also drops its
        // velocity curve. Without one, both return to what was loaded.
        w.veltrack = d ? *d : b.veltrack;
        w.velcurve = d ? std::nullopt : inst.curvasOriginais[i];
        const Json vazio = Json::object();
        // Region edits are keyed by position written in decimal, so the region at index 3 reads
        // "3". Changing the order of the regions would attach saved edits to the wrong ones.
        const Json *z = campo(regs, std::to_string(i).c_str());
        const Json &zona = z && z->is_object() ? *z : vazio;
        // A saved value replaces the base and is not added to it: base -6 with a saved 2 gives 2.
        w.volume = numeroOu(zona, "volume", b.volume);
        w.tune = numeroOu(zona, "tune", b.tune);
        w.pan = numeroOu(zona, "pan", b.pan);
        w.lokey = inteiroOu(zona, "lokey", b.lokey);
        w.hikey = inteiroOu(zona, "hikey", b.hikey);
        w.lovel = inteiroOu(zona, "lovel", b.lovel);
        w.hivel = inteiroOu(zona, "hivel", b.hivel);
        w.keycenter = inteiroOu(zona, "keycenter", b.keycenter);
        // Without an engine handle only the record changes. The engine's copy is filled from inst,
        // so this has to come after the assignments above.
        if (inst.handle > 0) {
            const SeRegion rec = preencher(inst, i);
            nativo::se_inst_regiao(inst.handle, int(i), &rec);
        }
    }
    // nivel is added only on the way to the engine, and inst.volume keeps the user's own figure:
    // volume -3 with nivel 2 sends -1.
    if (inst.handle > 0)
        nativo::se_inst_global(inst.handle, inst.transpose, float(inst.volume + inst.nivel), float(inst.tune),
                               float(inst.pan));
}

// Instruments waiting in lixeira are not counted, so one stops weighing on the budget as soon as
// it is evicted, before coletar frees it.
std::int64_t Biblioteca::ramUsada() const {
    std::int64_t r = 0;
    for (const auto &[k, i] : carregados) r += i->bytes;
    for (const auto &i : avulsos_) r += i->bytes;
    return r;
}

// The total can stay above the budget afterwards: protected instruments are skipped, and those in
// avulsos_ count towards it but are not candidates.
void Biblioteca::despejar(const std::set<std::string> &protegidos) {
    double usada = double(ramUsada());
    if (usada <= orcamentoRam) return;
    // Candidates are copied out first because the loop below erases from carregados, which must
    // not happen while iterating over it.
    std::vector<std::pair<std::string, Instrumento>> candidatos;
    for (const auto &[k, i] : carregados)
        if (!protegidos.count(k)) candidatos.emplace_back(k, i);
    // The lowest uso goes first, and ties keep the map's key order. With a budget of 100, 130 in
    // use and candidates of 20 each, two are evicted (110, then 90) and the loop stops.
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const auto &a, const auto &b) { return a.second->uso < b.second->uso; });
    for (auto &[k, i] : candidatos) {
        if (usada <= orcamentoRam) break;
        paraLixeira(i);
        carregados.erase(k);
        pendentes_.erase(k);
        usada -= double(i->bytes);
    }
}

void Biblioteca::coletar() {
    std::erase_if(lixeira, [](const Instrumento &i) {
        if (i->handle > 0) {
            // A result of 0 keeps the instrument in the list with its samples untouched, and the
            // next call tries again. Samples are released only after their instrument is gone from
            // the engine.
            if (nativo::se_inst_free(i->handle) == 0) return false;
            i->handle = 0;  // later edits of this record reach nothing
        }
        // Several entries of amostras may share one handle, which must be freed once: handles 7,
        // 7, 9 free 7 and 9.
        std::set<int> feitos;
        for (const auto &s : i->amostras)
            if (feitos.insert(s.handle).second) nativo::se_sample_free(s.handle);
        return true;
    });
}

}  // namespace nucleo

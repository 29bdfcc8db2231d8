// Estado: the five instrument slots, what they show, the engine's slots and
// the background preload of the setups' and the setlist's instruments.
#include "nucleo/estado/estado.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"

#include <orvalis_engine.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace nucleo {

namespace {

// Programs past this point of the setlist are not preloaded.
constexpr std::size_t kProgramasPreCarregados = 99;
// The preload starts another load while the RAM used is at or below this part of the budget: with
// a budget of 1000, 750 still loads and 751 does not. The size of the instrument to come is not
// counted.
constexpr double kFracaoPreCarga = 0.75;

// The engine's release setting of the synth layers' and the organ's
// instruments; the piano and the sample have a release of their own.
constexpr std::optional<int> idReleaseDoSlot(int slot) {
    switch (slot) {
    case slotSynthA: return SE_PARAM_SYNTH_LA_RELEASE;
    case slotSynthB: return SE_PARAM_SYNTH_LB_RELEASE;
    case slotOrgao: return SE_PARAM_ORGAN_RELEASE;
    default: return std::nullopt;
    }
}

// The slot keeps its ref though nothing is loaded, so refsDosSlots still reports it and
// recolocarInstrumentos can try it again.
SlotInfo ausente(const std::string &ref) {
    return SlotInfo{
        ref, idioma::t("INSTRUMENTO AUSENTE"), "", false, 0, idioma::preencher("não está mais na biblioteca")};
}

bool slotValido(int slot) { return slot >= 0 && slot < kSlots; }

}  // namespace

// Each valid call takes a new generation number for its slot, and an earlier call checks that
// number after its load, so the last choice wins whatever order the loads end in. ref comes by
// value because the coroutine still uses it after the await, when the caller's string may be gone.
Tarefa<void> Estado::definirInstrumento(int s, std::string ref, bool ajustarRelease) {
    if (!slotValido(s)) co_return;
    if (ajustarRelease) uso.timbre(s, ref);
    // Raised before the empty and missing cases return, so clearing a slot also discards a load
    // still under way for it.
    const std::uint64_t g = ++geracoes[std::size_t(s)];
    auto &holder = slot(std::size_t(s));
    if (ref.empty() || !biblioteca_ || !biblioteca_->existe(ref)) {
        if (ref.empty() && s == slotPiano) aplicarTampaDoTimbre("");
        holder = ref.empty() ? SlotInfo{} : ausente(ref);
        _esvaziarNoMotor(s);
        if (!aplicando) _conferir();
        co_return;
    }
    Biblioteca &bib = *biblioteca_;
    const std::string nome = bib.nome(ref);
    holder = SlotInfo{ref, nome, "", true, 0, std::nullopt};
    if (s == slotPiano) aplicarTampaDoTimbre(ref);
    if (!aplicando) _conferir();
    const auto minha = [this, s, g] { return geracoes[std::size_t(s)] == g; };
    std::shared_ptr<InstrumentoCarregado> inst;
    try {
        const auto carga = bib.carregar(ref, _refsEmUso(), [this, s, ref, nome, minha](double f, const std::string &t) {
            if (minha()) slot(std::size_t(s)) = SlotInfo{ref, nome, t, true, f, std::nullopt};
        });
        inst = co_await carga;
    } catch (...) {
        // The engine's slot is not touched on failure: noMotor_ still holds the earlier instrument
        // while the slot shows the error.
        if (minha()) holder = SlotInfo{ref, nome, "", false, 0, util::textoDoErro(std::current_exception())};
        co_return;
    }
    if (!minha()) co_return;
    _porNoSlot(s, inst);
    const bool doCatalogo = bib.item(ref).has_value();
    holder = SlotInfo{ref,
                      inst->nome,
                      idioma::preencher("{0} · {1} ZONAS · {2}",
                                        {doCatalogo ? "KMV" : "", inst->regioes.size(), util::fmtBytes(inst->bytes)}),
                      false,
                      0,
                      std::nullopt};
    // The instrument's release is in seconds and the setting in milliseconds: 0.45 becomes 450,
    // held to the 20..6000 of the table's row. The synth layers and the organ get theirs in
    // _porNoSlot.
    if (ajustarRelease && (s == slotPiano || s == slotSample) && std::isfinite(inst->release))
        set(s == slotPiano ? "piano.release" : "sample.release", std::clamp(inst->release * 1000, 20.0, 6000.0));
    _agendarSalvar();
}

void Estado::_porNoSlot(int s, const std::shared_ptr<InstrumentoCarregado> &inst) {
    if (!porta_.slot(s, inst->handle)) return;
    // Replaced only after the engine accepted the new handle, so this shared pointer keeps the old
    // instrument while the engine may still have it.
    noMotor_[std::size_t(s)] = inst;
    if (const std::optional<int> id = idReleaseDoSlot(s); id && std::isfinite(inst->release))
        porta_.param(*id, std::clamp(inst->release, 0.05, 6.0));
}

void Estado::_esvaziarNoMotor(int s) {
    if (!porta_.slot(s, 0)) return;
    noMotor_[std::size_t(s)].reset();
}

void Estado::recolocarInstrumentos() {
    for (int s = 0; s < kSlots; ++s) {
        const std::string ref = slot(std::size_t(s)).valor().ref;
        if (!ref.empty()) definirInstrumento(s, ref);
    }
    if (pad_) pad_->sincronizar();
}

// During a load the slot shows the new ref while noMotor_ still has the old instrument, so both
// are gathered; the pad's ref joins them.
std::set<std::string> Estado::_refsEmUso() const {
    std::set<std::string> r;
    for (const auto &h : slots_)
        if (!h.valor().ref.empty()) r.insert(h.valor().ref);
    for (const auto &inst : noMotor_)
        if (inst) r.insert(inst->id);
    if (pad_ && !pad_->ref().empty()) r.insert(pad_->ref());
    return r;
}

RefsDosSlots Estado::refsDosSlots() const {
    RefsDosSlots r;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = slot(i).valor().ref;
    return r;
}

Tarefa<void> Estado::preCarregar() {
    if (!biblioteca_) co_return;
    std::vector<std::string> ordem;
    const auto juntar = [&ordem](const Preset &p) {
        for (const std::string &ref : p.refs())
            if (std::find(ordem.begin(), ordem.end(), ref) == ordem.end()) ordem.push_back(ref);
    };
    for (const auto &s : setups)
        if (s) juntar(*s);
    if (!setlist.empty()) {
        for (std::size_t i = 0; i < quantosAtivos() && i < kProgramasPreCarregados; ++i) juntar(ativo(i));
    }
    Biblioteca &bib = *biblioteca_;
    for (const std::string &ref : ordem) {
        if (ref.empty() || bib.carregados.count(ref)) continue;
        // Skips rather than stops: usage is read again for each ref, so a later one can still load
        // if memory was freed.
        if (double(bib.ramUsada()) > kFracaoPreCarga * bib.orcamentoRam) continue;
        if (!bib.item(ref)) continue;
        try {
            const auto carga = bib.carregar(ref, _refsEmUso());
            co_await carga;
        } catch (...) {  // a preload that fails is simply not ready
        }
        contadorCfg.incrementar();
    }
}

// Empty refs need no load, so a setup without instruments is ready even with no library.
bool Estado::setupPronto(int indice) const {
    if (indice < 0 || indice >= int(setups.size()) || !setups[std::size_t(indice)]) return false;
    for (const std::string &ref : setups[std::size_t(indice)]->refs())
        if (!ref.empty() && !(biblioteca_ && biblioteca_->carregado(ref))) return false;
    return true;
}

}  // namespace nucleo

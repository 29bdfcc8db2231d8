// Estado: programs, the setlist, the ten setups, favourite instruments and
// the A/B comparison of an edited sound with its stored program.
#include "nucleo/estado/estado.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"

#include <QString>

#include <algorithm>

namespace nucleo {

namespace {

// Loads, edits and stores programs, setups and the setlist. A load goes through aplicarPreset,
// which copies the program and passes its values to _aplicarEstado; that sets the parameters first
// and calls for the instrument of each slot afterwards. The A/B comparison calls _aplicarEstado
// directly and keeps the edited sound in guardadoAB while comparando is true. Edits to listed
// programs fetch them through _paraMudar, which notes the id, and then call _salvarPresets, which
// relies on those notes to know which texts to renew.
constexpr int kSetups = 10;

// How a name is stored: without surrounding blanks, in upper case (any script).
std::string nomeGuardado(const std::string &nome) {
    return QString::fromStdString(nome).trimmed().toUpper().toStdString();
}

std::string semBrancos(const std::string &texto) { return QString::fromStdString(texto).trimmed().toStdString(); }

// Pads to two places, so 7 gives "07" and 10 stays "10".
std::string doisDigitos(int n) { return n < 10 ? '0' + std::to_string(n) : std::to_string(n); }

bool lugarValido(int indice) { return indice >= 0 && indice < kSetups; }

void definirRefs(Preset &p, const RefsDosSlots &refs) {
    p.piano = refs[slotPiano];
    p.sample = refs[slotSample];
    p.camadaA = refs[slotSynthA];
    p.camadaB = refs[slotSynthB];
    p.orgao = refs[slotOrgao];
}

// The program or setup with this id, to change it.
Preset *achar(Estado &e, const std::string &id) { return e._paraMudar(id); }

// A user program or a setup: factory programs keep their sound and name.
Preset *editavel(Estado &e, const std::string &id) {
    // Going through achar notes the id even when a factory program is then refused. That does no
    // harm: _atualizarTextos skips ids that have no text record.
    Preset *p = achar(e, id);
    return p && !p->fabrica ? p : nullptr;
}

// A user program only.
Preset *doUsuario(Estado &e, const std::string &id) { return Estado::indiceSetup(id) ? nullptr : editavel(e, id); }

std::optional<std::size_t> posicaoNa(const std::vector<std::string> &lista, const std::string &id) {
    const auto it = std::find(lista.begin(), lista.end(), id);
    if (it == lista.end()) return std::nullopt;
    return std::size_t(it - lista.begin());
}

std::string tipoDoId(const std::string &id) {
    if (id.starts_with("s")) return "setup";
    return id.starts_with("f") ? "fabrica" : "usuario";
}

}  // namespace

// ---- Lookup ----

std::optional<int> Estado::indiceSetup(std::string_view id) {
    // Accepts "s1" to "s10" and gives the place from 0 to 9. The length limit keeps n at two
    // digits, and refusing a leading zero leaves one spelling for each setup: "s10" gives 9, while
    // "s01" and "s11" give nothing.
    if (id.size() < 2 || id.size() > 3 || id[0] != 's' || id[1] == '0') return std::nullopt;
    int n = 0;
    for (char c : id.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kSetups) return std::nullopt;
    return n - 1;
}

std::string Estado::idSetup(int indice) { return 's' + std::to_string(indice + 1); }

const IndiceProgramas &Estado::indice() const {
    // Brought up to date at each read, so callers may change presets or setlist without telling
    // the index.
    indice_.atualizar(presets, setlist);
    return indice_;
}

// Use this for any write to a program in the list. While the version of presets is unchanged,
// _salvarPresets renews just the texts of the ids noted here, so an edit made past this method
// could be missing from the saved list.
Preset *Estado::_paraMudar(const std::string &id) {
    const Preset *p = preset(id);
    if (p) programasMudados_.insert(id);
    return const_cast<Preset *>(p);
}

std::size_t Estado::quantosAtivos() const { return indice().quantosAtivos(); }

const Preset &Estado::ativo(std::size_t posicao) const { return presets[indice().ativo(posicao)]; }

std::string Estado::rotuloPreset() const {
    const std::string &id = presetAtual.valor();
    if (const auto lugar = indiceSetup(id)) return "SETUP " + doisDigitos(*lugar + 1);
    const auto posicao = indice().posicaoAtiva(id);
    // Also reached when the current program exists but is not among the active ones.
    if (!posicao) return "PRESET —";
    return presets::rotuloPosicao(!setlist.empty(), *posicao);
}

// ---- Applying ----

Tarefa<void> Estado::aplicarPreset(std::string id, bool midiOut) {
    const Preset *achado = preset(id);
    if (!achado) co_return;
    const Preset p = *achado;  // the list may change while the instruments load
    // midiOut is false when voltarAoSalvo reloads the current program: that is neither counted as
    // a load nor sent to the MIDI output.
    if (midiOut) uso.evento("programa_carregado", {{"tipo", tipoDoId(id)}});
    const bool seamless = cfg.booleano("seamless");
    if (!seamless) silenciar();
    // A load ends any comparison, and the edited sound put aside is dropped with it.
    guardadoAB.reset();
    comparando = false;
    presetAtual = id;
    if (midiOut) _enviarMidiOut(p);
    const auto aplicacao = _aplicarEstado(p.params, p.refs(), seamless);
    co_await aplicacao;
}

Tarefa<void> Estado::voltarAoSalvo() {
    const auto aplicacao = aplicarPreset(presetAtual.valor(), false);
    co_await aplicacao;
}

// Gives the whole sound new values: a parameter missing from valores goes to its default, so
// nothing of the previous sound lingers. Global parameters keep their value, and so does the tempo
// while a MIDI clock is running.
Tarefa<void> Estado::_aplicarEstado(MapaParams valores, RefsDosSlots refs, bool seamless) {
    aplicando = true;
    seamlessAtivo = seamless;
    const bool relogio = midi_.relogioAtivo();
    try {
        for (const Param &p : params()) {
            if (ehGlobal(p.chave) || (relogio && p.chave == "master.tempo")) continue;
            const auto it = valores.find(p.chave);
            set(p.chave, it == valores.end() ? p.padrao : it->second, false);
        }
        sincronizar();
    } catch (...) {
        // Both flags must be cleared on this path too, or later changes would still count as part
        // of a load.
        aplicando = false;
        seamlessAtivo = false;
        throw;
    }
    aplicando = false;
    seamlessAtivo = false;
    _agendarSalvar();
    std::vector<Tarefa<void>> cargas;
    // The calls for all slots are made before the first one is waited for.
    for (int i = 0; i < kSlots; ++i) cargas.push_back(definirInstrumento(i, refs[std::size_t(i)]));
    _conferir();
    for (const auto &c : cargas) co_await c;
}

void Estado::_enviarMidiOut(const Preset &p) {
    if (!cfg.booleano("midiOut") || p.midiOut.empty()) return;
    for (const auto &bytes : p.bytesMidiOut()) enviarMidi(bytes);
    midi_.ultimaSaidaMidi = relogio_.cronometroUs();
    midi_.contadorSaida.incrementar();
}

void Estado::passo(int delta) {
    if (const auto lugar = indiceSetup(presetAtual.valor())) {
        // Empty places are skipped. With a delta of 1 or -1 the ten tries visit each place once
        // and end on the current one, which is loaded again if it is the only one filled.
        for (int i = 1; i <= kSetups; ++i) {
            // The second modulo brings negative results back into range: from place 0 with delta
            // -1, -1 % 10 is -1, plus 10 is 9, the last setup.
            const int alvo = (((*lugar + delta * i) % kSetups) + kSetups) % kSetups;
            if (setups[std::size_t(alvo)]) {
                chamarSetup(alvo);
                return;
            }
        }
        return;
    }
    const long n = long(quantosAtivos());
    // Must come before the modulo by n below.
    if (n == 0) return;
    const auto posicao = indice().posicaoAtiva(presetAtual.valor());
    // A current program outside the active list has no position to step from, so the first active
    // one is loaded.
    const long alvo = posicao ? ((long(*posicao) + delta) % n + n) % n : 0;
    aplicarPreset(ativo(std::size_t(alvo)).id);
}

Tarefa<void> Estado::chamarSetup(int indice) {
    if (!lugarValido(indice) || !setups[std::size_t(indice)]) co_return;
    uso.evento("setup_chamado", {{"setup", std::to_string(indice + 1)}});
    const auto aplicacao = aplicarPreset(idSetup(indice));
    co_await aplicacao;
}

Tarefa<void> Estado::alternarAB() {
    const Preset *atual = preset(presetAtual.valor());
    if (!atual) co_return;
    const bool seamless = cfg.booleano("seamless");
    if (comparando.valor()) {
        std::optional<SomGuardado> guardado = std::move(guardadoAB);
        // Moving from an optional leaves it engaged, so it is emptied explicitly.
        guardadoAB.reset();
        comparando = false;
        if (!guardado) co_return;
        const auto aplicacao = _aplicarEstado(std::move(guardado->params), guardado->refs, seamless);
        co_await aplicacao;
    } else if (editado.valor()) {
        // Captured before _aplicarEstado overwrites the parameters. The stored program is applied
        // without aplicarPreset, because that would clear guardadoAB and end the comparison at
        // once.
        guardadoAB = SomGuardado{capturar(true), refsDosSlots()};
        comparando = true;
        const Preset p = *atual;
        const auto aplicacao = _aplicarEstado(p.params, p.refs(), seamless);
        co_await aplicacao;
    }
}

// The program being compared is gone: the edited sound put aside comes back
// as the current, unsaved one instead of being out of reach.
void Estado::_largarComparacao(const std::string &id) {
    if (!comparando.valor() || presetAtual.valor() != id) return;
    std::optional<SomGuardado> guardado = std::move(guardadoAB);
    guardadoAB.reset();
    comparando = false;
    if (guardado) _aplicarEstado(std::move(guardado->params), guardado->refs, cfg.booleano("seamless"));
}

void Estado::Comandos::carregarProgramaMidi(int numero) {
    // Counts from zero over the active programs; a number beyond them is ignored.
    if (numero >= 0 && std::size_t(numero) < e_.quantosAtivos()) e_.aplicarPreset(e_.ativo(std::size_t(numero)).id);
}

void Estado::Comandos::chamarSetup(int indice) { e_.chamarSetup(indice); }

// ---- Changing programs ----

Preset Estado::salvarComo(const std::string &nome, bool naSetlist) {
    // The place is worked out before presetAtual changes. With setlist A, B, C and B current,
    // depois is 2 and the result is A, B, new, C. If the current program is not in the setlist,
    // the new one goes to the end.
    const auto posicao = posicaoNa(setlist, presetAtual.valor());
    const std::size_t depois = posicao ? *posicao + 1 : setlist.size();
    const Preset *atual = preset(presetAtual.valor());
    Preset novo;
    do {
        novo.id = 'u' + util::novoId();
    } while (preset(novo.id));
    novo.nome = nomeGuardado(nome);
    if (novo.nome.empty()) novo.nome = idioma::t("SEM NOME");
    novo.params = capturar(true);
    definirRefs(novo, refsDosSlots());
    // Read atual before the push_back below, which can move the programs it points into.
    if (atual) {
        novo.notas = atual->notas;
        novo.midiOut = atual->midiOut;
    }
    if (naSetlist) {
        std::vector<std::string> &lista = mudarSetlist();
        lista.insert(lista.begin() + std::ptrdiff_t(depois), novo.id);
    }
    presets.push_back(novo);
    presetAtual = novo.id;
    _salvarPresets();
    _conferir();
    return novo;
}

// Takes setups as well as user programs. Notes and MIDI messages stay as they were, and a blank
// name keeps the old one.
void Estado::sobrescrever(const std::string &id, const std::optional<std::string> &nome) {
    Preset *p = editavel(*this, id);
    if (!p) return;
    p->params = capturar(true);
    definirRefs(*p, refsDosSlots());
    if (nome && !nomeGuardado(*nome).empty()) p->nome = nomeGuardado(*nome);
    presetAtual = id;
    _salvarPresets();
    _conferir();
}

void Estado::apagarPreset(const std::string &id) {
    if (!doUsuario(*this, id)) return;
    std::erase_if(presets.mudar(), [&](const Preset &p) { return p.id == id; });
    // Checked first because mudarSetlist drops setlistGuardada_ even if nothing is then removed.
    if (posicaoNa(setlist, id)) std::erase(mudarSetlist(), id);
    _salvarPresets();
    _conferir();
    _largarComparacao(id);
}

void Estado::renomear(const std::string &id, const std::string &nome) {
    Preset *p = doUsuario(*this, id);
    if (!p || nomeGuardado(nome).empty()) return;
    p->nome = nomeGuardado(nome);
    _salvarPresets();
}

// Factory programs are accepted here and in definirMidiOut: their notes and messages are saved
// apart, under "extrasFabrica".
void Estado::definirNotas(const std::string &id, const std::string &texto) {
    Preset *p = achar(*this, id);
    if (!p) return;
    p->notas = semBrancos(texto);
    _salvarPresets();
}

void Estado::definirMidiOut(const std::string &id, const std::vector<MensagemMidi> &mensagens) {
    Preset *p = achar(*this, id);
    if (!p) return;
    p->midiOut = mensagens;
    _salvarPresets();
}

void Estado::naSetlist(const std::string &id, bool sim) {
    const auto i = posicaoNa(setlist, id);
    if (sim && !i) mudarSetlist().push_back(id);
    if (!sim && i) {
        std::vector<std::string> &lista = mudarSetlist();
        lista.erase(lista.begin() + std::ptrdiff_t(*i));
    }
    _salvarPresets();
}

void Estado::moverNaSetlist(int de, int para) {
    const int n = int(setlist.size());
    if (de < 0 || de >= n || para < 0 || para >= n) return;
    std::vector<std::string> &lista = mudarSetlist();
    std::string id = lista[std::size_t(de)];
    lista.erase(lista.begin() + de);
    // para is the final position, counted after the removal: moving 0 to 2 in A, B, C, D gives B,
    // C, A, D.
    lista.insert(lista.begin() + para, std::move(id));
    _salvarPresets();
}

void Estado::limparSetlist() {
    if (setlist.empty()) return;
    mudarSetlist().clear();
    _salvarPresets();
}

std::vector<std::string> &Estado::mudarSetlist() {
    // While setlistGuardada_ holds a list, _salvarPresets stores that one instead of setlist. Each
    // change must therefore drop it, or the change would not be saved.
    setlistGuardada_.reset();
    return setlist.mudar();
}

// ---- Setups ----

std::optional<Preset> Estado::salvarSetup(int indice, const std::string &nome) {
    if (!lugarValido(indice)) return std::nullopt;
    Preset novo;
    novo.id = idSetup(indice);
    novo.nome = nomeGuardado(nome);
    if (novo.nome.empty()) novo.nome = "SETUP " + doisDigitos(indice + 1);
    novo.params = capturar(true);
    definirRefs(novo, refsDosSlots());
    // Saving over a filled place replaces its sound and name but keeps its notes and MIDI
    // messages.
    if (const auto &anterior = setups[std::size_t(indice)]) {
        novo.notas = anterior->notas;
        novo.midiOut = anterior->midiOut;
    }
    setups[std::size_t(indice)] = novo;
    presetAtual = novo.id;
    _salvarPresets();
    uso.evento("setup_salvo", {{"setup", std::to_string(indice + 1)}});
    _conferir();
    preCarregar();
    return novo;
}

void Estado::limparSetup(int indice) {
    if (!lugarValido(indice)) return;
    // The place becomes empty and the other setups keep their numbers.
    setups[std::size_t(indice)].reset();
    _salvarPresets();
    _conferir();
    _largarComparacao(idSetup(indice));
}

void Estado::renomearSetup(int indice, const std::string &nome) {
    if (!lugarValido(indice) || !setups[std::size_t(indice)] || nomeGuardado(nome).empty()) return;
    // No id needs noting here, unlike in renomear: the setups are turned into text anew at each
    // save.
    setups[std::size_t(indice)]->nome = nomeGuardado(nome);
    _salvarPresets();
}

// ---- Favourite instruments ----

std::vector<std::string> Estado::favoritos() const {
    std::vector<std::string> r;
    const Json &lista = cfg.valor("favoritos");
    // A setting that is not a list reads as no favourites, and entries that are not text are
    // skipped.
    if (!lista.is_array()) return r;
    for (const auto &e : lista)
        if (e.is_string()) r.push_back(e.get<std::string>());
    return r;
}

bool Estado::favorito(const std::string &ref) const {
    const auto lista = favoritos();
    return std::find(lista.begin(), lista.end(), ref) != lista.end();
}

void Estado::alternarFavorito(const std::string &ref) {
    if (ref.empty()) return;
    std::vector<std::string> lista = favoritos();
    if (const auto it = std::find(lista.begin(), lista.end(), ref); it != lista.end())
        lista.erase(it);
    else
        lista.push_back(ref);
    // The list is written back whole, so entries that favoritos skipped disappear from the setting
    // here.
    cfg.definirLista("favoritos", lista);
}

}  // namespace nucleo

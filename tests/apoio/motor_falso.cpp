/*
 * Stands in for the engine with plain functions that keep no sound: playing, slot and instrument
 * calls are written to the living MotorFalso's chamadas, while sample calls mostly just hand out
 * the next number. The functions reach the object through one file-level pointer, set by the
 * constructor and cleared by the destructor, so only one MotorFalso may live at a time. Tests then
 * read chamadas, or pick out one function's calls with de.
 */
#include "motor_falso.h"

#include "formatos/audio_info.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ostream>
#include <vector>

namespace apoio {

namespace {

// The table holds plain function pointers with no object argument, so they find the recorder here;
// null while none is installed.
MotorFalso *ativo = nullptr;

// Takes no lock, so recorded calls must come from one thread at a time. Floats are widened to
// double exactly: 0.1f is recorded as about 0.1000000015, not as 0.1.
void registrar(const char *nome, std::vector<double> args) { ativo->chamadas.push_back({nome, std::move(args)}); }

void param(int32_t id, float v) { registrar("se_param", {double(id), double(v)}); }
void afinacao(int32_t camada, float cents) { registrar("se_afinacao", {double(camada), double(cents)}); }
void roda(int32_t mascara, float posicao) { registrar("se_roda", {double(mascara), double(posicao)}); }
void noteOn(int32_t camada, int32_t nota, int32_t vel) {
    registrar("se_note_on", {double(camada), double(nota), double(vel)});
}
void noteOff(int32_t camada, int32_t nota) { registrar("se_note_off", {double(camada), double(nota)}); }
void cc(int32_t camada, int32_t controle, int32_t valor, int32_t anterior) {
    registrar("se_cc", {double(camada), double(controle), double(valor), double(anterior)});
}
void pedal(int32_t camada, int32_t baixo) { registrar("se_pedal", {double(camada), double(baixo)}); }
void pedalNivel(int32_t camada, float nivel) { registrar("se_pedal_nivel", {double(camada), double(nivel)}); }
void panico(int32_t modo) { registrar("se_panic", {double(modo)}); }
int32_t slot(int32_t parte, int32_t inst) {
    registrar("se_slot", {double(parte), double(inst)});
    return 1;
}

// Samples are made on decoding workers too: only counted, never recorded.
std::atomic<int32_t> amostras{0};
// Counted apart from the samples, so handle 1 can be both a sample and an instrument.
int32_t instrumentos = 0;

// The frames a file's header declares, else the number its text is, else 1000.
int32_t decodificar(const void *dados, int32_t n, SeSampleInfo *info) {
    const char *c = static_cast<const char *>(dados);
    const auto declarados = formatos::infoAudio({static_cast<const std::uint8_t *>(dados), std::size_t(n)}).quadros;
    int32_t quadros = 0;
    // The whole text must be a positive number that fits: "2400" gives 2400 frames, while "2400x",
    // "0", "-5" and an empty file give 1000.
    const auto r = std::from_chars(c, c + n, quadros);
    if (declarados)
        quadros = int32_t(*declarados);
    else if (r.ec != std::errc() || r.ptr != c + n || quadros <= 0)
        quadros = 1000;
    // Mono at 48000 whatever the file declares; info may be null.
    if (info) *info = SeSampleInfo{quadros, 1, 48000};
    return ++amostras;
}
int32_t pcm16(const int16_t *, int32_t, int32_t, int32_t) { return ++amostras; }
// Reads what it is handed, as the engine does, so a failing read fails here too.
int32_t preencher(int32_t quadros, int32_t canais, int32_t, SeSampleFill ler, void *contexto) {
    // Negative counts become 0 before the cast, which would otherwise turn them into huge sizes.
    std::vector<int16_t> pcm(std::size_t(std::max(quadros, 0)) * std::size_t(std::max(canais, 0)));
    // Fewer than 2 from the reader gives -1, and no handle is used up.
    return ler(contexto, pcm.data(), quadros) >= 2 ? ++amostras : -1;
}
int32_t pcmFloat(const float *, int32_t, int32_t, int32_t) { return ++amostras; }
int32_t reverso(int32_t) { return ++amostras; }
// Gives back the same id, so a crossfaded loop makes no new handle here.
int32_t cruzar(int32_t id, int32_t, int32_t, int32_t, int32_t) { return id; }
int32_t liberarAmostra(int32_t) { return 1; }
float altura(int32_t) { return 0; }
// Finds the same loop, 10 to 900, in any sample, even one shorter than that; lp must have room for
// two values.
int32_t laco(int32_t, int32_t *lp) {
    lp[0] = 10;
    lp[1] = 900;
    return 1;
}
int32_t criar(const SeRegion *, int32_t n, const float *, int32_t) {
    registrar("se_inst_create", {double(n)});
    return ++instrumentos;
}
int32_t regiao(int32_t inst, int32_t indice, const SeRegion *r) {
    // Of the region's fields only volume, tune and pan are recorded, after the instrument and the
    // index.
    registrar("se_inst_regiao", {double(inst), double(indice), double(r->volume), double(r->tune), double(r->pan)});
    return 1;
}
void global(int32_t inst, int32_t transposicao, float volume, float afinacao, float pan) {
    registrar("se_inst_global", {double(inst), double(transposicao), double(volume), double(afinacao), double(pan)});
}
int32_t liberarInstrumento(int32_t id) {
    registrar("se_inst_free", {double(id)});
    return 1;
}

}  // namespace

MotorFalso::MotorFalso() {
    tabela_.se_param = &param;
    tabela_.se_afinacao = &afinacao;
    tabela_.se_roda = &roda;
    tabela_.se_note_on = &noteOn;
    tabela_.se_note_off = &noteOff;
    tabela_.se_cc = &cc;
    tabela_.se_pedal = &pedal;
    tabela_.se_pedal_nivel = &pedalNivel;
    tabela_.se_panic = &panico;
    tabela_.se_slot = &slot;
    tabela_.se_sample_decode = &decodificar;
    tabela_.se_sample_pcm16 = &pcm16;
    tabela_.se_sample_fill = &preencher;
    tabela_.se_sample_float = &pcmFloat;
    tabela_.se_sample_reverso = &reverso;
    tabela_.se_sample_loopxf = &cruzar;
    tabela_.se_sample_free = &liberarAmostra;
    tabela_.se_sample_pitch = &altura;
    tabela_.se_sample_autoloop = &laco;
    tabela_.se_inst_create = &criar;
    tabela_.se_inst_regiao = &regiao;
    tabela_.se_inst_global = &global;
    tabela_.se_inst_free = &liberarInstrumento;
    // Handles restart with each object, so the first sample and the first instrument are 1 in
    // every test.
    amostras = 0;
    instrumentos = 0;
    // Set before the table is installed, so no call can arrive without a recorder; the destructor
    // undoes the two in reverse.
    ativo = this;
    nativo::usarTabela(&tabela_);
}

MotorFalso::~MotorFalso() {
    nativo::usarTabela(nullptr);
    ativo = nullptr;
}

// Returns copies, which stay as they are when later calls are recorded.
std::vector<Chamada> MotorFalso::de(const std::string &nome) const {
    std::vector<Chamada> r;
    for (const auto &c : chamadas) {
        if (c.nome == nome) r.push_back(c);
    }
    return r;
}

// Lets a failed expectation print a call readably, as in se_note_on(0, 60, 100).
std::ostream &operator<<(std::ostream &os, const Chamada &c) {
    os << c.nome << "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) os << (i ? ", " : "") << c.args[i];
    return os << ")";
}

}  // namespace apoio

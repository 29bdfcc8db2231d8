/*
 * Puts counting wrappers between the binding's function table and the real engine. The wrappers
 * pass calls on and keep the live handles in sets shared by the whole program, which the static
 * queries read, so one MotorContado should live at a time. The constructor restarts the engine,
 * empties the sets and installs the table; the destructor frees what is still counted before
 * taking the table away.
 */
#include "motor_contado.h"

#include "render_harness.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace apoio {

namespace {

// Guards samples, since decodes may come from any thread. It is not recursive, so no wrapper that
// locks it may be called with it held.
std::mutex trava;
std::set<int> samples, instrumentos;
std::atomic<int> nDecodificacoes{0};
std::vector<SeRegion> ultimasRegioes;
int ultimasCurvas = 0;

// Counts h only above 0, so a failed load adds nothing, and hands it back unchanged.
int32_t novaAmostra(int32_t h) {
    if (h > 0) {
        std::lock_guard g(trava);
        samples.insert(h);
    }
    return h;
}

int32_t decode(const void *d, int32_t n, SeSampleInfo *i) {
    // Counted before the call, so failed decodes count too.
    ++nDecodificacoes;
    return novaAmostra(se_sample_decode(d, n, i));
}
int32_t pcm16(const int16_t *p, int32_t f, int32_t c, int32_t r) { return novaAmostra(se_sample_pcm16(p, f, c, r)); }
int32_t preencher(int32_t f, int32_t c, int32_t r, SeSampleFill ler, void *contexto) {
    return novaAmostra(se_sample_fill(f, c, r, ler, contexto));
}
int32_t pcmFloat(const float *p, int32_t f, int32_t c, int32_t r) { return novaAmostra(se_sample_float(p, f, c, r)); }
int32_t reverso(int32_t id) { return novaAmostra(se_sample_reverso(id)); }
int32_t loopxf(int32_t id, int32_t a, int32_t b, int32_t x, int32_t copia) {
    const int32_t r = se_sample_loopxf(id, a, b, x, copia);
    // A result equal to id is the same sample, not a new one to count.
    return r != id ? novaAmostra(r) : r;
}
int32_t liberarAmostra(int32_t id) {
    const int32_t r = se_sample_free(id);
    // Only a free the engine confirms with 1 leaves the count.
    if (r == 1) {
        std::lock_guard g(trava);
        samples.erase(id);
    }
    return r;
}
int32_t criar(const SeRegion *r, int32_t n, const float *c, int32_t nc) {
    // Kept before the engine is asked, so a refused creation replaces them too; a negative n gives
    // an empty list.
    ultimasRegioes.assign(r, r + std::max(n, 0));
    ultimasCurvas = nc;
    const int32_t h = se_inst_create(r, n, c, nc);
    if (h > 0) instrumentos.insert(h);
    return h;
}
int32_t liberarInstrumento(int32_t id) {
    const int32_t r = se_inst_free(id);
    if (r == 1) instrumentos.erase(id);
    return r;
}

}  // namespace

MotorContado::MotorContado(int taxa) {
    se_test::freshEngine(taxa);
    {
        // A fresh engine starts its handles again.
        std::lock_guard g(trava);
        samples.clear();
    }
    instrumentos.clear();
    nDecodificacoes = 0;
    // Every call goes to the engine linked in; the counted ones through their counters.
#define APOIO_DO_MOTOR(nome) tabela_.nome = &::nome;
    // Fills the table first, because the assignments below must replace some of these entries.
    NATIVO_FUNCOES(APOIO_DO_MOTOR)
#undef APOIO_DO_MOTOR
    tabela_.se_sample_decode = &decode;
    tabela_.se_sample_pcm16 = &pcm16;
    tabela_.se_sample_fill = &preencher;
    tabela_.se_sample_float = &pcmFloat;
    tabela_.se_sample_reverso = &reverso;
    tabela_.se_sample_loopxf = &loopxf;
    tabela_.se_sample_free = &liberarAmostra;
    tabela_.se_sample_pitch = &se_sample_pitch;
    tabela_.se_sample_autoloop = &se_sample_autoloop;
    tabela_.se_inst_create = &criar;
    tabela_.se_inst_free = &liberarInstrumento;
    tabela_.se_inst_global = &se_inst_global;
    tabela_.se_inst_regiao = &se_inst_regiao;
    tabela_.se_slot = &se_slot;
    nativo::usarTabela(&tabela_);
}

MotorContado::~MotorContado() {
    liberarTudo();
    nativo::usarTabela(nullptr);
}

int MotorContado::samplesVivos() {
    std::lock_guard g(trava);
    return int(samples.size());
}
int MotorContado::instrumentosVivos() { return int(instrumentos.size()); }
int MotorContado::decodificacoes() { return nDecodificacoes; }
const std::vector<SeRegion> &MotorContado::regioesCriadas() { return ultimasRegioes; }
int MotorContado::curvasCriadas() { return ultimasCurvas; }

void MotorContado::liberarTudo() {
    // Slots are emptied and a block rendered before the instruments go, and the samples go last.
    for (int p = 0; p < 6; ++p) se_slot(p, 0);
    se_test::render(512);
    for (int h : std::set<int>(instrumentos)) liberarInstrumento(h);
    // The frees erase from the sets, so both loops walk copies; this one is taken under the lock
    // and used after it, since liberarAmostra locks again.
    std::set<int> copia;
    {
        std::lock_guard g(trava);
        copia = samples;
    }
    for (int h : copia) liberarAmostra(h);
}

}  // namespace apoio

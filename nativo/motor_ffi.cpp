/*
 * Turns a Funcao into an address the wrappers can call. detalhe::endereco asks the active table
 * first, and without one the process-wide BibliotecaNativa, which looks in its cache before it
 * opens the library and calls dlsym. Release stores paired with acquire loads let a cached lookup
 * run without the mutex.
 */
#include "nativo/motor_ffi.h"

#include <dlfcn.h>

namespace nativo {
namespace {

std::atomic<const Funcoes *> tabelaAtiva{nullptr};

ErroMotor simboloAusente(Funcao f) { return ErroMotor(std::string("símbolo ausente no motor: ") + nomeDe(f)); }

// Built at the first lookup that no table answers; the language makes that initialisation
// thread-safe.
BibliotecaNativa &motorReal() {
    static BibliotecaNativa motor(caminhoDoMotor());
    return motor;
}

void *daTabela(const Funcoes &t, Funcao f) {
    switch (f) {
#define NATIVO_CASO(nome) \
    case Funcao::nome: return reinterpret_cast<void *>(t.nome);
        NATIVO_FUNCOES(NATIVO_CASO)
#undef NATIVO_CASO
    case Funcao::total: break;
    }
    return nullptr;
}

}  // namespace

const char *nomeDe(Funcao f) {
    static constexpr const char *nomes[] = {
#define NATIVO_NOME(nome) #nome,
        NATIVO_FUNCOES(NATIVO_NOME)
#undef NATIVO_NOME
    };
    // Names and enum values expand from the same list, so their indexes agree; total has no name
    // and must not be passed.
    return nomes[static_cast<int>(f)];
}

std::string caminhoDoMotor() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&caminhoDoMotor), &info) == 0 || !info.dli_fname)
        return "liborvalis_engine.so";
    std::string proprio = info.dli_fname;
    const auto barra = proprio.rfind('/');
    // "/opt/x/libapp.so" gives "/opt/x/liborvalis_engine.so"; a path without a slash gives the
    // bare file name, which dlopen seeks on its search path.
    return (barra == std::string::npos ? std::string() : proprio.substr(0, barra + 1)) + "liborvalis_engine.so";
}

void *BibliotecaNativa::abrir() {
    if (void *h = handle_.load(std::memory_order_acquire)) return h;
    std::lock_guard lock(trava_);
    // Another thread may have opened the library while this one waited; the mutex already orders
    // this load.
    if (void *h = handle_.load(std::memory_order_relaxed)) return h;
    void *h = dlopen(caminho_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *erro = dlerror();
        throw ErroMotor("motor não encontrado: " + (erro ? std::string(erro) : caminho_));
    }
    handle_.store(h, std::memory_order_release);
    return h;
}

void *BibliotecaNativa::simbolo(Funcao f) {
    auto &endereco = enderecos_[static_cast<int>(f)];
    if (void *p = endereco.load(std::memory_order_acquire)) return p;
    void *h = abrir();
    void *p = dlsym(h, nomeDe(f));
    if (!p) throw simboloAusente(f);
    // Threads racing here store the same address. A failed lookup stores nothing, which is why the
    // next call tries again.
    endereco.store(p, std::memory_order_release);
    return p;
}

void usarTabela(const Funcoes *tabela) { tabelaAtiva.store(tabela, std::memory_order_release); }

namespace detalhe {

void *endereco(Funcao f) {
    if (const Funcoes *t = tabelaAtiva.load(std::memory_order_acquire)) {
        // A gap in the table throws instead of falling through to the real engine, so a test never
        // mixes the two.
        if (void *fn = daTabela(*t, f)) return fn;
        throw simboloAusente(f);
    }
    return motorReal().simbolo(f);
}

}  // namespace detalhe
}  // namespace nativo

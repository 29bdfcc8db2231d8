#pragma once

// The app's binding of the engine library orvalis_engine.
//
// Each wrapper nativo::se_xxx looks its function up by name the first time it
// is called, keeps the address and then calls it directly. The library is
// opened from the folder that holds the App library itself. A missing library
// or symbol throws ErroMotor at that call (the call does not happen); the
// next call of that function tries again. Lookups are thread-safe: decoding
// workers call the sample functions while the UI thread plays.
//
// Tests replace the engine with a table of their own functions (usarTabela).
// Arguments and results follow the engine header orvalis_engine.h.

#include <orvalis_engine.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace nativo {

// Every engine function the app uses, in one list.
// clang-format off
#define NATIVO_FUNCOES(X)                                                                        \
    X(se_init) X(se_tamanho_regiao) X(se_info) X(se_shutdown) X(se_estado) X(se_retomar)         \
    X(se_android_modo) X(se_rota) X(se_param) X(se_note_on) X(se_note_off) X(se_cc) X(se_pedal)  \
    X(se_pedal_nivel) X(se_panic) X(se_roda) X(se_afinacao) X(se_slot) X(se_inst_create)         \
    X(se_inst_global) X(se_inst_regiao) X(se_inst_free) X(se_sample_decode) X(se_sample_pcm16)   \
    X(se_sample_fill) X(se_sample_float) X(se_sample_free) X(se_sample_pitch)                    \
    X(se_sample_autoloop) X(se_sample_loopxf) X(se_sample_reverso) X(se_meters) X(se_scope)      \
    X(se_rec_start) X(se_rec_read) X(se_rec_stop)
// clang-format on

enum class Funcao {
#define NATIVO_ENUM(nome) nome,
    NATIVO_FUNCOES(NATIVO_ENUM)
#undef NATIVO_ENUM
        total
};

const char *nomeDe(Funcao f);

// A table of engine functions; a null entry counts as a missing symbol.
struct Funcoes {
#define NATIVO_CAMPO(nome) decltype(&::nome) nome = nullptr;
    NATIVO_FUNCOES(NATIVO_CAMPO)
#undef NATIVO_CAMPO
};

class ErroMotor : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One engine library file, opened at the first lookup.
class BibliotecaNativa {
public:
    explicit BibliotecaNativa(std::string caminho) : caminho_(std::move(caminho)) {}
    BibliotecaNativa(const BibliotecaNativa &) = delete;
    BibliotecaNativa &operator=(const BibliotecaNativa &) = delete;

    // The address of f; throws ErroMotor naming the library or the symbol.
    void *simbolo(Funcao f);

private:
    void *abrir();

    std::string caminho_;
    std::mutex trava_;
    std::atomic<void *> handle_{nullptr};
    std::atomic<void *> enderecos_[static_cast<int>(Funcao::total)] = {};
};

// liborvalis_engine.so in the folder of the App library.
std::string caminhoDoMotor();

// Routes every wrapper to tabela (a test's fake engine) until called again
// with nullptr, which goes back to the real library. The table must outlive its use.
void usarTabela(const Funcoes *tabela);

namespace detalhe {
void *endereco(Funcao f);
}

#define NATIVO_WRAPPER(nome)                                                \
    template <class... A>                                                   \
    inline auto nome(A... a) {                                              \
        using Fn = decltype(&::nome);                                       \
        return reinterpret_cast<Fn>(detalhe::endereco(Funcao::nome))(a...); \
    }
NATIVO_FUNCOES(NATIVO_WRAPPER)
#undef NATIVO_WRAPPER

}  // namespace nativo

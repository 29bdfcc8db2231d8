/*
 * Gathers errors from Qt messages, unhandled asynchronous failures and direct calls into one log
 * file with a running count. The hooks set by ligar take a stack with pilhaAtual and hand it to
 * registrar, which updates the count and the last error under trava_ and then, if a folder is set,
 * formats an entry for escrever. An error raised on a thread that is already recording is dropped,
 * and failures to write are swallowed.
 */
#include "nucleo/base/erros.h"

#include "nucleo/base/tarefa.h"
#include "nucleo/base/util.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace nucleo {

namespace fs = std::filesystem;

namespace {

// Where the hooks send what they catch.
Erros *alvo = nullptr;
QtMessageHandler anterior = nullptr;
// A report raised while an entry is being written (Qt complaining about the
// write, say) would wait for its own lock.
thread_local bool registrando = false;

std::string_view aparado(std::string_view s) {
    const auto inicio = s.find_first_not_of(" \t\r");
    if (inicio == std::string_view::npos) return {};
    return s.substr(inicio, s.find_last_not_of(" \t\r") - inicio + 1);
}

// The views point into pilha, so they live no longer than its buffer. Blank lines are dropped
// before they count toward the limit.
std::vector<std::string_view> linhasDePilha(std::string_view pilha) {
    std::vector<std::string_view> linhas;
    while (!pilha.empty() && static_cast<int>(linhas.size()) < Erros::kLinhasDePilha) {
        const auto fim = pilha.find('\n');
        const std::string_view linha = aparado(pilha.substr(0, fim));
        if (!linha.empty()) linhas.push_back(linha);
        pilha = fim == std::string_view::npos ? std::string_view() : pilha.substr(fim + 1);
    }
    return linhas;
}

std::string comTag(std::string_view tag) { return tag.empty() ? std::string() : '[' + std::string(tag) + "] "; }

// Recording comes before the previous handler because Qt ends the process after a fatal message,
// and the entry must be on its way to the file by then.
void aoMensagem(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto) {
    if (alvo && (tipo == QtCriticalMsg || tipo == QtFatalMsg)) {
        const char *categoria = contexto.category;
        const bool semCategoria = !categoria || !*categoria || std::strcmp(categoria, "default") == 0;
        try {
            alvo->registrar(texto.toStdString(), pilhaAtual(), semCategoria ? "qt" : categoria);
        } catch (...) {  // out of memory for the text: the previous handler still speaks
        }
    }
    if (anterior) anterior(tipo, contexto, texto);
}

// "lib.so(_ZN5Erros...+0x1c) [0x7f...]" with the name demangled.
std::string quadroLegivel(const char *quadro) {
    std::string linha(quadro);
    // For "app(_Z1fv+0x5)" abre is 3 and mais is 9, so nome is "_Z1fv" and the result
    // "app(f()+0x5)". A frame without a name, as in "app(+0x5)", or with one that does not
    // demangle is returned unchanged.
    const auto abre = linha.find('(');
    const auto mais = linha.find('+', abre);
    if (abre == std::string::npos || mais == std::string::npos || mais == abre + 1) return linha;
    const std::string nome = linha.substr(abre + 1, mais - abre - 1);
    int estado = 0;
    std::unique_ptr<char, decltype(&std::free)> legivel(abi::__cxa_demangle(nome.c_str(), nullptr, nullptr, &estado),
                                                        &std::free);
    if (estado != 0 || !legivel) return linha;
    return linha.replace(abre + 1, nome.size(), legivel.get());
}

}  // namespace

std::string pilhaAtual() {
    void *quadros[24];
    const int n = backtrace(quadros, 24);
    // backtrace_symbols returns one malloc block holding the pointers and their texts, so a single
    // free releases it all.
    std::unique_ptr<char *, decltype(&std::free)> nomes(backtrace_symbols(quadros, n), &std::free);
    if (!nomes) return {};
    // From the caller on: this function (and a sanitizer's frame above it) say nothing.
    int primeiro = 0;
    for (int k = 0; k < n; ++k)
        if (std::strstr(nomes.get()[k], "pilhaAtual")) primeiro = k + 1;
    std::string pilha;
    for (int k = primeiro; k < n; ++k) pilha += quadroLegivel(nomes.get()[k]) + '\n';
    return pilha;
}

Erros &Erros::i() {
    static Erros *const unico = new Erros;  // hooks may fire during exit
    return *unico;
}

void Erros::ligar() {
    {
        // trava_ is released before the hooks go in: they end in registrar, which locks the same
        // non-recursive mutex.
        std::lock_guard lock(trava_);
        if (ligado_) return;
        ligado_ = true;
    }
    // The hooks hold a bare pointer to this instance, which therefore has to outlive them.
    alvo = this;
    anterior = qInstallMessageHandler(aoMensagem);
    definirErroSemEspera([this](std::exception_ptr erro) { registrar(erro, pilhaAtual(), "assincrono"); });
}

void Erros::registrar(std::exception_ptr erro, std::string_view pilha, std::string_view tag) noexcept {
    try {
        registrar(util::textoDoErro(erro), pilha, tag);
    } catch (...) {
    }
}

void Erros::registrar(std::string_view erro, std::string_view pilha, std::string_view tag) noexcept {
    if (registrando) return;
    registrando = true;
    try {
        std::lock_guard lock(trava_);
        // Counted before the file is touched, so an error whose entry can't be written still shows
        // in contagem and ultimoErro.
        ++contagem_;
        ultimoErro_ = comTag(tag) + std::string(erro.substr(0, erro.find('\n')));
        if (pastaLog_) {
            std::string entrada = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() + " " +
                                  comTag(tag) + std::string(erro) + "\n    ";
            const auto linhas = linhasDePilha(pilha);
            for (std::size_t k = 0; k < linhas.size(); ++k) entrada += (k ? "\n    " : "") + std::string(linhas[k]);
            escrever(entrada + "\n");
        }
    } catch (...) {  // recording never raises
    }
    registrando = false;
}

// Called with trava_ held and pastaLog_ set; what it throws is caught in registrar.
void Erros::escrever(const std::string &entrada) {
    const fs::path log = *pastaLog_ / "erros.log";
    fs::create_directories(*pastaLog_);
    std::error_code ec;
    const auto tamanho = fs::file_size(log, ec);
    // The size is checked before the append, so the log can pass the limit by its last entry: at
    // 204800 bytes it is still extended, at 204801 it is moved aside first. A log that doesn't
    // exist yet sets ec and skips the rotation.
    if (!ec && tamanho > kTamanhoMaximo) {
        const fs::path antigo = *pastaLog_ / "erros.antigo.log";
        fs::remove(antigo);
        fs::rename(log, antigo);
    }
    std::ofstream arquivo(log, std::ios::app | std::ios::binary);
    // Throws at once if the opening failed, since the stream is already in a failed state.
    arquivo.exceptions(std::ios::failbit | std::ios::badbit);
    arquivo << entrada;
    arquivo.flush();
}

void Erros::definirPastaLog(std::optional<fs::path> pasta) {
    std::lock_guard lock(trava_);
    pastaLog_ = std::move(pasta);
}

std::optional<fs::path> Erros::arquivo() const {
    std::lock_guard lock(trava_);
    if (!pastaLog_) return std::nullopt;
    // Built from the folder alone, so the file may not exist yet.
    return *pastaLog_ / "erros.log";
}

int Erros::contagem() const {
    std::lock_guard lock(trava_);
    return contagem_;
}

std::optional<std::string> Erros::ultimoErro() const {
    std::lock_guard lock(trava_);
    return ultimoErro_;
}

}  // namespace nucleo

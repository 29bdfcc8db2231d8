#include "sfz.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "caminho.h"
#include "erro.h"
#include "nota.h"
#include "numero.h"
#include "sfz_interno.h"
#include "texto.h"

namespace formatos::sfz {
namespace {

bool ehPalavra(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool ehInicioDeNome(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

[[noreturn]] void grandeDemais() { throw ErroFormato("SFZ grande demais"); }

void conferirTamanho(std::size_t n) {
    if (n > kMaxTexto) grandeDemais();
}

// "//" to the end of the line.
std::string semComentarios(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t c = texto.find("//", i);
        if (c == std::string_view::npos) {
            saida.append(texto.substr(i));
            break;
        }
        saida.append(texto.substr(i, c - i));
        i = texto.find_first_of("\n\r", c);
        if (i == std::string_view::npos) break;
    }
    return saida;
}

std::size_t pularBrancos(std::string_view s, std::size_t i) {
    while (i < s.size() && ehBranco(s[i])) ++i;
    return i;
}

struct Diretiva {
    std::size_t inicio = 0, fim = 0;
    std::string_view nome;   // #define only
    std::string_view valor;  // include path, define value
};

// #include, blanks, then a double-quoted non-empty path.
std::optional<Diretiva> proximoInclude(std::string_view s, std::size_t de) {
    for (std::size_t i = s.find("#include", de); i != std::string_view::npos; i = s.find("#include", i + 1)) {
        std::size_t j = i + 8;
        const std::size_t aspas = pularBrancos(s, j);
        if (aspas == j || aspas >= s.size() || s[aspas] != '"') continue;
        const std::size_t fecha = s.find('"', aspas + 1);
        if (fecha == std::string_view::npos || fecha == aspas + 1) continue;
        return Diretiva{i, fecha + 1, {}, s.substr(aspas, fecha + 1 - aspas)};
    }
    return std::nullopt;
}

// #define, blanks, $name, blanks, then a double-quoted run or a run of
// non-blanks.
std::optional<Diretiva> proximoDefine(std::string_view s, std::size_t de) {
    for (std::size_t i = s.find("#define", de); i != std::string_view::npos; i = s.find("#define", i + 1)) {
        std::size_t j = pularBrancos(s, i + 7);
        if (j == i + 7 || j >= s.size() || s[j] != '$') continue;
        const std::size_t nomeIni = j;
        ++j;
        while (j < s.size() && ehPalavra(s[j])) ++j;
        if (j == nomeIni + 1) continue;
        const std::string_view nome = s.substr(nomeIni, j - nomeIni);
        const std::size_t v = pularBrancos(s, j);
        if (v == j || v >= s.size()) continue;
        std::size_t fim = std::string_view::npos;
        if (s[v] == '"') {
            const std::size_t fecha = s.find('"', v + 1);
            if (fecha != std::string_view::npos) fim = fecha + 1;
        }
        if (fim == std::string_view::npos) {
            fim = v;
            while (fim < s.size() && !ehBranco(s[fim])) ++fim;
        }
        return Diretiva{i, fim, nome, s.substr(v, fim - v)};
    }
    return std::nullopt;
}

// folder + "/" + name inside the store: absolute names and names that climb
// above the store's root are refused.
std::optional<std::string> dentroDaLoja(std::string_view pasta, std::string_view nome) {
    if (nome.empty() || nome[0] == '/' || nome[0] == '\\' || (nome.size() > 1 && nome[1] == ':')) return std::nullopt;
    std::string junto(pasta);
    if (!junto.empty()) junto += '/';
    junto += nome;
    for (char &c : junto) {
        if (c == '\\') c = '/';
    }
    int profundidade = 0;
    std::size_t i = 0;
    while (i <= junto.size()) {
        const std::size_t fim = std::min(junto.find('/', i), junto.size());
        const std::string_view parte = std::string_view(junto).substr(i, fim - i);
        if (parte == "..") {
            if (--profundidade < 0) return std::nullopt;
        } else if (!parte.empty() && parte != ".") {
            ++profundidade;
        }
        i = fim + 1;
    }
    return normCaminho(junto);
}

// The definitions in force, in a trie over the characters that follow "$":
// the longest name defined at a "$" is found in one walk along the text,
// whatever the number of names, so a name never clobbers a longer one that
// begins with it and the text is substituted in one pass.
class Definicoes {
public:
    void definir(std::string_view nome, std::string valor) {
        std::uint32_t no = 0;
        for (const char c : nome.substr(1)) {
            const auto [it, novo] = filhos_.try_emplace(chave(no, c), static_cast<std::uint32_t>(valorDe_.size()));
            if (novo) {
                if (valorDe_.size() > kMaxNomesDefine) grandeDemais();
                valorDe_.push_back(kSemValor);
            }
            no = it->second;
        }
        if (valorDe_[no] == kSemValor) {
            valorDe_[no] = static_cast<std::uint32_t>(valores_.size());
            valores_.emplace_back();
        }
        std::string &atual = valores_[valorDe_[no]];
        bytesValores_ += valor.size() - atual.size();
        conferirTamanho(bytesValores_);
        atual = std::move(valor);
    }

    // Appends texto to saida with each "$" that begins a defined name, and the
    // longest such name, replaced by its value.
    void trocar(std::string_view texto, std::string &saida) const {
        std::size_t i = 0;
        for (std::size_t d = texto.find('$'); d != std::string_view::npos; d = texto.find('$', i)) {
            saida.append(texto.substr(i, d - i));
            const auto [tamanho, valor] = maisLongo(texto, d);
            if (valor) {
                conferirTamanho(saida.size() + valor->size());
                saida += *valor;
                i = d + 1 + tamanho;
            } else {
                saida += '$';
                i = d + 1;
            }
        }
        saida.append(texto.substr(i));
        conferirTamanho(saida.size());
    }

    std::string troca(std::string_view texto) const {
        std::string saida;
        trocar(texto, saida);
        return saida;
    }

private:
    static constexpr std::uint32_t kSemValor = UINT32_MAX;

    static std::uint64_t chave(std::uint32_t no, char c) {
        return (std::uint64_t{no} << 8) | static_cast<unsigned char>(c);
    }

    // Characters after the "$" at d taken by the longest defined name, and its value.
    std::pair<std::size_t, const std::string *> maisLongo(std::string_view texto, std::size_t d) const {
        std::pair<std::size_t, const std::string *> achado{0, nullptr};
        std::uint32_t no = 0;
        for (std::size_t j = d + 1; j < texto.size(); ++j) {
            const auto it = filhos_.find(chave(no, texto[j]));
            if (it == filhos_.end()) break;
            no = it->second;
            if (valorDe_[no] != kSemValor) achado = {j - d, &valores_[valorDe_[no]]};
        }
        return achado;
    }

    // Node 0 is the bare "$"; each node's value, or none.
    std::unordered_map<std::uint64_t, std::uint32_t> filhos_;
    std::vector<std::uint32_t> valorDe_{kSemValor};
    std::vector<std::string> valores_;
    std::size_t bytesValores_ = 0;
};

// Comments removed, includes read and defines applied in one walk in text
// order, so a definition reaches the text after it, in the included files
// too, and the paths of later includes.
struct Expansao {
    const LeitorInclude &leitor;
    const std::string &base;
    Definicoes defs;
    int lidos = 0;
    std::size_t tamanho = 0;
    // Includes no candidate gave, each named once in the order met.
    std::vector<std::string> ausentes;
    std::unordered_set<std::string> vistos;

    // Appends the expanded text to saida. Past the depth limit, includes stay as text.
    void expandir(std::string_view bruto, const std::optional<std::string> &atual, int profundidade,
                  std::string &saida) {
        const std::string texto = semComentarios(bruto);
        const bool incluir = profundidade <= kMaxProfundidade;
        std::optional<Diretiva> inc = incluir ? proximoInclude(texto, 0) : std::nullopt;
        std::optional<Diretiva> def = proximoDefine(texto, 0);
        std::size_t i = 0;
        while (inc || def) {
            const bool define = def && (!inc || def->inicio < inc->inicio);
            const Diretiva d = define ? *def : *inc;
            defs.trocar(std::string_view(texto).substr(i, d.inicio - i), saida);
            i = d.fim;
            if (define) {
                defs.definir(d.nome, defs.troca(semAspas(d.valor)));
            } else {
                incluirArquivo(defs.troca(semAspas(d.valor)), atual, profundidade, saida);
            }
            // A directive that began inside the one just read is none.
            if (inc && inc->inicio < i) inc = incluir ? proximoInclude(texto, i) : std::nullopt;
            if (def && def->inicio < i) def = proximoDefine(texto, i);
        }
        defs.trocar(std::string_view(texto).substr(i), saida);
    }

    // The file of an #include, tried beside the main file and then beside the
    // including file; a missing one is skipped.
    void incluirArquivo(const std::string &nome, const std::optional<std::string> &atual, int profundidade,
                        std::string &saida) {
        std::vector<std::string> candidatos;
        if (auto c = dentroDaLoja(base, nome)) candidatos.push_back(*c);
        if (atual) {
            if (auto c = dentroDaLoja(*atual, nome);
                c && std::find(candidatos.begin(), candidatos.end(), *c) == candidatos.end()) {
                candidatos.push_back(*c);
            }
        }
        std::optional<std::string> incluido;
        std::optional<std::string> pastaNova = atual;
        for (const auto &c : candidatos) {
            try {
                incluido = leitor(c);
            } catch (...) {
                continue;
            }
            if (++lidos > kMaxIncludes) throw ErroFormato("SFZ com includes demais");
            tamanho += incluido->size();
            conferirTamanho(tamanho);
            pastaNova = pastaDe(c);
            break;
        }
        if (!incluido && vistos.insert(nome).second) ausentes.push_back(nome);
        saida += '\n';
        if (incluido) expandir(*incluido, pastaNova, profundidade + 1, saida);
        saida += '\n';
        conferirTamanho(saida.size());
    }
};

// <header> or name= ; the value of an opcode runs to the next token.
struct Token {
    std::size_t inicio = 0, fim = 0;
    bool cabecalho = false;
    std::string_view nome;
};

std::optional<Token> proximoToken(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const char c = s[i];
        if (c == '<') {
            std::size_t j = i + 1;
            while (j < s.size() && ehPalavra(s[j])) ++j;
            if (j > i + 1 && j < s.size() && s[j] == '>') return Token{i, j + 1, true, s.substr(i + 1, j - i - 1)};
            ++i;
        } else if (ehPalavra(c) || c == '.') {
            // A run of name characters is an opcode only when "=" follows it; its
            // name starts at the run's first letter or underscore.
            std::size_t fim = i;
            while (fim < s.size() && (ehPalavra(s[fim]) || s[fim] == '.')) ++fim;
            if (fim < s.size() && s[fim] == '=') {
                std::size_t ini = i;
                while (ini < fim && !ehInicioDeNome(s[ini])) ++ini;
                if (ini < fim) return Token{ini, fim + 1, false, s.substr(ini, fim - ini)};
            }
            i = fim;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// A controller default a <control> header set, for the regions closed after it.
struct Padrao {
    std::size_t depoisDe;  // regions closed before it
    std::size_t cc;
    double valor;
};

// A merged region map and the note offset in force when it closed.
struct Fechada {
    Opcodes mapa;
    std::int64_t notaOffset;
};

// The opcodes of a <control> header that the reader honours.
bool opcodeDeControle(std::string_view nome) {
    return nome == "default_path" || nome == "note_offset" || nome == "octave_offset" ||
           numeroApos(nome, "set_cc").value_or(kControladores) < kControladores ||
           numeroApos(nome, "set_hdcc").value_or(kControladores) < kControladores;
}

struct Leitura {
    Contexto ctx;
    Contagem naoSuportados, cabecalhos;
    Opcodes controle;
    Opcodes global, master, grupo;
    std::optional<Opcodes> regiao;
    std::vector<Fechada> fechadas;
    std::vector<Padrao> padroes;
    std::size_t opcodes = 0;

    double numeroDeControle(const char *nome) const {
        const std::string *v = controle.achar(nome);
        return v ? numero(*v) : 0.0;
    }

    void fecha() {
        if (!regiao) return;
        if (fechadas.size() >= kMaxRegioes) grandeDemais();
        Opcodes m = global;
        m.sobrepor(master);
        m.sobrepor(grupo);
        m.sobrepor(*regiao);
        const std::string *caminho = controle.achar("default_path");
        m.definir(kChaveCaminho, caminho ? semAspas(*caminho) : std::string());
        opcodes += m.tamanho();
        if (opcodes > kMaxOpcodes) grandeDemais();
        // Held to the int range like note numbers, so adding it to a key cannot overflow.
        const auto notaOffset =
            saturarInt(std::round(numeroDeControle("note_offset") + 12 * numeroDeControle("octave_offset")));
        fechadas.push_back({std::move(m), notaOffset});
        regiao.reset();
    }

    void controlador(const std::string &nome, const std::string &valor) {
        if (const auto n = numeroApos(nome, "set_cc"); n && *n < kControladores) {
            definirPadrao(std::size_t(*n), numero(valor) / 127);
        } else if (const auto h = numeroApos(nome, "set_hdcc"); h && *h < kControladores) {
            definirPadrao(std::size_t(*h), numero(valor));
        }
    }

    // Counted with the regions' opcodes: a text of nothing but settings is capped too.
    void definirPadrao(std::size_t cc, double valor) {
        if (!padroes.empty() && padroes.back().depoisDe == fechadas.size() && padroes.back().cc == cc) {
            padroes.back().valor = valor;
            return;
        }
        if (++opcodes > kMaxOpcodes) grandeDemais();
        padroes.push_back({fechadas.size(), cc, valor});
    }

    // The controller defaults set before region k closed.
    void aplicarPadroes(std::size_t k, std::size_t &proximo) {
        for (; proximo < padroes.size() && padroes[proximo].depoisDe <= k; ++proximo) {
            ctx.padrao[padroes[proximo].cc] = padroes[proximo].valor;
            ctx.definido[padroes[proximo].cc] = true;
        }
    }

    void tokenizar(std::string_view texto) {
        Opcodes ignorados;
        Opcodes *alvo = nullptr;
        std::optional<Token> t = proximoToken(texto, 0);
        while (t) {
            const std::optional<Token> seguinte = proximoToken(texto, t->fim);
            if (t->cabecalho) {
                fecha();
                const std::string h = minusculas(t->nome);
                if (h == "control") {
                    alvo = &controle;
                } else if (h == "global") {
                    global = master = grupo = Opcodes();
                    alvo = &global;
                } else if (h == "master") {
                    master = grupo = Opcodes();
                    alvo = &master;
                } else if (h == "group") {
                    grupo = Opcodes();
                    alvo = &grupo;
                } else if (h == "region") {
                    regiao.emplace();
                    alvo = &*regiao;
                } else {
                    cabecalhos.contar("<" + h + ">");
                    ignorados = Opcodes();
                    alvo = &ignorados;
                }
            } else if (alvo) {
                const std::size_t fimValor = seguinte ? seguinte->inicio : texto.size();
                const std::string nome = minusculas(t->nome);
                std::string valor(aparar(texto.substr(t->fim, fimValor - t->fim)));
                if (alvo == &controle) controlador(nome, valor);
                if (alvo != &ignorados && !(alvo == &controle ? opcodeDeControle(nome) : opcodeConhecido(nome)))
                    naoSuportados.contar(nome);
                if (alvo != &ignorados) alvo->definir(nome, std::move(valor));
            }
            t = seguinte;
        }
        fecha();
    }
};

}  // namespace

namespace {

std::string expandirCom(Expansao &e, std::string_view texto) {
    conferirTamanho(texto.size());
    std::string saida;
    saida.reserve(texto.size());
    e.expandir(texto, std::nullopt, 0, saida);
    return saida;
}

}  // namespace

std::string expandir(std::string_view texto, const LeitorInclude &leitor, const std::string &base) {
    Expansao e{leitor, base, {}, 0, 0, {}, {}};
    return expandirCom(e, texto);
}

ResultadoParse lerSfz(std::string_view texto, const LeitorInclude &leitor, std::string_view caminho) {
    Leitura l;
    l.ctx.pasta = pastaDe(normCaminho(caminho));
    l.ctx.padrao[7] = 100.0 / 127;
    l.ctx.padrao[10] = 0.5;
    l.ctx.padrao[11] = 1.0;
    Expansao e{leitor, l.ctx.pasta, {}, 0, 0, {}, {}};
    l.tokenizar(expandirCom(e, texto));

    for (const auto &f : l.fechadas) {
        if (const std::string *sw = f.mapa.achar("sw_default")) {
            l.ctx.swPadrao = lerNota(*sw);
            break;
        }
    }

    // What a <control> header sets applies to the regions written after it.
    ResultadoParse r;
    r.formato = "SFZ";
    std::size_t padrao = 0;
    for (std::size_t k = 0; k < l.fechadas.size(); ++k) {
        l.aplicarPadroes(k, padrao);
        l.ctx.notaOffset = l.fechadas[k].notaOffset;
        if (auto regiao = converter(l.fechadas[k].mapa, l.ctx)) r.regioes.push_back(std::move(*regiao));
    }
    const std::string *titulo = l.global.achar("global_label");
    r.nome = titulo ? semAspas(*titulo) : std::string();
    r.resumo = {Resumo::Tipo::zonas, static_cast<std::int64_t>(r.regioes.size())};
    for (const auto &nome : e.ausentes) r.avisos.push_back(std::string(kAvisoInclude) + nome);
    l.cabecalhos.escrever("cabeçalho ignorado: ", r.avisos);
    l.naoSuportados.escrever("opcode não suportado: ", r.avisos);
    l.ctx.descartadas.escrever("região descartada, ", r.avisos);
    return r;
}

}  // namespace formatos::sfz

#pragma once
// The chooser's copy of the library: read once at opening and again when
// the library changes, folded for case-insensitive search and indexed by
// identifier, so a keystroke filters it without asking the library, and the
// rows the search leaves, built without widgets. Rows hold indices; their
// texts are made when a row is drawn.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nucleo/biblioteca/biblioteca.h"

namespace seletor_instrumento {

// Unicode case folding, the one comparison form of the search.
QString dobrar(const QString &s);
QString dobrar(const std::string &s);

inline constexpr int familiasGm = 16;
// The General MIDI families by program / 8, in Portuguese (translate for display).
extern const char *const nomesFamilias[familiasGm];

struct Entrada {
    nucleo::ItemBiblioteca item;
    QString nome, categoria, colecao;  // folded
    std::vector<QString> programas;    // folded names, in stored order
};

class Catalogo {
public:
    Catalogo() = default;
    // Folds the items; an entry whose texts anterior already folded is taken
    // from it (the library tells of every load end with the list unchanged).
    explicit Catalogo(std::vector<nucleo::ItemBiblioteca> itens, const Catalogo *anterior = nullptr);

    const std::vector<Entrada> &entradas() const { return entradas_; }
    // The entry a reference names (its part before "#"); none for a
    // reference the library does not have or whose "#bank:prog" is malformed.
    const Entrada *item(const std::string &ref) const;
    std::optional<int> indice(const std::string &ref) const;
    // A program's own name for "#" references, else the entry's name.
    std::string nome(const std::string &ref) const;

    // The General MIDI bank and its listed programs, family by family.
    const Entrada *gm() const { return gm_ ? &entradas_[std::size_t(*gm_)] : nullptr; }
    struct ProgramaGm {
        int programa;  // index into the bank's program list
        int familia;
    };
    const std::vector<ProgramaGm> &programasGm() const { return programasGm_; }
    // Family names folded in Portuguese and in the language of the copy.
    const QString &familiaPt(int f) const { return familiasPt_[std::size_t(f)]; }
    const QString &familiaTraduzida(int f) const { return familiasTraduzidas_[std::size_t(f)]; }

private:
    const Entrada *porId(const std::string &id) const;

    std::vector<Entrada> entradas_;
    std::unordered_map<std::string, int> indice_;
    std::optional<int> gm_;
    std::vector<ProgramaGm> programasGm_;
    std::vector<QString> familiasPt_, familiasTraduzidas_;
};

// ---- Rows ----
enum class Modo : std::uint8_t { biblioteca, gm, favoritos };

struct Linha {
    enum class Tipo : std::uint8_t {
        categoria,    // heading: the entry's category
        familia,      // heading: a General MIDI family (programa holds it)
        instrumento,  // an entry without programs
        banco,        // a SoundFont bank's header
        programa,     // a program of an open bank
        gm,           // a General MIDI program
        favorito,     // favorito holds its place in the favourites
        aviso,        // a line of text: nothing found, no GM bank
    };
    Tipo tipo;
    int entrada = -1;
    int programa = -1;
    int favorito = -1;
    bool aberto = false;  // of a bank
};

struct Pedido {
    Modo modo = Modo::biblioteca;
    QString busca{};      // as typed
    std::string atual{};  // the slot's reference
    std::optional<std::string> bancoAberto{};
    std::vector<std::string> favoritos{};  // the text ones, in stored order
};

struct Lista {
    std::vector<Linha> linhas;
    QString termo;      // the search term, trimmed and folded
    std::string aviso;  // the text of an aviso row, translated
};

Lista montarLinhas(const Catalogo &c, const Pedido &p);

// The reference a row chooses, or empty (headings, banks, notices).
std::string refDe(const Catalogo &c, const Pedido &p, const Linha &l);
bool temEstrela(const Linha &l);
bool denso(const Linha &l);
bool cabecalho(const Linha &l);
// The row's title and detail line as drawn (the title not yet upper-cased).
QString tituloDe(const Catalogo &c, const Pedido &p, const Lista &lista, const Linha &l);
QString detalheDe(const Catalogo &c, const Pedido &p, const Linha &l);

// ---- Second tap ----
// A second tap on the same thing within 500 ms closes instead of acting
// again; times are a monotonic stopwatch's.
template <class K>
class SegundoToque {
public:
    static constexpr std::int64_t janelaUs = 500000;

    // True when this tap closes (and is then forgotten); else it becomes the last tap.
    bool fecha(const std::optional<K> &chave, std::int64_t agoraUs) {
        if (chave && ultimo_ == chave && agoraUs - quando_ < janelaUs) {
            ultimo_.reset();
            return true;
        }
        ultimo_ = chave;
        quando_ = agoraUs;
        return false;
    }

private:
    std::optional<K> ultimo_;
    std::int64_t quando_ = 0;
};

}  // namespace seletor_instrumento

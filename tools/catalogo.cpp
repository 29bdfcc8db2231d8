/*
 * Builds the asset folder in one pass that leaves either a complete catalogue or none.
 * gerarCatalogo clears old output, takes the first candidate that is a regular file and hands it
 * to gerar, which cuts one preset per table row, reads each cut back, and records it only once its
 * file is in place. The link to the whole font and catalogo.json come last. A failure on one
 * instrument becomes a notice and the loop goes on; a failure elsewhere reaches gerarCatalogo,
 * which clears the folder again.
 */
#include "catalogo.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "erro.h"
#include "recorte_sf2.h"

namespace ferramentas {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// One row of the catalogue: banco and programa select the preset in the source font, while id
// becomes the file name and nome the name written inside the cut font.
struct Instrumento {
    const char *id;
    const char *nome;
    const char *cat;
    int banco;
    int programa;
};

// The catalogue ids the factory programs, the first-run slots and the
// dynamics defaults name, each with a General MIDI sound of its family.
constexpr Instrumento kInstrumentos[] = {
    {"sal4", "Grand Piano", "Piano", 0, 0},      {"sal2", "Bright Grand Piano", "Piano", 0, 1},
    {"cp80", "Electric Grand", "E-Piano", 0, 2}, {"wurli", "Electric Piano", "E-Piano", 0, 5},
    {"pianet", "Clavinet", "E-Piano", 0, 7},     {"strings", "Strings", "Cordas", 0, 48},
};

struct Origem {
    const char *arquivo;
    const char *autor;
    const char *licenca;
    const char *pacote;
};

constexpr Origem kOrigens[] = {
    {"FluidR3_GM.sf2", "Frank Wen", "MIT", "fluid-soundfont-gm"},
    {"TimGM6mb.sf2", "Tim Brechbill", "GPL-2", "timgm6mb-soundfont"},
};

// Matches on the exact file name alone, whatever the folder. An unknown font gets empty strings,
// not null pointers, because entrada and gerar test the first character of each field.
Origem origemDe(const fs::path &fonte) {
    for (const auto &o : kOrigens)
        if (fonte.filename() == o.arquivo) return o;
    return {"", "", "", ""};
}

// Writes beside the destination and renames over it, so a reader sees the old file or the new one
// and not a half-written one.
void gravar(const fs::path &destino, const void *dados, std::size_t n) {
    const fs::path tmp = destino.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(static_cast<const char *>(dados), std::streamsize(n));
        if (!f) throw std::system_error(errno, std::generic_category(), tmp.string());
    }
    // The block above has ended, so the stream is closed and its buffer flushed before the file
    // takes its final name.
    fs::rename(tmp, destino);
}

// What an earlier run left that this one may not make again.
void limpar(const fs::path &pasta) {
    // The error code is ignored on purpose: a file that is not there is the usual case. For gm.sf2
    // the link itself goes, not the font it points to.
    std::error_code ec;
    fs::remove(pasta / "catalogo.json", ec);
    fs::remove(pasta / "gm.sf2", ec);
    for (const auto &i : kInstrumentos) fs::remove(pasta / (std::string(i.id) + ".sf2"), ec);
}

// Author and licence keys are left out when unknown rather than written empty. Json is the ordered
// variant, so keys appear in the order they are added.
Json entrada(const char *id, const char *nome, const char *cat, const std::string &url, const Origem &o,
             const std::string &fonte) {
    Json e = {{"id", id}, {"name", nome}, {"cat", cat}, {"format", "sf2"}, {"url", url}};
    if (*o.autor) e["author"] = o.autor;
    if (*o.licenca) e["license"] = o.licenca;
    e["source"] = fonte;
    return e;
}

// Expects fonte as an absolute path, since it becomes the target of a link that lives in another
// folder.
void gerar(const fs::path &pasta, const fs::path &fonte, const std::function<void(const std::string &)> &aviso) {
    formatos::SoundFont sf = formatos::SoundFont::arquivo(fonte.string());
    const Origem o = origemDe(fonte);
    // With a known font this gives "TimGM6mb.sf2 (timgm6mb-soundfont)"; an unknown one gives its
    // file name alone. Each instrument then adds its "bank:program" and the preset's own name.
    const std::string rotulo = fonte.filename().string() + (*o.pacote ? std::string(" (") + o.pacote + ")" : "");

    Json catalogo = Json::array();
    for (const auto &i : kInstrumentos) {
        const auto p = sf.achar(i.banco, i.programa);
        const std::string nome = std::to_string(i.banco) + ":" + std::to_string(i.programa);
        if (!p) {
            aviso(fonte.string() + " sem o preset " + nome + "; \"" + i.id + "\" fica de fora");
            continue;
        }
        // The try sits inside the loop so that one bad preset costs only its own instrument.
        try {
            const auto bytes = ferramentas::recortarPreset(sf, *p, i.nome);
            // What was written must read back as one preset that plays.
            formatos::SoundFont novo{std::span<const std::uint8_t>(bytes)};
            if (novo.presets().size() != 1 || novo.regioes(novo.presets().front()).empty())
                throw formatos::ErroFormato("o recorte não toca");
            const std::string url = std::string(i.id) + ".sf2";
            // The file goes first and the entry second: if writing throws, the catalogue does not
            // name a file that is missing.
            gravar(pasta / url, bytes.data(), bytes.size());
            catalogo.push_back(entrada(i.id, i.nome, i.cat, url, o, rotulo + ", " + nome + " " + p->nome));
        } catch (const std::exception &e) {
            aviso(std::string("\"") + i.id + "\" fica de fora: " + e.what());
        }
    }

    std::error_code ec;
    // create_symlink throws when the name is already taken, so any old link has to go first.
    fs::remove(pasta / "gm.sf2", ec);
    fs::create_symlink(fonte, pasta / "gm.sf2");
    Json gm = entrada("gm", "General MIDI", "SoundFont", "gm.sf2", o, rotulo);
    Json presets = Json::array();
    for (const auto &p : sf.presets())
        presets.push_back({{"banco", p.banco}, {"programa", p.programa}, {"nome", p.nome}});
    gm["presets"] = std::move(presets);
    catalogo.push_back(std::move(gm));

    const std::string texto = catalogo.dump(1);
    // Written last, so the catalogue appears only after the files it lists.
    gravar(pasta / "catalogo.json", texto.data(), texto.size());
}

}  // namespace

std::optional<fs::path> primeiraFonte(const std::vector<fs::path> &fontes) {
    for (const auto &f : fontes) {
        // With an error code, a path that cannot be examined counts as not being a file and the
        // search moves on instead of throwing.
        std::error_code ec;
        if (fs::is_regular_file(f, ec)) return f;
    }
    return std::nullopt;
}

bool gerarCatalogo(const fs::path &pasta, const std::vector<fs::path> &fontes,
                   const std::function<void(const std::string &)> &aviso) {
    try {
        fs::create_directories(pasta);
        // Clearing comes before the search for a font, so a run that finds none also leaves no
        // stale catalogue.
        limpar(pasta);
        if (const auto fonte = primeiraFonte(fontes)) {
            gerar(pasta, fs::absolute(*fonte), aviso);
            return true;
        }
        aviso(
            "nenhum SoundFont General MIDI instalado (fluid-soundfont-gm ou timgm6mb-soundfont); "
            "o programa fica sem instrumentos embutidos");
    } catch (const std::exception &e) {
        aviso(e.what());
        limpar(pasta);
    }
    return false;
}

}  // namespace ferramentas

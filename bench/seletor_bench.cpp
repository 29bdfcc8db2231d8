// The instrument chooser over a large library: 10,000 entries, 100 of them
// SoundFont banks of 128 programs, and 200 favourites. A keystroke rebuilds
// the rows with a model reset and must stay under 3 ms; reading and folding
// the library when the chooser opens, under 50 ms. Reading it again when the
// library tells of a load end (the list unchanged) folds nothing anew.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "nucleo/biblioteca/biblioteca.h"
#include "ui/seletor_instrumento/catalogo.h"
#include "ui/seletor_instrumento/modelo_linhas.h"

namespace {

using nucleo::Json;

constexpr int entradas = 10000, bancos = 100, programasPorBanco = 128, favoritos = 200;

constexpr std::array<const char *, 12> palavras{"Grand", "Piano",  "Strings", "Órgão", "Pad",   "Choir",
                                                "Brass", "Flauta", "Guitar",  "Bass",  "Bells", "Synth"};
constexpr std::array<const char *, 6> categorias{"Pianos", "Órgãos", "Cordas e orquestra",
                                                 "Sopros", "Synths", "Importados"};

std::string nome(int i) {
    return std::string(palavras[std::size_t(i) % palavras.size()]) + " " +
           palavras[std::size_t(i / 7) % palavras.size()] + " " + std::to_string(i);
}

// The library's imported instruments as their metadata, GM bank first.
nucleo::Biblioteca &biblioteca() {
    static nucleo::Biblioteca *b = [] {
        auto *r = new nucleo::Biblioteca;
        Json gm = {{"id", "gm"}, {"name", "General MIDI"}, {"cat", "SoundFont"}, {"presets", Json::array()}};
        for (int banco : {0, 8, 16, 128})
            for (int p = 0; p < 128; ++p)
                gm["presets"].push_back({{"banco", banco}, {"nome", nome(p)}, {"programa", p}});
        r->catalogo.push_back(gm);
        for (int i = 0; i < entradas; ++i) {
            Json e = {{"id", "i" + std::to_string(i)},
                      {"nome", nome(i)},
                      {"cat", categorias[std::size_t(i) % categorias.size()]},
                      {"colecao", i % 3 ? "" : "Coleção " + std::to_string(i % 40)}};
            if (i % (entradas / bancos) == 0) {
                e["presets"] = Json::array();
                for (int p = 0; p < programasPorBanco; ++p)
                    e["presets"].push_back({{"banco", 0}, {"nome", nome(p + i)}, {"programa", p}});
            }
            r->importados.push_back(std::move(e));
        }
        return r;
    }();
    return *b;
}

std::vector<std::string> listaFavoritos() {
    std::vector<std::string> r;
    for (int i = 0; i < favoritos; ++i)
        r.push_back(i % 2 ? "u:i" + std::to_string(i * 37) : "u:i0#0:" + std::to_string(i % programasPorBanco));
    return r;
}

seletor_instrumento::ModeloLinhas &modelo() {
    static seletor_instrumento::ModeloLinhas *m = [] {
        auto *r = new seletor_instrumento::ModeloLinhas;
        r->definirCatalogo(seletor_instrumento::Catalogo(biblioteca().lista()));
        return r;
    }();
    return *m;
}

void tecla(benchmark::State &state, seletor_instrumento::Modo modo, const char *busca) {
    seletor_instrumento::ModeloLinhas &m = modelo();
    const std::vector<std::string> favs = listaFavoritos();
    for (auto _ : state) {
        m.refazer({modo, QString::fromUtf8(busca), "u:i5000", std::nullopt, favs});
        benchmark::DoNotOptimize(m.rowCount());
    }
    state.counters["linhas"] = m.rowCount();
}

void BM_SeletorUmaLetra(benchmark::State &s) { tecla(s, seletor_instrumento::Modo::biblioteca, "a"); }
void BM_SeletorPalavra(benchmark::State &s) { tecla(s, seletor_instrumento::Modo::biblioteca, "strings"); }
void BM_SeletorGmCordas(benchmark::State &s) { tecla(s, seletor_instrumento::Modo::gm, "cordas"); }
void BM_SeletorFavoritos(benchmark::State &s) { tecla(s, seletor_instrumento::Modo::favoritos, ""); }
BENCHMARK(BM_SeletorUmaLetra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeletorPalavra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeletorGmCordas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeletorFavoritos)->Unit(benchmark::kMillisecond);

// What opening the chooser costs: the library's list and the folded copy.
void BM_SeletorAbertura(benchmark::State &state) {
    const nucleo::Biblioteca &b = biblioteca();
    for (auto _ : state) {
        seletor_instrumento::Catalogo c(b.lista());
        benchmark::DoNotOptimize(c.entradas().size());
    }
}
BENCHMARK(BM_SeletorAbertura)->Unit(benchmark::kMillisecond);

// An open chooser when the library tells of a change that left the list as it was.
void BM_SeletorReleitura(benchmark::State &state) {
    const nucleo::Biblioteca &b = biblioteca();
    const seletor_instrumento::Catalogo anterior(b.lista());
    for (auto _ : state) {
        seletor_instrumento::Catalogo c(b.lista(), &anterior);
        benchmark::DoNotOptimize(c.entradas().size());
    }
}
BENCHMARK(BM_SeletorReleitura)->Unit(benchmark::kMillisecond);

}  // namespace

// Loading a reference into the engine: the regions of its source, the
// samples decoded once per distinct key, the load-time repairs, the packed
// records and the engine instrument. Every path frees what it made.

#include "nucleo/biblioteca/biblioteca.h"

#include "formatos/erro.h"
#include "formatos/sfz.h"
#include "nativo/motor_ffi.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/leitura_sfz.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace nucleo {

namespace fs = std::filesystem;
using formatos::ErroFormato;
using formatos::Regiao;

namespace {

using LerAsset = std::function<Tarefa<std::vector<std::uint8_t>>(const std::string &)>;
// Regions a worker read: shared so they are handed over, not copied, on the UI thread.
using RegioesLidas = std::shared_ptr<std::vector<Regiao>>;

// An asset include of a catalogue SFZ (paths reach here normalised and
// inside the SFZ's folder); one that cannot be read is missing.
Tarefa<std::optional<std::vector<std::uint8_t>>> includeDoCatalogo(LerAsset ler, std::string pasta,
                                                                   std::string caminho) {
    try {
        const auto leitura = ler(chaveAsset(util::juntar(pasta, caminho)));
        co_return co_await leitura;
    } catch (...) {
        co_return std::nullopt;
    }
}

// What the reader could not honour goes to the log. An instrument left
// without regions because an include is missing says so.
void avisarSfz(const std::string &url, const formatos::ResultadoParse &lido) {
    for (const auto &aviso : lido.avisos)
        qDebug().noquote() << QString::fromStdString(url) << ":" << QString::fromStdString(aviso);
    if (!lido.regioes.empty()) return;
    for (const auto &aviso : lido.avisos)
        if (aviso.starts_with(formatos::sfz::kAvisoInclude)) throw ErroFormato(aviso);
}

// A file of an imported instrument, named relative to the instrument's
// folder. Its links are followed, and a file that then lies outside the
// folder is refused: an instrument opens nothing but its own files.
fs::path arquivoDaPasta(const fs::path &pasta, const std::string &relativo) {
    const fs::path alvo = pasta / relativo;
    std::error_code ec;
    const fs::path r = fs::canonical(pasta, ec);
    const fs::path a = ec ? fs::path() : fs::weakly_canonical(alvo, ec);
    if (ec || std::mismatch(r.begin(), r.end(), a.begin(), a.end()).first != r.end() || a == r)
        throw ErroFormato("arquivo fora da pasta do instrumento: " + relativo);
    return alvo;
}

// Opens a SoundFont file for random access, found and opened on a worker: a
// load reads only the samples of its preset, and a large font costs no
// memory while it stays open.
std::function<Tarefa<std::shared_ptr<FonteAberta>>()> abridorDeArquivo(std::function<fs::path()> localizar) {
    return [localizar = std::move(localizar)] {
        return noFundo([localizar] {
            auto f = std::make_shared<FonteAberta>();
            f->sf = std::make_unique<formatos::SoundFont>(formatos::SoundFont::arquivo(localizar().string()));
            return f;
        });
    };
}

// A SoundFont read whole through the asset reader, parsed on a worker.
Tarefa<std::shared_ptr<FonteAberta>> abrirDeBytes(LerAsset ler, std::string chave) {
    const auto leitura = ler(chave);
    auto bytes = co_await leitura;
    const auto aberta = noFundo([bytes = std::move(bytes)]() mutable {
        auto f = std::make_shared<FonteAberta>();
        f->bytes = std::move(bytes);
        f->sf = std::make_unique<formatos::SoundFont>(std::span<const std::uint8_t>(f->bytes));
        return f;
    });
    co_return co_await aberta;
}

void liberarSamples(const std::vector<int> &handles) {
    for (int h : handles) nativo::se_sample_free(h);
}

// The preset a reference names, else the font's first.
formatos::PresetSf escolherPreset(const formatos::SoundFont &sf, const std::optional<std::pair<int, int>> &bp) {
    std::optional<formatos::PresetSf> p;
    if (bp) p = sf.achar(bp->first, bp->second);
    if (!p && !sf.presets().empty()) p = sf.presets().front();
    if (!p) throw ErroFormato(idioma::preencher("SoundFont sem presets"));
    return *p;
}

// The font's sample record of a key "sf:<index>"; none for any other key.
std::optional<std::size_t> indiceSf(const formatos::SoundFont &sf, const std::string &k) {
    if (k.rfind("sf:", 0) != 0) return std::nullopt;
    const std::size_t i = std::size_t(std::atoll(k.c_str() + 3));
    if (i >= sf.samples().size()) return std::nullopt;
    return i;
}

// How one sample key becomes an engine sample, on a worker: it reads what it
// needs itself, takes room in the cota before it decodes, and touches no
// UI-thread state.
using FazerAmostra = std::function<std::optional<SampleNativo>(const std::string &, Cota &)>;

// SoundFont samples: 16-bit frames are read straight into engine memory,
// compressed streams are decoded.
FazerAmostra amostraSf(std::shared_ptr<FonteAberta> f) {
    if (f->sf->comprimido()) {
        return [f](const std::string &k, Cota &cota) -> std::optional<SampleNativo> {
            const auto i = indiceSf(*f->sf, k);
            if (!i) return std::nullopt;
            return decodificarNaCota(f->sf->dadosComprimidos(*i), k, cota);
        };
    }
    return [f](const std::string &k, Cota &cota) -> std::optional<SampleNativo> {
        const auto i = indiceSf(*f->sf, k);
        if (!i || !cota.tomar(k, std::int64_t(f->sf->quadrosDe(*i)) * 2)) return std::nullopt;
        const int taxa = int(std::clamp<std::uint32_t>(f->sf->samples()[*i].taxa, 3000, 192000));
        return sampleDaFonte(*f->sf, *i, taxa);
    };
}

// The samples of one chunk of keys: made on a worker by fazer, or fetched by
// buscar and decoded on a worker.
Tarefa<std::vector<std::optional<SampleNativo>>> amostrasDoLote(std::vector<std::string> lote, FazerAmostra fazer,
                                                                LerAsset buscar, std::shared_ptr<Cota> cota) {
    if (fazer) {
        const auto feitas = amostrasNoFundo(
            std::move(lote), [fazer = std::move(fazer), cota](const std::string &k) { return fazer(k, *cota); });
        co_return co_await feitas;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> itens;
    for (const auto &k : lote) {
        try {
            const auto busca = buscar(k);
            itens.emplace_back(k, co_await busca);
        } catch (...) {
            itens.emplace_back(k, std::vector<std::uint8_t>{});
        }
    }
    const auto decodificadas = amostrasNoFundo(
        std::move(itens), [cota](const auto &item) { return decodificarNaCota(item.second, item.first, *cota); });
    co_return co_await decodificadas;
}

// A load's turn to publish, passed on when the load ends however it ends:
// through a timer, so the event loop's own timers get their turn in between
// (a chain of posted events would keep them waiting).
struct PassarAVez {
    Promessa<void> feita;
    ~PassarAVez() {
        QTimer::singleShot(1, [p = feita] { p.cumprir(); });
    }
};

// Counts a running load for as long as it lives.
struct Contagem {
    explicit Contagem(int &n) : n_(n) { ++n_; }
    ~Contagem() { --n_; }
    Contagem(const Contagem &) = delete;
    Contagem &operator=(const Contagem &) = delete;

private:
    int &n_;
};

// The regions of a stored description, read on a worker; one unreadable zone
// is left out, not the whole instrument.
RegioesLidas regioesDeJson(const Json &zonas, const std::string &id) {
    auto r = std::make_shared<std::vector<Regiao>>();
    for (const auto &z : zonas) {
        try {
            r->push_back(Regiao::fromJson(z));
        } catch (const ErroFormato &e) {
            qDebug().noquote() << "zona ignorada em" << QString::fromStdString(id) << e.what();
        }
    }
    return r;
}

}  // namespace

Instrumento Biblioteca::carregado(const std::string &ref) const {
    auto it = carregados.find(ref);
    return it == carregados.end() ? nullptr : it->second;
}

Tarefa<Instrumento> Biblioteca::carregar(const std::string &ref, std::set<std::string> emUso, Progresso progresso) {
    std::optional<Tarefa<Instrumento>> t;
    if (auto it = pendentes_.find(ref); it != pendentes_.end() && it->second.tarefa) {
        t = it->second.tarefa;
    } else {
        const std::uint64_t g = ++geracoes_;
        // Entered before the load starts, so a load that fails at once removes it.
        pendentes_[ref] = Pendente{g, std::nullopt};
        t = concluir(ref, g, std::move(emUso), std::move(progresso));
        if (auto it2 = pendentes_.find(ref); it2 != pendentes_.end() && it2->second.geracao == g)
            it2->second.tarefa = *t;
    }
    Instrumento inst = co_await *t;
    inst->uso = ++contadorUso;
    co_return inst;
}

void Biblioteca::pararSeEncerrando() const {
    if (encerrando_) throw ErroFormato("o programa está fechando");
}

void Biblioteca::encerrar() {
    encerrando_ = true;
    QElapsedTimer relogio;
    relogio.start();
    while (montagens_ > 0 && relogio.elapsed() < kEsperaAoEncerrarMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Whoever waited on those loads hears of their end, one turn of the loop each.
    relogio.restart();
    while (relogio.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Tarefa<Instrumento> Biblioteca::carregarAvulso(std::string ref, std::set<std::string> emUso, Progresso progresso) {
    if (!progresso) progresso = [](double, const std::string &) {};
    const auto montagem = montar(ref, emUso, progresso);
    Instrumento inst = co_await montagem;
    avulsos_.insert(inst);
    inst->uso = ++contadorUso;
    for (const auto &r : referenciasEmUso()) emUso.insert(r);
    despejar(emUso);
    Q_EMIT mudou();  // the memory in use changed
    co_return inst;
}

void Biblioteca::descartar(const Instrumento &inst) {
    if (inst && avulsos_.erase(inst)) paraLixeira(inst);
}

Tarefa<Instrumento> Biblioteca::concluir(std::string ref, std::uint64_t geracao, std::set<std::string> emUso,
                                         Progresso progresso) {
    auto minha = [&] {
        auto it = pendentes_.find(ref);
        return it != pendentes_.end() && it->second.geracao == geracao;
    };
    Instrumento inst;
    try {
        if (!progresso) progresso = [](double, const std::string &) {};
        const auto montagem = montar(ref, emUso, progresso);
        inst = co_await montagem;
    } catch (...) {
        if (minha()) pendentes_.erase(ref);
        throw;
    }
    if (minha()) {
        if (auto antigo = carregado(ref); antigo && antigo != inst) paraLixeira(antigo);
        carregados[ref] = inst;
        // What is in use now, not at load start: a slot may have asked for more since.
        emUso.insert(ref);
        for (const auto &r : referenciasEmUso()) emUso.insert(r);
        despejar(emUso);
        Q_EMIT mudou();
    } else {
        // Forgotten while it loaded: the caller may still use it; freed once the
        // engine lets go.
        paraLixeira(inst);
    }
    co_return inst;
}

// Where a reference's regions and samples come from.
struct Biblioteca::Origem {
    std::string nome;
    bool autoLoop = false;
    bool mapeado = false;  // regions mapped from file names
    double nivel = 0;
    std::vector<Regiao> regioes;
    // Makes the sample of a key on a worker; without it, buscar fetches the
    // key's bytes (an asset) for decoding on a worker.
    FazerAmostra fazer;
    LerAsset buscar;
};

// Everything the load decoded or made, freed unless the instrument keeps it.
struct Biblioteca::Feitos {
    std::set<int> samples;
    int instrumento = 0;
    void liberar() {
        if (instrumento > 0) nativo::se_inst_free(instrumento);
        liberarSamples({samples.begin(), samples.end()});
        samples.clear();
        instrumento = 0;
    }
};

namespace {

// The level an imported description prescribes for the reference's preset.
double nivelDe(const Json &meta, const Referencia &rf) {
    if (!meta.contains("nivel")) return 0;
    const Json &n = meta["nivel"];
    if (n.is_number()) return n.get<double>();
    if (!n.is_object()) return 0;
    std::string chave;
    if (rf.bancoPrograma) {
        chave = std::to_string(rf.bancoPrograma->first) + ":" + std::to_string(rf.bancoPrograma->second);
    } else if (meta.contains("presets") && meta["presets"].is_array() && !meta["presets"].empty()) {
        const Json &p = meta["presets"][0];
        chave = std::to_string(inteiroDe(p.value("banco", Json(0))).value_or(0)) + ":" +
                std::to_string(inteiroDe(p.value("programa", Json(0))).value_or(0));
    }
    return n.contains(chave) ? numeroDe(n[chave]).value_or(0) : 0;
}

}  // namespace

namespace {

// The files a load left out, by reason, as messages in Portuguese that name
// them by the keys the regions use: those that could not be read, those larger than one sample may be,
// and those the memory of samples had no room for.
std::vector<std::string> deixados(const std::vector<std::string> &ilegiveis, const Cota &cota, std::size_t total) {
    const auto nomes = [](const std::vector<Cota::Recusa> &rs) {
        std::vector<std::string> n;
        for (const auto &r : rs) n.push_back(r.chave + " (" + util::fmtBytes(r.bytes) + ")");
        return n;
    };
    const Cota::Recusas r = cota.recusas();
    std::vector<std::string> avisos;
    const auto avisar = [&](const char *texto, const std::vector<std::string> &lista, std::string extra) {
        if (lista.empty()) return;
        const auto [primeira, mais] = primeiros(lista);
        avisos.push_back(extra.empty() ? idioma::preencher(texto, {lista.size(), total, primeira, mais})
                                       : idioma::preencher(texto, {lista.size(), total, extra, primeira, mais}));
    };
    avisar("{0} de {1} samples não puderam ser lidos: {2}{3}", ilegiveis, "");
    avisar("{0} de {1} samples passam do máximo de {2} por sample: {3}{4}", nomes(r.grandes),
           util::fmtBytes(cota.maiorSample()));
    avisar("{0} de {1} samples não cabem na memória de samples ({2} livres): {3}{4}", nomes(r.semEspaco),
           util::fmtBytes(r.livre));
    return avisos;
}

}  // namespace

// Makes the engine sample of every distinct sample key of the regions, once
// each, in chunks of 6 with three on workers at once, each taking its room
// in the cota first; returns the sample of each key that could be made, and
// what was left out.
Tarefa<Biblioteca::Decodificados> Biblioteca::decodificarAmostras(const Origem &origem, std::shared_ptr<Cota> cota,
                                                                  const Progresso &progresso, Feitos &feitos) {
    // Distinct sample keys, in order of first use.
    std::vector<std::string> chaves;
    {
        std::set<std::string> vistas;
        for (const auto &r : origem.regioes)
            if (vistas.insert(r.sample).second) chaves.push_back(r.sample);
    }
    std::vector<std::vector<std::string>> lotes;
    for (std::size_t i = 0; i < chaves.size(); i += 6)
        lotes.emplace_back(chaves.begin() + long(i), chaves.begin() + long(std::min(i + 6, chaves.size())));
    Decodificados d;
    std::set<std::string> falhas;
    std::size_t prontas = 0;
    const std::size_t total = chaves.size();
    auto trabalho = [&](const std::vector<std::string> &lote, std::size_t) -> Tarefa<int> {
        const auto feitas = amostrasDoLote(lote, origem.fazer, origem.buscar, cota);
        const auto r = co_await feitas;
        for (std::size_t j = 0; j < r.size(); ++j) {
            if (!r[j]) {
                falhas.insert(lote[j]);
                continue;
            }
            // The file readers word them in Portuguese; they are read here in the player's language.
            for (const auto &aviso : r[j]->avisos)
                qDebug().noquote() << QString::fromStdString(lote[j]) << ":"
                                   << QString::fromStdString(idioma::traduzido(aviso));
            feitos.samples.insert(r[j]->handle);
            d.amostras[lote[j]] = *r[j];
        }
        prontas += lote.size();
        progresso(double(prontas) / double(total), std::to_string(prontas) + "/" + std::to_string(total));
        co_return 0;
    };
    const auto todos = util::emLotes(lotes, 3, trabalho);
    co_await todos;
    // In the order the regions name them; those the cota refused are told apart.
    const Cota::Recusas recusas = cota->recusas();
    std::set<std::string> recusadas;
    for (const auto *lista : {&recusas.grandes, &recusas.semEspaco})
        for (const auto &r : *lista) recusadas.insert(r.chave);
    std::vector<std::string> ilegiveis;
    for (const auto &k : chaves)
        if (falhas.count(k) && !recusadas.count(k)) ilegiveis.push_back(k);
    d.avisos = deixados(ilegiveis, *cota, total);
    for (const auto &a : d.avisos) qDebug().noquote() << QString::fromStdString(a);
    if (d.amostras.empty())
        throw ErroFormato(d.avisos.empty() ? idioma::preencher("nenhum sample pôde ser carregado")
                                           : idioma::preencher("nenhum sample pôde ser carregado: {0}", {d.avisos[0]}));
    co_return d;
}

// The working regions, their index-parallel samples and their untouched
// copies; what the repairs made, and how they failed if they did.
struct Biblioteca::Trabalho {
    std::vector<Regiao> regioes;
    std::vector<SampleNativo> amostras;
    std::vector<Regiao> base;
    std::set<int> samples;
    std::exception_ptr erro;
};

namespace {

// The file's loop when the region names none; the whole sample when its loop is empty.
void completarLoop(Regiao &r, const SampleNativo &s) {
    if (!r.loopMode) {
        if (s.loopIni && s.loopFim) {
            r.loopMode = "loop_continuous";
            r.loopStart = *s.loopIni;
            r.loopEnd = *s.loopFim;
        } else {
            r.loopMode = "no_loop";
        }
    } else if (r.loopMode->rfind("loop", 0) == 0 && !r.loopStart && s.loopIni && s.loopFim) {
        r.loopStart = *s.loopIni;
        r.loopEnd = *s.loopFim;
    }
    if (r.loopMode->rfind("loop", 0) == 0 && r.loopStart.value_or(0) >= r.loopEnd.value_or(0)) {
        if (!r.loopStart) r.loopStart = 0;
        r.loopEnd = s.frames;
    }
}

// A loop [ini, fim) of a sample of n frames, as it lies in the reversed copy.
template <class T>
void espelharLoop(std::optional<T> &ini, std::optional<T> &fim, T n) {
    if (!ini || !fim) return;
    const T i = std::clamp(*ini, T(0), n), f = std::clamp(*fim, T(0), n);
    ini = n - f;
    fim = n - i;
}

// A region played from a reversed copy of its sample: it starts where the
// original's played part ends, its offset counts backward from there, and
// its loop covers the same sound.
void espelhar(Regiao &r, int frames) {
    const std::int64_t n = frames;
    const std::int64_t fimTocado = r.end > 0 ? std::min(r.end, n) : n;
    r.offset = std::min(n - fimTocado + r.offset, n);
    r.end = 0;
    if (r.loopMode->rfind("loop", 0) == 0) espelharLoop(r.loopStart, r.loopEnd, n);
}

}  // namespace

// Pairs each region with its decoded sample (a region without one is
// dropped), completes its loop, runs the load-time repairs and keeps each
// region's copy for edits to fall back to. Runs on a worker: a failure comes
// back in the result, with the samples made until then.
Biblioteca::Trabalho Biblioteca::repararRegioes(std::vector<Regiao> regioes,
                                                const std::map<std::string, SampleNativo> &decodificados,
                                                bool mapeado) {
    Trabalho t;
    try {
        repararRegioes(std::move(regioes), decodificados, mapeado, t);
    } catch (...) {
        t.erro = std::current_exception();
    }
    return t;
}

void Biblioteca::repararRegioes(std::vector<Regiao> regioes, const std::map<std::string, SampleNativo> &decodificados,
                                bool mapeado, Trabalho &t) {
    t.regioes.reserve(regioes.size());
    t.amostras.reserve(regioes.size());
    std::map<int, std::optional<SampleNativo>> reversos;
    for (auto &r : regioes) {
        auto d = decodificados.find(r.sample);
        if (d == decodificados.end()) continue;
        SampleNativo s = d->second;
        completarLoop(r, s);
        if (r.reverso) {
            auto &rev = reversos[s.handle];
            if (!rev) {
                const int h = nativo::se_sample_reverso(s.handle);
                if (h > 0) {
                    t.samples.insert(h);
                    rev = s;
                    rev->handle = h;
                    espelharLoop(rev->loopIni, rev->loopFim, s.frames);
                }
            }
            if (rev) {
                espelhar(r, s.frames);
                s = *rev;
            }
        }
        t.regioes.push_back(std::move(r));
        t.amostras.push_back(s);
    }
    cruzarLoops(t.regioes, t.amostras);
    for (const auto &s : t.amostras) t.samples.insert(s.handle);
    if (mapeado) corrigirOitava(t.regioes, t.amostras);
    estenderBordas(t.regioes);
    cobrirForcas(t.regioes);
    for (std::size_t i = 0; i < t.regioes.size(); ++i) {
        Regiao &r = t.regioes[i];
        if (!r.detectar) continue;
        const double p = nativo::se_sample_pitch(t.amostras[i].handle);
        if (p > 0) {
            r.keycenter = std::int64_t(std::round(p));
            r.tune = (double(r.keycenter) - p) * 100.0;
        }
    }
    t.base.reserve(t.regioes.size());
    for (const auto &r : t.regioes) t.base.push_back(r.copia());
}

std::shared_ptr<Cota> Biblioteca::cotaPara(const std::string &ref, std::set<std::string> emUso) const {
    for (const auto &r : referenciasEmUso()) emUso.insert(r);
    // What stays loaded whatever this load makes: eviction spares what is in use.
    double fixo = 0;
    for (const auto &[k, inst] : carregados)
        if (k != ref && emUso.count(k)) fixo += double(inst->bytes);
    for (const auto &inst : avulsos_) fixo += double(inst->bytes);
    return std::make_shared<Cota>(emCarga_, std::int64_t(orcamentoRam - fixo), maiorSample());
}

Tarefa<Instrumento> Biblioteca::montar(std::string ref, std::set<std::string> emUso, Progresso progresso) {
    pararSeEncerrando();
    const Contagem emCurso(montagens_);
    // At quit a load stops at its next step (each batch of samples reports progress).
    progresso = [this, p = std::move(progresso)](double f, const std::string &t) {
        pararSeEncerrando();
        p(f, t);
    };
    const auto busca = acharOrigem(ref, progresso);
    const std::shared_ptr<Origem> origem = co_await busca;
    pararSeEncerrando();
    Feitos feitos;
    // Held until the instrument is published: from then on its samples count as loaded.
    const std::shared_ptr<Cota> cota = cotaPara(ref, std::move(emUso));
    try {
        const auto decodificacao = decodificarAmostras(*origem, cota, progresso, feitos);
        Decodificados d = co_await decodificacao;
        const std::map<std::string, SampleNativo> decodificados = std::move(d.amostras);
        // Loads that finish together publish one per turn of the event loop,
        // so they never hold the UI thread all at once.
        const std::optional<Tarefa<void>> anterior = vezDePublicar_;
        const PassarAVez minhaVez;
        vezDePublicar_ = minhaVez.feita.tarefa();
        // The repairs and copies of a large preset take several ms: a worker does them.
        const auto reparo =
            noFundo([regioes = std::move(origem->regioes), decodificados, mapeado = origem->mapeado]() mutable {
                return std::make_shared<Trabalho>(repararRegioes(std::move(regioes), decodificados, mapeado));
            });
        // Shared, not copied: the regions are moved on as they are.
        const std::shared_ptr<Trabalho> feito = co_await reparo;
        Trabalho t = std::move(*feito);
        feitos.samples.merge(t.samples);
        if (t.erro) std::rethrow_exception(t.erro);
        if (anterior) co_await *anterior;
        Instrumento inst = publicar(ref, *origem, std::move(t), feitos);
        inst->avisos = std::move(d.avisos);
        co_return inst;
    } catch (...) {
        feitos.liberar();
        throw;
    }
}

Tarefa<std::shared_ptr<Biblioteca::Origem>> Biblioteca::acharOrigem(std::string ref, Progresso progresso) {
    const Referencia rf = lerReferencia(ref);
    const std::string id = rf.base.size() >= 2 ? rf.base.substr(2) : "";
    auto o = std::make_shared<Origem>();
    // Named locals: temporaries inside a co_await expression are unsafe with GCC 12.
    std::function<Tarefa<std::shared_ptr<FonteAberta>>()> abrirSf;

    if (rf.base.rfind("f:", 0) == 0) {
        const Json *e = entradaCatalogo(id);
        if (!e) throw ErroFormato(idioma::preencher("instrumento embutido não encontrado: {0}", {id}));
        o->nome = e->at("name").get<std::string>();
        o->autoLoop = e->value("autoLoop", false) == true;
        if (!e->contains("url") || !(*e)["url"].is_string())
            throw ErroFormato(idioma::preencher("instrumento embutido não encontrado: {0}", {id}));
        const std::string url = (*e)["url"].get<std::string>();
        if (e->value("format", "") == "sf2") {
            const std::string chave = chaveAsset(url);
            if (pastaAssets)
                abrirSf = abridorDeArquivo([arquivo = *pastaAssets / chave] { return arquivo; });
            else
                abrirSf = [ler = lerAsset, chave] { return abrirDeBytes(ler, chave); };
        } else {
            const std::string pastaSfz = util::pastaDe(url);
            const auto leitura = lerAsset(chaveAsset(url));
            auto bytes = co_await leitura;
            const auto leituraSfz = lerSfzComIncludes(
                std::move(bytes), "",
                [ler = lerAsset, pastaSfz](const std::string &c) { return includeDoCatalogo(ler, pastaSfz, c); });
            const auto lido = co_await leituraSfz;
            avisarSfz(url, *lido);
            o->regioes = std::move(lido->regioes);
            o->buscar = [ler = lerAsset, pastaSfz](const std::string &k) {
                return ler(chaveAsset(util::juntar(pastaSfz, k)));
            };
            co_return o;
        }
    } else {
        const Json *e = importado(id);
        if (!e) throw ErroFormato(idioma::preencher("instrumento importado não encontrado (foi apagado?)"));
        o->nome = e->at("nome").get<std::string>();
        o->mapeado = e->value("auto", false) == true;
        o->nivel = nivelDe(*e, rf);
        const fs::path pastaInst = *pasta / id;
        if (e->value("tipo", "") == "sf2") {
            abrirSf = abridorDeArquivo([pastaInst] { return arquivoDaPasta(pastaInst, "font.sf2"); });
        } else {
            // Copied: the list may be reloaded while a worker reads them.
            const auto zonas = std::make_shared<const Json>((*e)["regioes"]);
            const auto arquivos = std::make_shared<const Json>((*e)["arquivos"]);
            o->fazer = [pastaInst, arquivos](const std::string &k, Cota &cota) {
                const auto arquivo = arquivos->find(k);
                if (arquivo == arquivos->end()) throw ErroFormato("sample sem arquivo: " + k);
                return decodificarArquivoNaCota(arquivoDaPasta(pastaInst, arquivo->get<std::string>()), k, cota);
            };
            const auto leitura = noFundo([zonas, id] { return regioesDeJson(*zonas, id); });
            const RegioesLidas regioes = co_await leitura;
            o->regioes = std::move(*regioes);
            co_return o;
        }
    }

    // A SoundFont: opened once per file and shared, one preset converted on a worker.
    progresso(0.0, idioma::preencher("abrindo timbre…"));
    const auto aberta = fonte(rf.base, abrirSf);
    const std::shared_ptr<FonteAberta> f = co_await aberta;
    const formatos::PresetSf preset = escolherPreset(*f->sf, rf.bancoPrograma);
    if (!preset.nome.empty()) o->nome = preset.nome;
    const auto conversao =
        noFundo([f, preset] { return std::make_shared<std::vector<Regiao>>(f->sf->regioes(preset)); });
    const RegioesLidas regioes = co_await conversao;
    o->regioes = std::move(*regioes);
    o->fazer = amostraSf(f);
    co_return o;
}

Instrumento Biblioteca::publicar(const std::string &ref, const Origem &origem, Trabalho trabalho,
                                 Feitos &feitos) const {
    auto inst = std::make_shared<InstrumentoCarregado>(ref, origem.nome, std::move(trabalho.regioes),
                                                       std::move(trabalho.base), std::move(trabalho.amostras));
    inst->autoLoop = origem.autoLoop;
    inst->nivel = origem.nivel;
    const Json ed = edicoes(ref);
    if (ed["inst"].contains("autoLoop") && ed["inst"]["autoLoop"].is_boolean()) inst->autoLoop = ed["inst"]["autoLoop"];
    if (inst->autoLoop) autoLoop(*inst);

    std::set<int> distintos;
    for (const auto &s : inst->amostras)
        if (distintos.insert(s.handle).second) inst->bytes += std::int64_t(s.frames) * s.canais * 2;
    // Samples no region plays any more (replaced by copies) go now.
    std::vector<int> sobras;
    for (int h : feitos.samples)
        if (!distintos.count(h)) sobras.push_back(h);
    liberarSamples(sobras);
    feitos.samples = distintos;

    std::vector<double> rel;
    for (const auto &r : inst->regioes)
        if (r.trigger == "attack" && !r.noise) rel.push_back(r.release);
    std::sort(rel.begin(), rel.end());
    inst->release = rel.empty() ? 0.3 : rel[rel.size() / 2];

    std::map<std::string, int> curvas;
    std::vector<float> buf;
    for (std::size_t i = 0; i < inst->regioes.size(); ++i) {
        const auto &c = inst->regioes[i].velcurve;
        if (!c || c->size() < formatos::kPontosCurva) continue;
        std::string k;
        for (int p : {1, 32, 64, 96, 127}) k += std::to_string((*c)[std::size_t(p)]) + "|";
        auto [it, novo] = curvas.emplace(k, int(curvas.size()));
        if (novo) buf.insert(buf.end(), c->begin(), c->begin() + formatos::kPontosCurva);
        inst->indiceCurva[i] = it->second;
    }
    std::vector<SeRegion> recs;
    recs.reserve(inst->regioes.size());
    for (std::size_t i = 0; i < inst->regioes.size(); ++i) recs.push_back(preencher(*inst, i));
    const int h =
        nativo::se_inst_create(recs.data(), int(recs.size()), buf.empty() ? nullptr : buf.data(), int(curvas.size()));
    if (h <= 0) throw ErroFormato(idioma::preencher("o núcleo de áudio recusou o instrumento ({0})", {h}));
    feitos.instrumento = h;
    inst->handle = h;
    aplicarEdicoes(*inst);
    return inst;
}

void Biblioteca::autoLoop(InstrumentoCarregado &inst) const {
    for (std::size_t i = 0; i < inst.regioes.size(); ++i) {
        Regiao &r = inst.regioes[i];
        if (r.trigger != "attack" || r.noise || r.loopMode != "no_loop") continue;
        const int h = inst.amostras[i].handle;
        auto it = inst.loopsAuto.find(h);
        if (it == inst.loopsAuto.end()) {
            std::int32_t lp[2] = {0, 0};
            if (nativo::se_sample_autoloop(h, lp) == 0) continue;
            it = inst.loopsAuto.emplace(h, std::pair{int(lp[0]), int(lp[1])}).first;
        }
        for (Regiao *alvo : {&r, &inst.regioesBase[i]}) {
            alvo->loopMode = "loop_continuous";
            alvo->loopStart = it->second.first;
            alvo->loopEnd = it->second.second;
        }
    }
}

void Biblioteca::garantirLoop(const Instrumento &inst) {
    if (!inst || inst->autoLoop) return;
    inst->autoLoop = true;
    autoLoop(*inst);
    aplicarEdicoes(*inst);
}

}  // namespace nucleo

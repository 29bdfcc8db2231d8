// Lines of file names, each optionally followed by a tab and a stored root
// note: the hand matchers agree with the patterns as regular expressions, and
// the mapping's velocity bands and key ranges tile the keyboard.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "automap.h"
#include "automap_regex.h"
#include "caminho.h"
#include "numero.h"

namespace {

using formatos::Regiao;

// std::regex recurses per character: long names would only test its stack.
constexpr std::size_t kMaxNome = 64;
constexpr std::size_t kMaxArquivos = 256;

void exigir(bool condicao) {
    if (!condicao) std::abort();
}

std::vector<formatos::automap::ArquivoSolto> arquivosDe(std::string_view texto) {
    std::vector<formatos::automap::ArquivoSolto> arquivos;
    while (!texto.empty() && arquivos.size() < kMaxArquivos) {
        const std::size_t fim = std::min(texto.find('\n'), texto.size());
        std::string_view linha = texto.substr(0, fim);
        texto.remove_prefix(std::min(fim + 1, texto.size()));
        std::optional<int> raiz;
        if (const std::size_t tab = linha.find('\t'); tab != std::string_view::npos) {
            if (const auto n = formatos::numeroOpcional(linha.substr(tab + 1))) raiz = formatos::saturarInt(*n);
            linha = linha.substr(0, tab);
        }
        arquivos.push_back({std::string(linha.substr(0, kMaxNome)), raiz});
    }
    return arquivos;
}

// Regions of one note share everything but the sample and their position.
bool mesmaNota(const Regiao &a, const Regiao &b) {
    return a.trigger == b.trigger && a.lovel == b.lovel && a.hivel == b.hivel && a.lokey == b.lokey &&
           a.hikey == b.hikey && a.keycenter == b.keycenter && a.seqLength == b.seqLength;
}

// Attack regions then release regions; in each, layers in ascending bands,
// notes in ascending key ranges meeting without gaps, files of a note in a
// round robin. A note's range holds the note whenever the note is playable.
void conferirMapeado(const std::vector<Regiao> &regioes) {
    const Regiao *notaAnterior = nullptr;
    for (std::size_t i = 0; i < regioes.size();) {
        const Regiao &r = regioes[i];
        std::size_t fim = i + 1;
        while (fim < regioes.size() && regioes[fim].seqPosition != 1) ++fim;
        for (std::size_t k = i; k < fim; ++k) {
            exigir(mesmaNota(regioes[k], r) && regioes[k].seqPosition == std::int64_t(k - i + 1));
        }
        exigir(r.seqLength == std::int64_t(fim - i));
        exigir(r.noise == (r.trigger == "release"));
        if (r.keycenter >= 0 && r.keycenter <= 127) exigir(r.lokey <= r.keycenter && r.keycenter <= r.hikey);
        const bool novaLista = !notaAnterior || notaAnterior->trigger != r.trigger;
        if (novaLista) {
            if (notaAnterior) exigir(notaAnterior->hivel == 127 && notaAnterior->hikey == 127);
            exigir(r.lovel == 0 && r.lokey == 0);
        } else if (r.lovel == notaAnterior->lovel && r.hivel == notaAnterior->hivel &&
                   r.lokey == notaAnterior->hikey + 1) {
            exigir(r.keycenter > notaAnterior->keycenter);  // the next note of a layer
        } else {
            // The next layer.
            exigir(notaAnterior->hikey == 127 && r.lokey == 0 && r.lovel == notaAnterior->hivel + 1);
        }
        notaAnterior = &r;
        i = fim;
    }
    if (notaAnterior) exigir(notaAnterior->hivel == 127 && notaAnterior->hikey == 127);
}

void conferir(const std::vector<formatos::automap::ArquivoSolto> &arquivos, const formatos::ResultadoParse &r) {
    std::multiset<std::string> caminhos;
    for (const auto &a : arquivos) caminhos.insert(a.caminho);
    for (const auto &regiao : r.regioes) {
        const auto it = caminhos.find(regiao.sample);
        exigir(it != caminhos.end());
        caminhos.erase(it);
    }
    if (r.resumo.tipo == formatos::Resumo::Tipo::porNome) {
        conferirMapeado(r.regioes);
    } else if (r.resumo.tipo == formatos::Resumo::Tipo::sampleUnico) {
        exigir(arquivos.size() == 1 && r.regioes.size() == 1 && r.regioes[0].detectar);
    } else {
        exigir(r.regioes.size() == std::min(arquivos.size(), formatos::automap::kTeclasKit));
        for (std::size_t i = 0; i < r.regioes.size(); ++i) {
            const Regiao &g = r.regioes[i];
            exigir(g.lokey == 36 + std::int64_t(i) && g.hikey == g.lokey && g.keycenter == g.lokey);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const auto arquivos = arquivosDe(std::string_view(reinterpret_cast<const char *>(dados), tamanho));
    for (const auto &a : arquivos) {
        const std::string nome = formatos::semExtensao(a.caminho);
        exigir(teste::porCasadores(nome) == teste::porRegex(nome));
    }
    conferir(arquivos, formatos::automap::mapearAutomatico(arquivos));
    return 0;
}

/*
 * Turns paths written with either separator into relative "/" keys and cuts them into folder, name
 * and extension. Cleaning happens in normCaminho, which juntar passes its result through. The name
 * and extension functions accept both separators, but pastaDe splits only at "/", so a path that
 * may hold backslashes has to be normalised before it gets there.
 */
#include "caminho.h"

#include <vector>

#include "texto.h"

namespace formatos {
namespace {

std::string_view soNome(std::string_view caminho) {
    const auto barra = caminho.find_last_of("/\\");
    return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

}  // namespace

std::string normCaminho(std::string_view caminho) {
    std::vector<std::string_view> partes;
    // The segments in partes are views into this copy, so it must stay alive and unchanged until
    // saida is built.
    std::string barras(caminho);
    for (char &c : barras) {
        if (c == '\\') c = '/';
    }
    std::string_view resto = barras;
    while (!resto.empty()) {
        const std::size_t fim = resto.find('/');
        const std::string_view parte = resto.substr(0, fim);
        resto = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 1);
        if (parte.empty() || parte == ".") continue;
        if (parte == "..") {
            if (!partes.empty()) partes.pop_back();
            continue;
        }
        partes.push_back(parte);
    }
    std::string saida;
    for (const auto parte : partes) {
        if (!saida.empty()) saida += '/';
        saida += parte;
    }
    return saida;
}

std::string juntar(std::string_view pasta, std::string_view nome) {
    if (pasta.empty()) return normCaminho(nome);
    std::string junto(pasta);
    junto += '/';
    junto += nome;
    return normCaminho(junto);
}

std::string pastaDe(std::string_view caminho) {
    const std::size_t barra = caminho.rfind('/');
    return barra == std::string_view::npos ? std::string{} : std::string(caminho.substr(0, barra));
}

std::string nomeArquivo(std::string_view caminho) { return std::string(soNome(caminho)); }

std::string semExtensao(std::string_view caminho) {
    const std::string_view nome = soNome(caminho);
    // Only the last dot cuts: "a.b.wav" gives "a.b". Without a dot rfind returns npos and substr
    // keeps the whole name.
    return std::string(nome.substr(0, nome.rfind('.')));
}

std::string extensao(std::string_view caminho) {
    const std::string_view nome = soNome(caminho);
    const auto ponto = nome.rfind('.');
    return ponto == std::string_view::npos ? std::string() : minusculas(nome.substr(ponto + 1));
}

}  // namespace formatos

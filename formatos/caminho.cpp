#include "caminho.h"

#include <vector>

namespace formatos {

std::string normCaminho(std::string_view caminho) {
    std::vector<std::string_view> partes;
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

}  // namespace formatos

#pragma once

// Stands in for the open-file and choose-folder dialogs: each call answers
// what the test set (empty: the user cancelled) and records its title.
// aoAbrir runs while the dialog is "open", as a user could act meanwhile.

#include "nucleo/servicos/seletor_arquivos.h"

#include <functional>
#include <string>
#include <vector>

namespace apoio {

class SeletorArquivosFalso final : public nucleo::SeletorArquivos {
public:
    std::vector<std::string> arquivos;
    std::string pasta;
    std::vector<std::string> titulos;
    std::function<void()> aoAbrir;

    std::vector<std::string> abrirArquivos(const std::string &titulo, const std::vector<std::string> &) override {
        abrir(titulo);
        return arquivos;
    }
    std::string escolherPasta(const std::string &titulo) override {
        abrir(titulo);
        return pasta;
    }

private:
    void abrir(const std::string &titulo) {
        titulos.push_back(titulo);
        if (aoAbrir) aoAbrir();
    }
};

}  // namespace apoio

#pragma once

// Stands in for the open-file and choose-folder dialogs: each call answers
// what the test set (empty: the user cancelled) and records its title, and
// the open-file dialog its filters. aoAbrir runs while the dialog is "open",
// as a user could act meanwhile.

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
    std::vector<std::string> filtros;  // of the last open-file dialog
    std::function<void()> aoAbrir;

    std::vector<std::string> abrirArquivos(const std::string &titulo, const std::vector<std::string> &f) override {
        filtros = f;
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

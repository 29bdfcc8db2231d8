#pragma once
// Open-file and choose-folder dialogs, used by the library import.
#include <string>
#include <vector>

namespace nucleo {

class SeletorArquivos {
public:
    virtual ~SeletorArquivos() = default;
    // Chosen files, empty when the user cancels. Filters as "Name (*.ext *.ext)".
    virtual std::vector<std::string> abrirArquivos(const std::string &titulo,
                                                   const std::vector<std::string> &filtros) = 0;
    // Chosen folder, empty when the user cancels.
    virtual std::string escolherPasta(const std::string &titulo) = 0;
};

}  // namespace nucleo

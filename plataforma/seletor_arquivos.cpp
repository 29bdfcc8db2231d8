// Open-file and choose-folder dialogs through QFileDialog.
#include <QFileDialog>

#include "plataforma/plataforma.h"

namespace {

class SeletorQt final : public nucleo::SeletorArquivos {
public:
    std::vector<std::string> abrirArquivos(const std::string &titulo,
                                           const std::vector<std::string> &filtros) override {
        // Filters are joined the way QFileDialog splits them: "A (*.a)" and "B (*.b)" become "A
        // (*.a);;B (*.b)", two choices in the dialog.
        QStringList lista;
        for (const auto &f : filtros) lista << QString::fromStdString(f);
        // Stays empty when the user cancels. The call returns only once the dialog is closed.
        std::vector<std::string> escolhidos;
        for (const QString &arquivo : QFileDialog::getOpenFileNames(nullptr, QString::fromStdString(titulo), QString(),
                                                                    lista.join(QStringLiteral(";;"))))
            escolhidos.push_back(arquivo.toStdString());
        return escolhidos;
    }
    std::string escolherPasta(const std::string &titulo) override {
        // A cancelled dialog gives a null QString, which becomes an empty string here.
        return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(titulo)).toStdString();
    }
};

}  // namespace

std::unique_ptr<nucleo::SeletorArquivos> plataforma::seletorArquivos() { return std::make_unique<SeletorQt>(); }

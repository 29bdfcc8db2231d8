// Open-file and choose-folder dialogs through QFileDialog.
#include <QFileDialog>

#include "plataforma/plataforma.h"

namespace {

class SeletorQt final : public SeletorArquivos {
public:
    QStringList abrirArquivos(const QString& titulo, const QStringList& filtros) override {
        return QFileDialog::getOpenFileNames(nullptr, titulo, QString(), filtros.join(QStringLiteral(";;")));
    }
    QString escolherPasta(const QString& titulo) override {
        return QFileDialog::getExistingDirectory(nullptr, titulo);
    }
};

}  // namespace

std::unique_ptr<SeletorArquivos> plataforma::seletorArquivos() { return std::make_unique<SeletorQt>(); }

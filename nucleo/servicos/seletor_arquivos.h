#pragma once
// Open-file and choose-folder dialogs, used by the library import.
#include <QString>
#include <QStringList>

class SeletorArquivos {
public:
    virtual ~SeletorArquivos() = default;
    // Chosen files, empty when the user cancels. Filters as "Name (*.ext *.ext)".
    virtual QStringList abrirArquivos(const QString& titulo, const QStringList& filtros) = 0;
    // Chosen folder, empty when the user cancels.
    virtual QString escolherPasta(const QString& titulo) = 0;
};

#pragma once
// Paragraphs and text fields of the pages.
#include <QString>

#include "ui/tema/tema.h"

class QLabel;
class QLineEdit;

namespace controles {

// A paragraph of plain text in a style's font and colour, wrapping.
QLabel *paragrafo(const QString &texto, const tema::Estilo &estilo);
// A one-line text field of the pages: sunk, frameless, in the mono face of a size.
QLineEdit *campoDaPagina(double tamanho);

}  // namespace controles

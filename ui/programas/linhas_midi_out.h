#pragma once
// The rows of the MIDI OUT editor as the user types them, and the messages
// they make. Nothing is refused: numbers out of range are clamped, a row
// without a usable program number is dropped.
#include <QString>
#include <optional>
#include <vector>

#include "nucleo/estado/presets.h"

namespace programas {

struct LinhaMidiOut {
    QString canal = QStringLiteral("1");
    QString programa = QStringLiteral("1");  // as the device shows it, 1..128
    QString msb, lsb;                        // empty: not sent
    bool operator==(const LinhaMidiOut &) const = default;
};

// A whole number: an optional sign and digits, nothing else (blanks around
// are trimmed); digits past what an int holds saturate, so a long number
// still lands on the nearest end of the range.
std::optional<int> inteiro(const QString &texto);

// The messages of the rows kept, in row order.
std::vector<nucleo::MensagemMidi> lerLinhas(const std::vector<LinhaMidiOut> &linhas);

// The row that shows a stored message.
LinhaMidiOut linhaDe(const nucleo::MensagemMidi &mensagem);

}  // namespace programas

/*
 * Turns the typed MIDI OUT rows into stored messages and back. Each field goes through one strict
 * number parser and is then clamped, so unreadable text becomes a default or drops its row.
 * Program numbers shift by one between the two forms, and -1 stands for a blank bank value.
 */
#include "ui/programas/linhas_midi_out.h"

#include <algorithm>
#include <climits>

namespace programas {

std::optional<int> inteiro(const QString &texto) {
    const QString t = texto.trimmed();
    int i = 0;
    const bool negativo = t.startsWith(QLatin1Char('-'));
    if (negativo || t.startsWith(QLatin1Char('+'))) i = 1;
    // Blank text or a lone sign has no digits and gives no number.
    if (i >= t.size()) return std::nullopt;
    long long valor = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // Capped at each digit, so the product never passes ten times INT_MAX and long long cannot
        // overflow.
        valor = std::min<long long>(valor * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return int(negativo ? -valor : valor);
}

std::vector<nucleo::MensagemMidi> lerLinhas(const std::vector<LinhaMidiOut> &linhas) {
    std::vector<nucleo::MensagemMidi> mensagens;
    for (const LinhaMidiOut &l : linhas) {
        const std::optional<int> programa = inteiro(l.programa);
        if (!programa) continue;  // a bank without a program change cannot be stored
        // Typed 1 is stored as 0 and 128 as 127; 200 ends at 127 too.
        mensagens.push_back({{"ch", std::clamp(inteiro(l.canal).value_or(1), 1, 16)},
                             {"pc", std::clamp(*programa - 1, 0, 127)},
                             {"msb", std::clamp(inteiro(l.msb).value_or(-1), -1, 127)},
                             {"lsb", std::clamp(inteiro(l.lsb).value_or(-1), -1, 127)}});
    }
    return mensagens;
}

LinhaMidiOut linhaDe(const nucleo::MensagemMidi &m) {
    const auto campo = [&](const char *k, int ausente) {
        const auto it = m.find(k);
        return it == m.end() ? ausente : it->second;
    };
    // A negative bank shows as blank, which lerLinhas reads back as -1.
    const auto banco = [](int v) { return v >= 0 ? QString::number(v) : QString(); };
    return {QString::number(campo("ch", 1)), QString::number(campo("pc", 0) + 1), banco(campo("msb", -1)),
            banco(campo("lsb", -1))};
}

}  // namespace programas

#pragma once
// The application's one dark look.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace tema {

// Palette values shared by the theme and the shell.
inline constexpr QRgb fundo = 0xFF121316;       // window background
inline constexpr QRgb superficie = 0xFF1B1B1F;  // panels, bars, dialogs
inline constexpr QRgb contorno = 0xFF343538;    // outlines, inactive tracks, scroll bar thumb
inline constexpr QRgb ciano = 0xFF00E3FD;       // primary accent
inline constexpr QRgb ambar = 0xFFFFBA38;       // secondary accent
inline constexpr QRgb vermelhoErro = 0xFFFF3B30;
inline constexpr QRgb textoRotulo = 0xFFAB8985;  // labels, inactive button text

struct Tema {
    QColor fundo;
    QColor primaria, textoPrimaria;
    QColor secundaria, textoSecundaria;
    QColor erro, textoErro;
    QColor superficie, textoSuperficie;
    QColor selecao;
    QString familia;
    int espessuraRolagem;
    QColor polegarRolagem;
    QColor fundoDialogo;

    QPalette paleta() const;
    QString folhaEstilo() const;
};

// The same theme every time; building it changes nothing.
Tema temaApp();

// The monospaced face of numbers and labels: size in logical pixels, weight,
// letter spacing as a fraction of the size.
QFont mono(double tamanho, int peso = 500, double espaco = 0.06);

// Makes the theme the look of every window of the running application.
void instalar(const Tema &tema);

}  // namespace tema

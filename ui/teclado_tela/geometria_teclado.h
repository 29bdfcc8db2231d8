#pragma once
// Where the keys of the on-screen keyboard lie: the white keys of the 88-key
// range, the key area's geometry for one layout, and which key and velocity a
// point of it plays. Everything here is a pure value or a pure function.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "nucleo/base/json.h"

namespace teclado_tela {

inline constexpr int notaMinima = 21;   // A0
inline constexpr int notaMaxima = 108;  // C8
inline constexpr int totalBrancas = 52;

constexpr bool ehPreta(int nota) {
    const int classe = ((nota % 12) + 12) % 12;
    return classe == 1 || classe == 3 || classe == 6 || classe == 8 || classe == 10;
}

// The white keys from A0 to C8, ascending: index 0 is A0, 23 middle C, 51 C8.
inline constexpr std::array<int, totalBrancas> brancas = [] {
    std::array<int, totalBrancas> r{};
    int i = 0;
    for (int n = notaMinima; n <= notaMaxima; ++n)
        if (!ehPreta(n)) r[i++] = n;
    return r;
}();

// The index of a white note in brancas; -1 for any other note.
int indiceBranca(int nota);

// The zone colours: below split.1, up to split.2, from split.2 up.
inline constexpr std::array<std::uint32_t, 3> coresZona{0xFF00E3FD, 0xFFFF5A4E, 0xFFFFBA38};

}  // namespace teclado_tela

namespace teclado_tela {

// A key and the velocity a point plays it with.
struct ToqueTecla {
    int nota;
    int velocidade;
    bool operator==(const ToqueTecla &) const = default;
};

// The key area of one layout. Pixels; the first white index counts in white
// keys and may be fractional (the key at its floor is the leftmost one).
class GeometriaTeclado {
public:
    static constexpr double faixaLuz = 10;  // the light strip above the keys
    static constexpr double proporcaoPreta = 0.62;
    static constexpr double teclaMinima = 16, teclaMaxima = 72;
    static constexpr double alturaMinima = 64;

    GeometriaTeclado(double largura, double altura, double tecla, double inicio)
        : largura_(largura), altura_(altura), tecla_(tecla), inicio_(inicio) {}

    double largura() const { return largura_; }
    double altura() const { return altura_; }
    double tecla() const { return tecla_; }
    double inicio() const { return inicio_; }
    double visiveis() const { return largura_ / tecla_; }
    double inicioMaximo() const;

    GeometriaTeclado comInicio(double inicio) const { return {largura_, altura_, tecla_, inicio}; }
    GeometriaTeclado comTecla(double tecla, double inicio) const { return {largura_, altura_, tecla, inicio}; }

    // The white indexes that show, first and last.
    std::pair<int, int> brancasVisiveis() const;
    // White key i from the light strip down; black note n.
    QRectF retBranca(int indice) const;
    QRectF retPreta(int nota) const;
    double fimBandaPreta() const { return faixaLuz + proporcaoPreta * (altura_ - faixaLuz); }

    // The key under a point of the key area, or none.
    std::optional<ToqueTecla> notaEm(QPointF ponto) const;
    // 40 at the top edge of a key, 127 at its lower end.
    static int forca(double fracao);

    bool operator==(const GeometriaTeclado &) const = default;

private:
    double largura_, altura_, tecla_, inicio_;
};

// The keyboard's stored settings as they are read: a missing, non-finite or
// wrong-typed value counts as missing.
struct AjustesTeclado {
    bool visivel = true;  // only a stored false hides the keyboard
    std::optional<double> altura = std::nullopt, tecla = std::nullopt, inicio = std::nullopt;
};
AjustesTeclado ajustesTeclado(const nucleo::Json &cfg);

struct AlturaTeclado {
    double altura;  // of the key area
    double maxima;  // the most a drag may give
};
// For a window of that size, the height a drag in progress or the stored setting asks for.
AlturaTeclado alturaTeclado(QSizeF janela, std::optional<double> arrasto, std::optional<double> salva);

// The geometry of a key area largura wide in a window larguraJanela wide.
GeometriaTeclado geometriaTeclado(double largura, double altura, double larguraJanela, const AjustesTeclado &ajustes);

}  // namespace teclado_tela

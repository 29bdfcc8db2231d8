#pragma once
// The size of the main window at launch, asked for through ORVALIS_JANELA.
#include <QSize>
#include <optional>

struct TamanhoJanela {
    double largura;
    double altura;
    bool operator==(const TamanhoJanela &) const = default;
};

inline constexpr TamanhoJanela tamanhoPadrao{1440, 900};
inline constexpr QSize tamanhoMinimo{360, 560};

// "WxH" with a lower-case x; empty pieces between separators are dropped.
// Anything else, and any side that is not a positive finite number, gives
// the default size for both sides. Reads numbers the same in every locale.
TamanhoJanela lerTamanhoJanela(const char *valor);

// The requested size with each side capped by the screen's available area
// (when there is a screen), in whole logical pixels.
QSize tamanhoInicial(TamanhoJanela pedido, std::optional<QSize> disponivel);

// Whether Qt has somewhere to draw: a platform named explicitly, or an X11 or
// Wayland display. Unset and empty values count alike.
bool haEcra(const char *plataformaQt, const char *display, const char *waylandDisplay);

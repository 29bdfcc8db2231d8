#pragma once
namespace casca {

// What the window's content width decides. Labels are short whenever the
// window is not wide.
struct ClasseLargura {
    bool larga;           // side panel, long labels in the header
    bool estreita;        // bottom tab bar, narrow header and footer
    bool rodapeCompacto;  // footer without captions and range chips
    bool operator==(const ClasseLargura &) const = default;
};

inline ClasseLargura classeLargura(int largura) {
    return {.larga = largura >= 1100, .estreita = largura < 600, .rodapeCompacto = largura < 760};
}

}  // namespace casca

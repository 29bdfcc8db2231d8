#pragma once
// What the on-screen keyboard keeps apart from its widgets: the pieces that
// draw it and take its touches read and drive it here.
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <bitset>
#include <map>
#include <memory>
#include <optional>

#include "nucleo/base/json.h"
#include "nucleo/base/relogio.h"
#include "ui/teclado_tela/geometria_teclado.h"
#include "ui/teclado_tela/luzes.h"
#include "ui/teclado_tela/pintura_teclas.h"

namespace teclado_tela {

// What the keyboard keeps: its geometry, the pointers holding keys, the
// lights. Pointer ids are the touch points'; the mouse has one of its own.
class TecladoTelaState final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 idMouse = qint64(1) << 40;  // beyond any touch point id
    static constexpr int quadroMs = 16;

    explicit TecladoTelaState(QObject *parent = nullptr);
    ~TecladoTelaState() override;  // no note outlives the keyboard

    // ---- Settings ----
    // False only when the stored setting is the boolean false.
    bool visivel() const;
    void mostrar(bool mostrar);

    // ---- Layout ----
    // Reads the stored settings for a window of that size and a key area
    // largura wide; the geometry follows once the area has a width.
    void dispor(QSizeF janela, double largura);
    double altura() const { return altura_.altura; }
    double alturaMaxima() const { return altura_.maxima; }
    // None before the first layout.
    const std::optional<GeometriaTeclado> &geometria() const { return geometria_; }

    // ---- Pointers, in key-area coordinates ----
    void pressionar(qint64 id, QPointF ponto);
    void mover(qint64 id, QPointF ponto);
    void levantar(qint64 id);
    // Releases every note a pointer holds and forgets the pointers.
    void soltarTudo();
    int toques(int nota) const { return nota >= 0 && nota < 128 ? toques_[nota] : 0; }

    // ---- The bar's actions; none before the first layout ----
    void oitava(int direcao);
    void tamanho(int direcao);
    void _irNoMapa(double x, double larguraMapa, bool gravar = false);
    // A height drag: each movement since the last one, downwards positive; its end stores the height.
    void arrastarAltura(double dy);
    void terminarArrasto();

    // ---- Lights ----
    const Luzes &luzes() const { return luzes_; }
    const CoresNotas &cores() const { return cores_; }
    // The notes whose light or flash the last frame moved.
    const std::bitset<128> &mudadas() const { return mudadas_; }
    bool animando() const { return bool(quadros_); }
    // Held notes changed: the frame callback runs until the lights settle.
    void _mudou();
    void _quadro();

signals:
    void refazer();         // visibility or height changed: lay out again
    void geometriaMudou();  // the keys moved
    void luz();             // the lights of mudadas() moved
    void coresMudaram();    // a split point moved

private:
    void _tocar(int nota, int velocidade);
    void _soltar(int nota);
    void _gravar(const char *chave, const nucleo::Json &valor);
    void definirGeometria(GeometriaTeclado g);
    void atualizarCores();

    std::optional<GeometriaTeclado> geometria_;
    AlturaTeclado altura_{0, 0};
    std::optional<double> arrasto_;
    std::map<qint64, int> ponteiros_;  // pointer -> note, -1 on no key
    std::array<std::uint8_t, 128> toques_{};
    Luzes luzes_;
    CoresNotas cores_{};
    std::bitset<128> mudadas_;
    std::unique_ptr<nucleo::Temporizador> quadros_;
    std::int64_t inicioUs_ = 0, anteriorUs_ = 0;
};

}  // namespace teclado_tela

#pragma once
// The header's live readings: the tempo's unit (BPM, or EXT while a MIDI
// clock drives it), the audio load badge and the MIDI activity lights.
#include <functional>

#include "ui/casca/peca_viva.h"

namespace tema {
class Halo;
}

namespace casca {

class UnidadeTempo final : public PecaViva {
    Q_OBJECT

public:
    explicit UnidadeTempo(QWidget *parent = nullptr);
    bool externo() const { return externo_; }

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    bool externo_ = false;
};

// Red while the audio thread glitched in the last 6 s, amber while its
// recent peak load is 70% or more; otherwise it shows nothing. Its place in
// the header is kept for its widest look, so coming, going or switching never
// lays the header out again.
class AvisoCarga final : public PecaViva {
    Q_OBJECT

public:
    static constexpr std::int64_t janelaEstaloMs = 6000;
    static constexpr double cargaAlta = 0.70;

    explicit AvisoCarga(QWidget *parent = nullptr);
    // What it shows; empty while hidden.
    const QString &texto() const { return texto_; }
    QRgb cor() const;

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    enum class Modo { nada, carga, estalo };
    void ocupar();
    // The box, then the space before the lights.
    QRectF caixa() const;
    void pintarCaixa(QPainter &p) const;

    Modo modo_ = Modo::nada;
    QString texto_;
    int estalos_ = -1;
    tema::Halo *halo_;
};

// IN and OUT: each goes on with a MIDI message and off at the third poll
// tick after the last one. A tap calls acao.
class LedsMidi final : public PecaViva {
    Q_OBJECT

public:
    static constexpr int ticksAcesa = 3;

    explicit LedsMidi(std::function<void()> acao, QWidget *parent = nullptr);
    bool entrada() const { return entrada_ > 0; }
    bool saida() const { return saida_ > 0; }

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    void acender(int &contagem);

    int entrada_ = 0, saida_ = 0;
};

}  // namespace casca

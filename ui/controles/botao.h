#pragma once
// The flat button of every screen. It keeps no state of its own: whoever
// builds it decides what active means. Without an action it ignores taps,
// but an active flag still draws it active.
#include <QMargins>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "ui/base/transicao.h"
#include "ui/tema/tema.h"

class QPainter;

namespace tema {
class Halo;
}

namespace controles {

class Botao : public QWidget {
    Q_OBJECT

public:
    static constexpr int alturaMinima = 24;
    static constexpr int transicaoMs = 80;  // fill and glow; the label changes at once

    struct Opcoes {
        QRgb cor = tema::ciano;
        QRgb corTextoAtivo = tema::textoCiano;
        QMargins margem{7, 4, 7, 4};
        double tamanho = 9.5;
        bool centrado = false;
        double espaco = 0.06;  // the label's letter spacing × size
        double brilho = 0.45;  // the glow's alpha when active
    };

    Botao(QString rotulo, bool ativo, std::function<void()> acao, Opcoes opcoes, QWidget *parent = nullptr);
    Botao(QString rotulo, bool ativo = false, std::function<void()> acao = {}, QWidget *parent = nullptr)
        : Botao(std::move(rotulo), ativo, std::move(acao), Opcoes{}, parent) {}

    const QString &rotulo() const { return rotulo_; }
    bool ativo() const { return ativo_; }
    bool temAcao() const { return bool(acao_); }
    const Opcoes &opcoes() const { return opcoes_; }

    void definirRotulo(const QString &rotulo);
    void definirAtivo(bool ativo);
    void definirAcao(std::function<void()> acao);
    void definirCores(QRgb cor, QRgb corTextoAtivo);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What a button draws, for lists that paint many rows of buttons
    // themselves: its preferred size, its glow under caixa and its body in
    // caixa, lit to nivel (0 unlit .. 1 lit).
    static QSize tamanho(const QString &rotulo, const Opcoes &opcoes);
    static void pintarBrilho(QPainter &p, const QRectF &caixa, const Opcoes &opcoes, double nivel);
    static void pintarCorpo(QPainter &p, const QRectF &caixa, const QString &rotulo, bool ativo, bool comAcao,
                            const Opcoes &opcoes, double nivel);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    double nivel() const;  // 0 inactive .. 1 active, moving during the transition

    QString rotulo_;
    QSize tamanho_;  // measured once per label
    bool ativo_;
    std::function<void()> acao_;
    Opcoes opcoes_;
    double nivelInicial_;
    ui::Transicao transicao_;
    tema::Halo *halo_;
};

}  // namespace controles

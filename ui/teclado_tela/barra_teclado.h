#pragma once
// The control bar above the keys: hide, octave steps with the name of the
// first visible key, the mini-map, smaller and larger keys; a vertical drag
// anywhere on it changes the keyboard's height. Held notes light the octave
// arrows and the map; they repaint the bar, never lay it out again.
#include <QAbstractButton>
#include <QWidget>
#include <optional>

#include "ui/teclado_tela/icones_teclado.h"

namespace teclado_tela {

class TecladoTelaState;

// A 30 x 24 button of the bar, announced with its tooltip's text.
class BotaoBarra final : public QAbstractButton {
    Q_OBJECT
public:
    BotaoBarra(Icone icone, const QString &rotulo, QWidget *parent = nullptr);
    bool aceso() const { return aceso_; }
    void definirAceso(bool aceso);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    Icone icone_;
    bool aceso_ = false;
};

class MiniMapa final : public QWidget {
    Q_OBJECT
public:
    explicit MiniMapa(TecladoTelaState &estado, QWidget *parent = nullptr);
    // The press became the bar's height drag: the view goes back to where it was.
    void cancelar();

protected:
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    TecladoTelaState &estado_;
    bool pressionado_ = false;
    double inicioAntes_ = 0;  // the first white index before the press
};

class BarraTeclado final : public QWidget {
    Q_OBJECT
public:
    BarraTeclado(TecladoTelaState &estado, QWidget *parent = nullptr);

    BotaoBarra &esconder() const { return *esconder_; }
    BotaoBarra &abaixo() const { return *abaixo_; }
    BotaoBarra &acima() const { return *acima_; }
    BotaoBarra &menores() const { return *menores_; }
    BotaoBarra &maiores() const { return *maiores_; }
    MiniMapa &mapa() const { return *mapa_; }
    // The name of the first visible white key, as the bar shows it.
    QString primeiraTecla() const;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;
    // A vertical drag from a button or the mini-map is the bar's too.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void atualizar();
    // What the held notes change: the arrows' lights and the mini-map.
    void atualizarPresas();
    void comecarArrasto(const QMouseEvent *evento);
    // Whether the press has become a height drag.
    bool moverArrasto(const QMouseEvent *evento);
    // Whether a height drag ended.
    bool terminarArrastoAltura();
    QRectF areaNome() const;

    TecladoTelaState &estado_;
    BotaoBarra *esconder_, *abaixo_, *acima_, *menores_, *maiores_;
    MiniMapa *mapa_;
    // The height drag, in screen coordinates: the bar moves with the finger.
    std::optional<QPointF> inicioArrasto_;
    std::optional<double> ultimoY_;
    bool arrastando_ = false;
};

}  // namespace teclado_tela

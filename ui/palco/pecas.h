#pragma once
// What every engine card of the stage page is made of: the frame with its
// title bar and engine switch, the engine strip, the two-part row that
// stacks when narrow, and the display of the instrument in a slot.
#include <QColor>
#include <QWidget>
#include <initializer_list>
#include <string>

#include "ui/tema/tema.h"

class Barra;
class QBoxLayout;
class QPainter;
class QStackedLayout;
class Led;
class TextoLinha;
class Valor;
class QVBoxLayout;

namespace palco {

// The engine's index 0..3 from its word.
int indiceMotor(const std::string &motor);

// The ACTIVE/MUTED switch of an engine's ".on" parameter.
class ChaveMotor final : public QWidget {
    Q_OBJECT

public:
    ChaveMotor(const std::string &motor, bool destaque, QWidget *parent = nullptr);
    Led *led() const { return led_; }
    TextoLinha *texto() const { return texto_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    std::string chave_;
    QRgb cor_;
    Led *led_;
    TextoLinha *texto_;
};

// The card: title bar, then the rows 8 px apart over a dark body.
class Cartao final : public QWidget {
    Q_OBJECT

public:
    Cartao(const std::string &motor, const QString &titulo, const QString &selo, bool destaque,
           std::initializer_list<QWidget *> linhas, QWidget *parent = nullptr);
    TextoLinha *titulo() const { return titulo_; }
    ChaveMotor *chave() const { return chave_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void pintarSombra(QPainter &p) const;

    QWidget *barra_;
    TextoLinha *titulo_;
    ChaveMotor *chave_;
};

// Level, octave, bend range and the three zone switches of an engine.
class FaixaMotor final : public QWidget {
    Q_OBJECT

public:
    explicit FaixaMotor(const std::string &motor, QWidget *parent = nullptr);
};

// Two parts side by side by their weights from the breakpoint on, else stacked.
class LinhaDupla final : public QWidget {
    Q_OBJECT

public:
    LinhaDupla(QWidget *primeira, QWidget *segunda, int peso1, int peso2, double quebra, QWidget *parent = nullptr);
    bool ladoALado() const { return ladoALado_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void arranjar();
    static int alturaDe(const QWidget *w, int largura);

    QWidget *primeira_, *segunda_;
    int peso1_, peso2_;
    double quebra_;
    bool ladoALado_ = false;
};

// The instrument in slot 0 or 1: its source, name, loading, error or memory;
// a tap opens the chooser for the slot.
class Linhas;

class OledSlot final : public QWidget {
    Q_OBJECT

public:
    OledSlot(int slot, QRgb acento, QWidget *parent = nullptr);

    TextoLinha *fonte() const { return fonte_; }
    TextoLinha *nome() const { return nome_; }
    Linhas *erro() const { return erro_; }
    TextoLinha *carregando() const { return carregando_; }
    Barra *progresso() const { return progresso_; }
    TextoLinha *detalhe() const { return detalhe_; }
    TextoLinha *memoria() const { return memoria_; }
    Barra *barraMemoria() const { return barraMemoria_; }
    QWidget *blocoMemoria() const { return blocoMemoria_; }

private:
    void refazer();
    void refazerMemoria();

    int slot_;
    QRgb acento_;
    TextoLinha *fonte_, *nome_;
    Linhas *erro_;
    TextoLinha *carregando_;
    Barra *progresso_;
    TextoLinha *detalhe_;
    QWidget *lugarDoEstado_;
    QStackedLayout *estados_;  // 0 loading, 1 loaded (or empty)
    QWidget *blocoMemoria_;
    TextoLinha *memoria_;
    Barra *barraMemoria_;
};

// Widgets one under the other, centred, espaco apart.
QWidget *coluna(std::initializer_list<QWidget *> filhos, int espaco = 4);
// Widgets side by side sharing the width, top-aligned, espaco apart.
QWidget *linha(std::initializer_list<QWidget *> filhos, int espaco = 4);

// A caption, the knob of a key and its value text, added to a row ("DRIVE ◯ +4.0dB").
Valor *knobComValor(QBoxLayout &linha, const QString &legenda, const std::string &chave, double diametro, QRgb cor,
                    QRgb corValor, double tamanhoValor);

// Plain text wrapped into at most a number of lines, the last cut with an ellipsis.
class Linhas final : public QWidget {
    Q_OBJECT

public:
    Linhas(QString texto, tema::Estilo estilo, int maxLinhas, QWidget *parent = nullptr);
    const QString &texto() const { return texto_; }
    void definirTexto(const QString &texto);
    // The lines as drawn at the current width.
    QStringList visiveis() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QString texto_;
    tema::Estilo estilo_;
    int maxLinhas_;
};

}  // namespace palco

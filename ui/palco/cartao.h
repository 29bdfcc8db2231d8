#pragma once
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>

class QPainter;

namespace controles {
class TextoLinha;
}

namespace palco {

class ChaveMotor;

// The card: title bar, then the rows 8 px apart over a dark body.
class Cartao final : public QWidget {
    Q_OBJECT

public:
    Cartao(const std::string &motor, const QString &titulo, const QString &selo, bool destaque,
           std::initializer_list<QWidget *> linhas, QWidget *parent = nullptr);
    controles::TextoLinha *titulo() const { return titulo_; }
    ChaveMotor *chave() const { return chave_; }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void pintarSombra(QPainter &p) const;

    QWidget *barra_;
    controles::TextoLinha *titulo_;
    ChaveMotor *chave_;
};

}  // namespace palco

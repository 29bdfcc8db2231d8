#pragma once
// A piece of a screen made anew from its holders: the piece's widget is
// built by a function and replaced whole when one of them changes (at most
// once per turn of the event loop; while hidden, ahead in an idle turn:
// ui::Ligacao::adiantar). What stands around it stays as it is.
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "nucleo/base/observavel.h"

namespace ui {

class Ligacao;

class Trecho final : public QWidget {
public:
    Trecho(std::function<QWidget *()> montar, std::initializer_list<const nucleo::Notificador *> fontes,
           QWidget *parent = nullptr);

    QWidget *atual() const { return atual_; }
    Ligacao &ligacao() const { return *ligacao_; }

private:
    void refazer();

    std::function<QWidget *()> montar_;
    QWidget *atual_ = nullptr;
    Ligacao *ligacao_;
};

}  // namespace ui

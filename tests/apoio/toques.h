#pragma once

// Pointer input and colour probes for screen tests: presses, moves and
// releases sent straight to a widget (with buttons held and modifiers, which
// QTest's moves do not carry), and pixels read from what a widget draws.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace apoio {

inline void ponteiro(QWidget &w, QEvent::Type tipo, QPointF ponto, Qt::MouseButton botao = Qt::LeftButton,
                     Qt::KeyboardModifiers mods = {}) {
    const Qt::MouseButtons apertados = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(botao);
    QMouseEvent e(tipo, ponto, w.mapToGlobal(ponto), tipo == QEvent::MouseMove ? Qt::NoButton : botao, apertados, mods);
    QApplication::sendEvent(&w, &e);
}

inline void apertar(QWidget &w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
    ponteiro(w, QEvent::MouseButtonPress, p, b);
}
inline void mover(QWidget &w, QPointF p, Qt::KeyboardModifiers mods = {}) {
    ponteiro(w, QEvent::MouseMove, p, Qt::LeftButton, mods);
}
inline void soltar(QWidget &w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
    ponteiro(w, QEvent::MouseButtonRelease, p, b);
}
inline void tocar(QWidget &w, QPointF p) {
    apertar(w, p);
    soltar(w, p);
}
inline void tocar(QWidget &w) { tocar(w, QRectF(w.rect()).center()); }

// Drags from a point by a total travel, in steps of a few pixels.
inline void arrastar(QWidget &w, QPointF de, QPointF percurso, int passos = 20, Qt::KeyboardModifiers mods = {}) {
    apertar(w, de);
    for (int i = 1; i <= passos; ++i) mover(w, de + percurso * (double(i) / passos), mods);
    soltar(w, de + percurso);
}

// A wheel turn: pixel distance (a trackpad) or notches of 120 (a mouse wheel).
inline void rolar(QWidget &w, QPoint pixels, QPoint angulo = {}) {
    const QPointF p = QRectF(w.rect()).center();
    QWheelEvent e(p, w.mapToGlobal(p), pixels, angulo, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

// What w draws (its children included) as an ARGB32 image.
inline QImage imagemDe(QWidget &w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// How many pixels of a colour a region of an image holds.
inline int pixeisDaCor(const QImage &imagem, QRect area, QRgb cor) {
    int n = 0;
    area = area.intersected(imagem.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += imagem.pixel(x, y) == cor;
    return n;
}

// Whether a pixel is a colour within a tolerance per channel: antialiased
// text seldom hits a colour exactly.
inline bool perto(QRgb p, QRgb cor, int tolerancia = 24) {
    return std::abs(qRed(p) - qRed(cor)) <= tolerancia && std::abs(qGreen(p) - qGreen(cor)) <= tolerancia &&
           std::abs(qBlue(p) - qBlue(cor)) <= tolerancia;
}

// How many pixels of a region are near a colour.
inline int pixeisPerto(const QImage &imagem, QRect area, QRgb cor, int tolerancia = 24) {
    int n = 0;
    area = area.intersected(imagem.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += perto(imagem.pixel(x, y), cor, tolerancia);
    return n;
}

// The smallest box around the pixels near a colour; empty when there are none.
inline QRect caixaPerto(const QImage &imagem, QRgb cor, int tolerancia = 24) {
    QRect caixa;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (perto(imagem.pixel(x, y), cor, tolerancia)) caixa |= QRect(x, y, 1, 1);
    return caixa;
}

// The share of what w draws that is near a colour: a lit button or a full
// bar is mostly its colour, an unlit one none of it.
inline double parteDaCor(QWidget &w, QRgb cor, int tolerancia = 24) {
    const QImage imagem = imagemDe(w);
    return double(pixeisPerto(imagem, imagem.rect(), cor, tolerancia)) / std::max(1, imagem.width() * imagem.height());
}

// The widgets inside w of a type, also of types without their own meta-object
// (findChildren would take any widget for those).
template <class T>
QList<T *> filhosDoTipo(const QWidget &w) {
    QList<T *> r;
    for (QWidget *f : w.findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(f)) r << t;
    return r;
}

}  // namespace apoio

#pragma once

// Counts the paint events some widgets get, and where they fell, in the
// coordinates of one reference widget: proof that a change repaints only
// what shows it.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace apoio {

class Pinturas final : public QObject {
public:
    // Watches each of observados and, with filhos, every widget inside them.
    Pinturas(QWidget &referencia, const std::vector<QWidget *> &observados, bool filhos = true)
        : referencia_(referencia) {
        for (QWidget *w : observados) {
            w->installEventFilter(this);
            if (filhos)
                for (QWidget *f : w->findChildren<QWidget *>()) f->installEventFilter(this);
        }
    }
    int vezes = 0;
    QRegion regiao;  // in the reference widget's coordinates

    // Where the widgets stand, in the reference widget's coordinates.
    QRegion ocupada(const std::vector<QWidget *> &ws) const {
        QRegion r;
        for (QWidget *w : ws) r += QRect(w->mapTo(&referencia_, QPoint(0, 0)), w->size());
        return r;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(o);
            ++vezes;
            regiao += static_cast<QPaintEvent *>(e)->region().translated(w->mapTo(&referencia_, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget &referencia_;
};

}  // namespace apoio

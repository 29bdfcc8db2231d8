#include "ui/base/cursor_texto.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>

#include "ui/tema/tema.h"

namespace ui {
namespace {

// The field's own caret has no width; Cursor draws the one seen.
class SemCursor final : public QProxyStyle {
public:
    SemCursor() : QProxyStyle(QApplication::style()->name()) {}
    int pixelMetric(PixelMetric m, const QStyleOption *o, const QWidget *w) const override {
        return m == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(m, o, w);
    }
};

class Cursor final : public QObject {
public:
    explicit Cursor(QLineEdit *campo) : QObject(campo), campo_(campo) {
        static SemCursor *const estilo = new SemCursor;
        campo->setStyle(estilo);
        piscar_.setInterval(std::max(1, QGuiApplication::styleHints()->cursorFlashTime() / 2));
        connect(&piscar_, &QTimer::timeout, this, [this] {
            aceso_ = !aceso_;
            campo_->update();
        });
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
            // Shown at once when the field is touched or typed into.
            aceso_ = true;
            if (piscar_.interval() > 1) piscar_.start();
            campo_->update();
            return false;
        case QEvent::FocusOut:
            piscar_.stop();
            campo_->update();
            return false;
        case QEvent::Paint:
            if (pintando_) return false;
            pintando_ = true;
            QCoreApplication::sendEvent(campo_, e);
            pintando_ = false;
            pintarCursor();
            return true;
        default: return false;
        }
    }

private:
    void pintarCursor() {
        if (!campo_->hasFocus() || !aceso_ || campo_->hasSelectedText() || campo_->isReadOnly()) return;
        const QRect r = campo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QPainter p(campo_);
        p.fillRect(QRect(r.x(), r.y(), 1, r.height()), QColor::fromRgba(tema::ciano));
    }

    QLineEdit *campo_;
    QTimer piscar_;
    bool aceso_ = true;
    bool pintando_ = false;
};

}  // namespace

void cursorCiano(QLineEdit *campo) { new Cursor(campo); }

}  // namespace ui

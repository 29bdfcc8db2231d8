#include "ui/base/cursor_texto.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "ui/tema/tema.h"

namespace ui {
namespace {

// A line edit reports its caret's box from 5 px left of the caret.
constexpr int recuoCaixaDaLinha = 5;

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
    // campo takes the focus and the keys; its text is painted on superficie,
    // where onde tells the caret's top and height and, at its left, where it stands.
    Cursor(QWidget *campo, QWidget *superficie, std::function<QRect()> onde)
        : QObject(campo), campo_(campo), superficie_(superficie), onde_(std::move(onde)) {
        piscar_.setInterval(std::max(1, QGuiApplication::styleHints()->cursorFlashTime() / 2));
        connect(&piscar_, &QTimer::timeout, this, [this] {
            aceso_ = !aceso_;
            superficie_->update();
        });
        campo->installEventFilter(this);
        if (superficie != campo) superficie->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *e) override {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
            // Shown at once when the field is touched or typed into.
            aceso_ = true;
            if (piscar_.interval() > 1) piscar_.start();
            superficie_->update();
            return false;
        case QEvent::FocusOut:
            piscar_.stop();
            superficie_->update();
            return false;
        case QEvent::Paint:
            if (objeto != superficie_ || pintando_) return false;
            pintando_ = true;
            QCoreApplication::sendEvent(superficie_, e);
            pintando_ = false;
            pintarCursor();
            return true;
        default: return false;
        }
    }

private:
    void pintarCursor() {
        if (!campo_->hasFocus() || !aceso_ || campo_->inputMethodQuery(Qt::ImReadOnly).toBool() ||
            !campo_->inputMethodQuery(Qt::ImCurrentSelection).toString().isEmpty())
            return;
        const QRect r = onde_();
        QPainter p(superficie_);
        p.fillRect(QRect(r.x(), r.y(), 1, r.height()), QColor::fromRgba(tema::ciano));
    }

    QWidget *campo_, *superficie_;
    std::function<QRect()> onde_;
    QTimer piscar_;
    bool aceso_ = true;
    bool pintando_ = false;
};

}  // namespace

void cursorCiano(QLineEdit *campo) {
    static SemCursor *const estilo = new SemCursor;
    campo->setStyle(estilo);
    new Cursor(campo, campo, [campo] {
        return campo->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(recuoCaixaDaLinha, 0);
    });
}

void cursorCiano(QPlainTextEdit *campo) {
    campo->setCursorWidth(0);
    new Cursor(campo, campo->viewport(), [campo] { return campo->cursorRect(); });
}

}  // namespace ui

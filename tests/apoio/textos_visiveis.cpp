#include "textos_visiveis.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace apoio {

namespace {

// A paint engine that draws nothing and keeps the text of every text item.
class Anotador final : public QPaintEngine {
public:
    Anotador() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override {
        if (!item.text().trimmed().isEmpty()) textos << item.text();
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList textos;
};

class Papel final : public QPaintDevice {
public:
    explicit Papel(QSize tamanho) : tamanho_(tamanho) {}
    ~Papel() override {
        if (paintingActive()) anotador_.end();
    }
    QPaintEngine *paintEngine() const override { return &anotador_; }
    QStringList textos() const { return anotador_.textos; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return tamanho_.width();
        case PdmHeight: return tamanho_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize tamanho_;
    mutable Anotador anotador_;
};

}  // namespace

QStringList textosVisiveis(QWidget &w) {
    Papel papel(w.size());
    w.render(&papel, QPoint(), QRegion(), QWidget::DrawChildren);
    return papel.textos();
}

}  // namespace apoio

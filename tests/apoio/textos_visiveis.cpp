/*
 * Collects text by rendering a widget onto a paint device whose engine discards shapes and
 * pictures and stores each text item. textosDesenhados() does the rendering and copies the list
 * out before the device goes away; the two functions after it build on that and keep only the
 * strings.
 */
#include "textos_visiveis.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollArea>
#include <QWidget>
#include <cmath>

namespace apoio {

namespace {

// A paint engine that draws nothing and keeps the text of every text item.
class Anotador final : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating transforms itself, so they stay in the
    // state that drawTextItem() reads.
    Anotador() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override {
        if (item.text().trimmed().isEmpty()) return;
        const QFont f = item.font();
        // A font set in points has a pixel size of -1 and is converted: 12 pt at 96 dpi gives 12 *
        // 96 / 72 = 16 px.
        const double fonte = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * dpi / 72.0;
        const QTransform t = state->transform();  // with the scale of every painter it passed through
        // The letters' height on the screen: the vertical scale of whatever
        // they were painted through.
        const double escala = std::hypot(t.m12(), t.m22());
        // A 16 px font painted at half scale is stored as 16 and 8.
        textos.push_back({item.text(), fonte, fonte * escala, f.letterSpacing()});
    }
    Type type() const override { return QPaintEngine::User; }

    static constexpr int dpi = 96;
    std::vector<TextoDesenhado> textos;
};

// The device that lends its engine to QPainter. paintEngine() is const but must return a writable
// engine, hence the mutable member.
class Papel final : public QPaintDevice {
public:
    explicit Papel(QSize tamanho) : tamanho_(tamanho) {}
    ~Papel() override {
        if (paintingActive()) anotador_.end();
    }
    QPaintEngine *paintEngine() const override { return &anotador_; }
    std::vector<TextoDesenhado> textos() const { return anotador_.textos; }

protected:
    int metric(PaintDeviceMetric m) const override {
        // Logical and physical resolution both report the dpi used to convert point sizes, and a
        // pixel ratio of 1 adds no scale of its own.
        switch (m) {
        case PdmWidth: return tamanho_.width();
        case PdmHeight: return tamanho_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return Anotador::dpi;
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

std::vector<TextoDesenhado> textosDesenhados(QWidget &w) {
    Papel papel(w.size());
    // DrawChildren without DrawWindowBackground renders the child widgets but not the window's
    // background.
    w.render(&papel, QPoint(), QRegion(), QWidget::DrawChildren);
    return papel.textos();
}

QStringList textosVisiveis(QWidget &w) {
    QStringList r;
    for (const TextoDesenhado &t : textosDesenhados(w)) r << t.texto;
    return r;
}

QStringList textosAoRolar(QWidget &w) {
    QStringList r = textosVisiveis(w);
    // Each area's content is rendered at its full size, free of the viewport's clipping. Text
    // already in view therefore appears twice in the list, once from w and once from its area.
    for (QScrollArea *area : w.findChildren<QScrollArea *>())
        if (area->widget() && area->isVisibleTo(&w)) r << textosVisiveis(*area->widget());
    return r;
}

}  // namespace apoio

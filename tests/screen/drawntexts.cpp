/*
 * Collects the texts a widget paints by rendering it onto a device that makes no picture. The
 * device's engine ignores shapes and images and keeps each text item with its font, in the order
 * of painting. DrawnTexts and DrawnRuns each use a fresh device of the widget's size and copy the
 * lists out before it is destroyed.
 */
#include "tests/screen/drawntexts.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace {

class RecordingEngine final : public QPaintEngine {
 public:
  // Claiming all features keeps QPainter from replacing operations by emulated ones, which could
  // bypass drawTextItem.
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    texts << item.text();
    runs.append({item.text(), item.font()});
  }
  Type type() const override { return QPaintEngine::User; }
  QStringList texts;
  QList<DrawnRun> runs;
};

class RecordingDevice final : public QPaintDevice {
 public:
  // A size of zero would make a null image without usable metrics, so 0 x 20 becomes 1 x 20.
  explicit RecordingDevice(QSize size) : like_(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  QStringList texts() const { return engine_.texts; }
  QList<DrawnRun> runs() const { return engine_.runs; }

 protected:
  int metric(PaintDeviceMetric m) const override { return like_.metric(m); }

 private:
  // QImage::metric is protected; the using line opens it so the device can answer with the image's
  // size and resolution.
  struct Image : QImage {
    using QImage::QImage;
    using QImage::metric;
  } like_;
  // Mutable because paintEngine() is const yet must hand out a writable engine.
  mutable RecordingEngine engine_;
};

}  // namespace

QStringList DrawnTexts(QWidget* widget) {
  RecordingDevice device(widget->size());
  widget->render(&device);
  return device.texts();
}

QList<DrawnRun> DrawnRuns(QWidget* widget) {
  RecordingDevice device(widget->size());
  widget->render(&device);
  return device.runs();
}

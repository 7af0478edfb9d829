#include "camera/preview.h"

#include <QPainter>
#include <QPainterPath>

QImage AimingOverlay() {
  QImage img(320, 240, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const QColor white(255, 255, 255);
  const QColor yellow(255, 220, 0);
  // Chequered strips over the lane bands (the ten top lines); the black squares stay clear.
  auto strip = [&](int left, int right) {
    for (int x = left, col = 0; x <= right; x += 5, ++col)
      for (int row = 0; row < 2; ++row)
        if ((col + row) % 2 == 0) p.fillRect(x, row * 5, qMin(5, right - x + 1), 5, white);
    p.setPen(yellow);
    p.drawRect(left, 0, right - left, 9);
  };
  strip(0, 120);
  strip(200, 319);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(yellow);
  p.drawText(QRect(0, 12, 121, 14), Qt::AlignCenter, QStringLiteral("SPUR 1"));
  p.drawText(QRect(200, 12, 120, 14), Qt::AlignCenter, QStringLiteral("SPUR 2"));
  // The separating band down the middle.
  QColor band(255, 60, 60, 110);
  p.fillRect(152, 24, 19, 216, band);
  p.save();
  p.translate(166, 140);
  p.rotate(-90);
  p.setPen(white);
  p.drawText(QRect(-60, -12, 120, 14), Qt::AlignCenter, QStringLiteral("Trennung"));
  p.restore();
  // An arrow at the top edge across the gap between the bands.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(yellow, 2));
  p.drawLine(126, 4, 194, 4);
  QPainterPath left, right;
  left.moveTo(122, 4);
  left.lineTo(130, 0);
  left.lineTo(130, 8);
  left.closeSubpath();
  right.moveTo(198, 4);
  right.lineTo(190, 0);
  right.lineTo(190, 8);
  right.closeSubpath();
  p.fillPath(left, yellow);
  p.fillPath(right, yellow);
  return img;
}

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent), overlay_(AimingOverlay()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setFrame(const QImage& frame) {
  if (frame.isNull() && frame_.isNull()) return;
  frame_ = frame;
  update();
}

void CameraPreview::setNotice(const QString& text) {
  notice_ = text;
  update();
}

void CameraPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) p.drawImage(rect(), frame_);
  p.drawImage(rect(), overlay_);
  if (frame_.isNull() && !notice_.isEmpty()) {
    const QRect area = rect().adjusted(12, 30, -12, -12);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const QRect box = p.boundingRect(area, flags, notice_).adjusted(-8, -6, 8, 6);
    p.fillRect(box, QColor(0, 0, 0, 220));
    p.setPen(Qt::white);
    p.drawText(area, flags, notice_);
  }
}

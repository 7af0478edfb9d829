/*
 * Draws the camera pictures: one widget stretches the newest frame over its whole area under a
 * fixed aiming overlay, the other fits its frame undistorted into a box. Both setFrame methods
 * keep the image and ask for a repaint, and paintEvent then draws from the stored members. A null
 * frame means that there is no picture, and this is when the notice shows. The preview's notice is
 * a child label that has to be placed again whenever frame, text or size changes, while the
 * capture box paints its notice itself.
 */
#include "camera/preview.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/fitfont.h"

QImage AimingOverlay() {
  QImage img(320, 240, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const QColor white(255, 255, 255);
  const QColor yellow(255, 220, 0);
  // Chequered strips over the lane bands (the ten top lines); the black squares stay clear.
  auto strip = [&](int left, int right) {
    // The last column is cut to the strip's end: for 0 to 120 it starts at x = 120 and is one
    // pixel wide, for 200 to 319 it starts at 315 and keeps its full five.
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
  // After the turn by -90 degrees the text runs upwards and its rectangle covers x 154 to 168 and
  // y 80 to 200, which lies inside the band. Without the restore below, the arrow would be drawn
  // in these turned coordinates.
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
  // Qt does not clear the widget before a paint, so paintEvent has to cover the whole area itself,
  // which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  lblNotice_ = new QLabel(this);
  lblNotice_->setObjectName(QStringLiteral("lblNotice"));
  lblNotice_->setWordWrap(true);
  lblNotice_->setAlignment(Qt::AlignCenter);
  lblNotice_->setTextFormat(Qt::PlainText);
  lblNotice_->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 220);"));
  lblNotice_->setMargin(4);
  lblNotice_->hide();
}

void CameraPreview::setFrame(const QImage& frame) {
  // A null frame after a null frame changes nothing. The first null frame after a picture passes,
  // so that the picture goes and the notice can come back.
  if (frame.isNull() && frame_.isNull()) return;
  frame_ = frame;
  placeNotice();
  update();
}

void CameraPreview::setNotice(const QString& text) {
  notice_ = text;
  placeNotice();
  update();
}

QRect CameraPreview::noticeRect() const {
  // isVisibleTo ignores whether the preview itself is on screen, so the answer also holds while
  // its window is hidden.
  return lblNotice_->isVisibleTo(this) ? lblNotice_->geometry() : QRect();
}

void CameraPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNotice();
}

void CameraPreview::placeNotice() {
  if (!frame_.isNull() || notice_.isEmpty()) {
    lblNotice_->hide();
    return;
  }
  // The notice stands in lane 1's half, below its finish strip, so that it keeps clear of the
  // separating band down the middle.
  const QRect room(width() * 6 / 320, height() * 30 / 240, width() * 140 / 320,
                   height() * 200 / 240);
  // The figures above scale from the overlay's 320 x 240: a 640 x 480 widget gives x 12, y 60,
  // width 280, height 400. The notice then ends at 292, before the band's left edge at 304.
  lblNotice_->setGeometry(room);
  lblNotice_->setText(notice_);
  // The inset of 4 matches the label's margin, so the text is measured in the space it really
  // gets.
  const QRect text = room.adjusted(4, 4, -4, -4);
  lblNotice_->setFont(FittedFont(font(), [&](const QFont& f) {
    // The height is left practically open so that the wrapped text reports all it needs. The width
    // is tested too because a single long word does not wrap and can stick out.
    const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, text.width(), 100000),
                                                    Qt::TextWordWrap | Qt::AlignCenter, notice_);
    return need.width() <= text.width() && need.height() <= text.height();
  }));
  lblNotice_->show();
}

void CameraPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) p.drawImage(rect(), frame_);
  // Frame and overlay are stretched into the same rectangle, so the aiming marks stay on the same
  // part of the picture at any widget size.
  p.drawImage(rect(), overlay_);
}

CapturePicture::CapturePicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CapturePicture::setFrame(const QImage& frame) {
  if (frame.isNull() && frame_.isNull()) return;
  frame_ = frame;
  update();
}

void CapturePicture::setNotice(const QString& text) {
  if (text == notice_) return;
  notice_ = text;
  update();
}

void CapturePicture::setOverlay(const QString& text, QPoint at, const QFont& font,
                                const QColor& colour) {
  overlay_ = text;
  overlayAt_ = at;
  overlayFont_ = font;
  overlayColour_ = colour;
  update();
}

QRect CapturePicture::overlayRect() const {
  if (overlay_.isEmpty()) return {};
  const QFontMetrics m(overlayFont_);
  // paintEvent draws the text into this same rectangle, so what a caller measures is where the
  // text stands.
  return QRect(overlayAt_, QSize(m.horizontalAdvance(overlay_), m.height()));
}

void CapturePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) {
    // The whole picture, undistorted, in the middle of the box.
    const QSize fit = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    // A 320 x 240 frame in a 400 x 240 box keeps its size and starts at x = 40, leaving black bars
    // at both sides.
    p.drawImage(QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit),
                frame_);
  } else if (!notice_.isEmpty()) {
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, notice_);
  }
  if (!overlay_.isEmpty()) {
    p.setFont(overlayFont_);
    p.setPen(overlayColour_);
    p.drawText(overlayRect(), Qt::AlignLeft | Qt::AlignTop, overlay_);
  }
}

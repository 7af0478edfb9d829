#pragma once
// The camera window's live picture: the newest frame, scaled to the widget, with the aiming
// overlay over it; without a picture a German notice.
#include <QImage>
#include <QWidget>

// The aiming overlay, 320 x 240, transparent where it is black: a chequered finish strip over
// each lane's band at the top, the separating band down the middle and an arrow between the
// two bands.
QImage AimingOverlay();

class CameraPreview : public QWidget {
 public:
  explicit CameraPreview(QWidget* parent = nullptr);
  void setFrame(const QImage& frame);
  const QImage& frame() const { return frame_; }
  // Shown while there is no picture.
  void setNotice(const QString& text);
  const QString& notice() const { return notice_; }
  // Where the notice stands (empty while none is shown).
  QRect noticeRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeNotice();
  QImage frame_;
  QImage overlay_;
  QString notice_;
  class QLabel* lblNotice_ = nullptr;
};

// A picture box that the capture device previews into, scaled to the box, with a line of text
// over it where the caller puts one; without a picture a German notice.
class CapturePicture : public QWidget {
 public:
  explicit CapturePicture(QWidget* parent = nullptr);
  void setFrame(const QImage& frame);
  const QImage& frame() const { return frame_; }
  void setNotice(const QString& text);
  const QString& notice() const { return notice_; }
  // The text over the picture: its top-left corner in the box, its font and colour.
  void setOverlay(const QString& text, QPoint at, const QFont& font, const QColor& colour);
  const QString& overlayText() const { return overlay_; }
  QRect overlayRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
  QString notice_;
  QString overlay_;
  QPoint overlayAt_;
  QFont overlayFont_;
  QColor overlayColour_;
};

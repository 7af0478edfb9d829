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

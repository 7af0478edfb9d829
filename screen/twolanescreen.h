#pragma once
// The two-lane screen: one panel per lane with its lap list and statistics, and the position
// panel between them. Its controls carry their design names; the main window writes them.
#include <QWidget>
#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The tyre shape: a filled circle.
class ShapeCircle : public QWidget {
 public:
  explicit ShapeCircle(QWidget* parent = nullptr);
  void setFillColor(int32_t lColor);
  int32_t fillColor() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t fill_ = 0x0080FFFF;
};

class TwoLaneScreen : public QWidget {
 public:
  explicit TwoLaneScreen(QWidget* parent = nullptr);

  // Element i is lane i (1, 2).
  std::array<QGroupBox*, 3> fra{};
  std::array<QPushButton*, 3> Cmd{};
  std::array<QLabel*, 3> picDriver{};
  std::array<QLabel*, 3> lblRound{};
  std::array<QLabel*, 3> lblGesZeit{};
  std::array<QTabWidget*, 3> SSTab{};
  std::array<QTableWidget*, 3> Grid{};
  std::array<QLabel*, 3> lblLRunde{};
  std::array<QLabel*, 3> lblSRunde{};
  std::array<QLabel*, 3> lblDurchSpeed{};
  std::array<QLabel*, 3> lblGAP{};
  std::array<QGroupBox*, 3> fraBOXSTOP{};
  std::array<QLabel*, 3> picTank{};
  std::array<QProgressBar*, 3> BSProBar{};
  std::array<QLabel*, 3> lblTopSpeed{};
  std::array<QGroupBox*, 3> fraReifen{};
  std::array<QProgressBar*, 3> ProBarReifen{};
  std::array<ShapeCircle*, 3> ShapeReifen{};
  std::array<QLabel*, 3> lblReifen{};
  QFrame* fraPos = nullptr;
  QLabel* lblZeit = nullptr;
  std::array<QGroupBox*, 3> fraPosition{};
  std::array<QLabel*, 3> lblName{};
  std::array<QFrame*, 3> PicPos{};
  std::array<QLabel*, 3> lblPOSGAP{};
  QLabel* lblRundenBestzeitAnzeigenInGap = nullptr;

  // Design captions of a fresh window (start-up saves them before it empties the labels).
  static QString DesignCaption(const char* control, int lane);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildLane(int i);
};

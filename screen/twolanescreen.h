#pragma once
// The two-lane screen: one panel per lane with its lap list and statistics, and the position
// panel between them. Its controls carry their design names; the main window writes them.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

class QFrame;
class QGroupBox;
class QProgressBar;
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

// A lane's driver button: its caption is never cut. A name too long for one line at the
// design font goes onto two lines, and the font shrinks until it fits, as the grid's cells do.
// The design font is the largest it uses; a font set from outside (the window's resizer) only
// starts a new fit.
class DriverButton : public QPushButton {
 public:
  DriverButton(const QString& text, const QFont& designFont, QWidget* parent = nullptr);
  // Hides QPushButton::setText so that every caption is fitted.
  void setText(const QString& text);
  QFont designFont() const { return base_; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fit();
  QFont base_;
  bool fitting_ = false;
  bool unfitted_ = false;  // a fit waits until it is shown
};

// A label of the position panel that wraps its text and shrinks its font, down from the
// design font, until a long name fits (a word wider than the panel would be cut otherwise).
class FitLabel : public QLabel {
 public:
  FitLabel(const QString& text, const QFont& designFont, QWidget* parent = nullptr);
  // Hides QLabel::setText so that every text is fitted.
  void setText(const QString& text);
  QFont designFont() const { return base_; }
  // The largest font from now on (the panel's texts grow with the screen).
  void setDesignFont(const QFont& font);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fit();
  QFont base_;
  bool fitting_ = false;
  bool unfitted_ = false;  // a fit waits until it is shown
};

class TwoLaneScreen : public QWidget {
 public:
  explicit TwoLaneScreen(QWidget* parent = nullptr);

  // Element i is lane i (1, 2).
  std::array<QGroupBox*, 3> fra{};
  std::array<DriverButton*, 3> Cmd{};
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
  std::array<FitLabel*, 3> lblName{};
  std::array<QFrame*, 3> PicPos{};
  std::array<FitLabel*, 3> lblPOSGAP{};
  FitLabel* lblRundenBestzeitAnzeigenInGap = nullptr;

  // Design captions of a fresh window (start-up saves them before it empties the labels).
  static QString DesignCaption(const char* control, int lane);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildLane(int i);
  double panelScale_ = 1.0;
};

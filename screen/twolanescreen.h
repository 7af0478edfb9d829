#pragma once
// The two-lane screen: one panel per lane with its lap list and statistics, and the position
// panel between them. Its controls carry their design names; the main window writes them.
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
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

// A control whose text is fitted down from a design font: at every text, size and showing,
// and when a font is set from outside (the window's resizer), which only starts a new fit.
// While hidden the fit waits: its room is not final, and every size tried loads a font.
template <class Base>
class TextFitting : public Base {
 public:
  TextFitting(const QString& text, const QFont& designFont, QWidget* parent)
      : Base(text, parent), base_(designFont) {}
  // Hides the base's setText so that every text is fitted.
  void setText(const QString& text) {
    Base::setText(text);
    fit();
  }
  QFont designFont() const { return base_; }

 protected:
  // The font that lets the text fit; twoLines says whether it takes a second line.
  virtual QFont fittedFont(bool* twoLines) const = 0;
  virtual void fitted(bool /*twoLines*/) {}

  void changeEvent(QEvent* event) override {
    Base::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fitting_) fit();
  }
  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    fit();
  }
  void showEvent(QShowEvent* event) override {
    Base::showEvent(event);
    if (unfitted_) fit();
  }
  void fit() {
    if (fitting_) return;
    if (!this->isVisible()) {
      unfitted_ = true;
      return;
    }
    unfitted_ = false;
    bool twoLines = false;
    const QFont f = fittedFont(&twoLines);
    fitting_ = true;
    if (this->font() != f) this->setFont(f);
    fitting_ = false;
    fitted(twoLines);
  }

  QFont base_;

 private:
  bool fitting_ = false;
  bool unfitted_ = false;  // a fit waits until it is shown
};

// A lane's driver button: its caption is never cut. A name too long for one line at the
// design font goes onto two lines, and the font shrinks until it fits, as the grid's cells do.
// The design font is the largest it uses.
class DriverButton : public TextFitting<QPushButton> {
 public:
  DriverButton(const QString& text, const QFont& designFont, QWidget* parent = nullptr);
  // The driver's name as typed: an "&" in it shows as itself and makes no shortcut key.
  void setName(const QString& name);

 protected:
  QFont fittedFont(bool* twoLines) const override;
  void fitted(bool twoLines) override;
  void paintEvent(QPaintEvent* event) override;
};

// A label of the position panel that wraps its text and shrinks its font, down from the
// design font, until a long name fits (a word wider than the panel would be cut otherwise).
class FitLabel : public TextFitting<QLabel> {
 public:
  FitLabel(const QString& text, const QFont& designFont, QWidget* parent = nullptr);
  // The largest font from now on (the panel's texts grow with the screen).
  void setDesignFont(const QFont& font);

 protected:
  QFont fittedFont(bool* twoLines) const override;
};

// A lap counter or race clock in the LCD digit face: one line, drawn at its design size where
// that fits and smaller where it would not. It asks the layout for no room of its own, so a
// large face never takes room from the texts beside it; its owner sets its least height.
class DigitLabel : public TextFitting<QLabel> {
 public:
  DigitLabel(const QString& text, const QFont& designFont, QWidget* parent = nullptr);
  void setDesignFont(const QFont& font);
  QSize sizeHint() const override { return minimumSizeHint(); }
  QSize minimumSizeHint() const override { return QSize(1, minimumHeight()); }

 protected:
  QFont fittedFont(bool* twoLines) const override;
};

class TwoLaneScreen : public QWidget {
 public:
  explicit TwoLaneScreen(QWidget* parent = nullptr);

  // Element i is lane i (1, 2).
  std::array<QGroupBox*, 3> fra{};
  std::array<DriverButton*, 3> Cmd{};
  std::array<QLabel*, 3> picDriver{};
  std::array<DigitLabel*, 3> lblRound{};
  std::array<QLabel*, 3> lblGesZeit{};
  std::array<QTabWidget*, 3> SSTab{};
  std::array<QTableWidget*, 3> Grid{};
  std::array<QLabel*, 3> lblLRunde{};
  std::array<QLabel*, 3> lblSRunde{};
  std::array<QLabel*, 3> lblDurchSpeed{};
  std::array<QLabel*, 3> lblGAP{};
  // The pit frames' captions ("BOXENSTOPP: Auto wird getankt!", "STRAFRUNDE Reifen
  // 'geplatzt'") stand in a label at the top of each frame, which wraps them onto the lines
  // they need: a frame title would cut them off at the frame's edge.
  std::array<QLabel*, 3> lblBOXSTOPCaption{};
  std::array<QLabel*, 3> lblReifenCaption{};
  std::array<QGroupBox*, 3> fraBOXSTOP{};
  std::array<QLabel*, 3> picTank{};
  std::array<QProgressBar*, 3> BSProBar{};
  std::array<QLabel*, 3> lblTopSpeed{};
  std::array<QGroupBox*, 3> fraReifen{};
  std::array<QProgressBar*, 3> ProBarReifen{};
  std::array<ShapeCircle*, 3> ShapeReifen{};
  std::array<QLabel*, 3> lblReifen{};
  QFrame* fraPos = nullptr;
  DigitLabel* lblZeit = nullptr;
  std::array<QGroupBox*, 3> fraPosition{};
  std::array<FitLabel*, 3> lblName{};
  std::array<QFrame*, 3> PicPos{};
  std::array<FitLabel*, 3> lblPOSGAP{};
  FitLabel* lblRundenBestzeitAnzeigenInGap = nullptr;

  // Design captions of a fresh window (start-up saves them before it empties the labels).
  static QString DesignCaption(const char* control, int lane);
  // The screen's size over the design size as its texts follow it (the smaller ratio, at
  // least half).
  double panelScale() const { return panelScale_; }
  // The statistics' texts follow the panel's scale up to 1.75 times their design size.
  static double StatisticsScale(double panelScale) { return std::min(panelScale, 1.75); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildLane(int i);
  double panelScale_ = 1.0;
};

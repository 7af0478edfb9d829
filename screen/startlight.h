#pragma once
// The start-light window frmsAmpel (five lamp columns, the side light, the logo area and STOPP)
// and the black screen frmBlack for driving in the dark.
#include <QWidget>
#include <array>

#include "race/model.h"

class QLabel;
class QPushButton;

class FrmsAmpel : public QWidget {
 public:
  explicit FrmsAmpel(QWidget* mainWindow);

  // Lamps and side light from the model.
  void render(const StartLightState& st);
  // The logo area: the file of sStartLightLogo fitted, else the built-in logo at its own size.
  void SetStartAmpelLOGO();

  QLabel* PIC(int i) const { return PIC_[static_cast<size_t>(i)]; }
  QLabel* PIC2ER() const { return PIC2ER_; }
  QLabel* PicStartAmpel() const { return PicStartAmpel_; }
  QPushButton* cmd2() const { return cmd2_; }
  // The lamp picture number each box shows now.
  int16_t lampPicture(int i) const { return shown_[static_cast<size_t>(i)]; }
  int16_t sidePicture() const { return side_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void centre();
  QWidget* main_;
  std::array<QLabel*, 5> PIC_{};
  QLabel* PIC2ER_ = nullptr;
  QLabel* PicStartAmpel_ = nullptr;
  QPushButton* cmd2_ = nullptr;
  std::array<int16_t, 5> shown_{};
  int16_t side_ = 0;
};

class FrmBlack : public QWidget {
 public:
  FrmBlack();
  // Told Ctrl+N (true) or Shift+N (false).
  std::function<void(bool)> onSwitch;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

#pragma once
// The window of the control-unit settings dialog; its rules live in cudialog.h.
#include <QWidget>
#include <array>

class OneClickGuard;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class FrmCUDialog : public QWidget {
 public:
  explicit FrmCUDialog(QWidget* parent = nullptr);
  ~FrmCUDialog() override;

  // Redraws from the model.
  void render();

  std::array<QLabel*, 3> Label1{};
  std::array<QLineEdit*, 3> txt{};
  std::array<QCheckBox*, 3> chk{};
  std::array<QScrollBar*, 3> Scroll{};
  std::array<QCheckBox*, 6> chkCar{};
  std::array<QPushButton*, 4> cmd{};
  QCheckBox* chkCarManager = nullptr;
  QLabel* lblTankV = nullptr;
  QLineEdit* txtTankV = nullptr;
  QScrollBar* VScrollTankV = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(class QCloseEvent* event) override;

 private:
  bool rendering_ = false;
  OneClickGuard* tankResetClick_ = nullptr;
};

// The width a window needs for its title in the title bar, with the window manager's icon and
// buttons beside it.
int CuDialogTitleWidth(const QString& title);

// The one dialog, created hidden on first use.
FrmCUDialog& CuDialogWindow();

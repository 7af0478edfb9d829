#pragma once
// The splash window that start-up shows while it reads the settings and starts the hardware.
#include <QPixmap>
#include <QWidget>

class QLabel;

class FrmSplash : public QWidget {
 public:
  FrmSplash();

  QLabel* lblCompanyProduct() const { return lblCompanyProduct_; }
  QLabel* lblPlatform() const { return lblPlatform_; }
  QLabel* lblVersion() const { return lblVersion_; }
  QLabel* lblDescription() const { return lblDescription_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Any other window that opens closes the splash: it stays on top of everything, and a
  // question under it would look like a hung start.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* lblCompanyProduct_ = nullptr;
  QLabel* lblPlatform_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  QLabel* lblDescription_ = nullptr;
};

// Shows the splash without waiting (a second call keeps the one window).
void ShowSplash();
// Unloads the splash; does nothing when it is already gone (a key press closes it early).
void CloseSplash();
// The splash while it is shown, else nullptr.
FrmSplash* Splash();

// The program's logo, drawn at size × size pixels.
QPixmap TalmekoLogo(int size);

#pragma once
// The link window frmDRZ: hidden for the whole run, shown in debug mode as the trace and
// test panel of the control-unit link. It renders the link's DrzModel.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class FrmDRZ : public QWidget {
 public:
  explicit FrmDRZ(QWidget* parent = nullptr);
  ~FrmDRZ() override;

  // Redraws from the model (caption, texts, trace, visibility).
  void render();

  QLineEdit* txtSende = nullptr;
  QPushButton* cmdSBefehl = nullptr;
  QCheckBox* Check1 = nullptr;
  QLineEdit* txtPort = nullptr;
  QPushButton* cmdPort = nullptr;
  QPushButton* Command1 = nullptr;
  QListWidget* List1 = nullptr;

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  bool rendering_ = false;
};

// The one link window, created hidden on first use.
FrmDRZ& DrzWindow();
// Shows the window in debug mode and hides it otherwise (start-up calls it).
void ShowDrzWindowForDebug();

#pragma once
// The capture format dialog: the connected device's formats, the one in use marked; "OK"
// switches to the chosen one. It stands in for the capture driver's own set-up dialogs and
// serves camera mode and the photo studio alike.
#include <QDialog>
#include <functional>

#include "camera/capture.h"

class QLabel;
class QListWidget;
class QPushButton;

class CaptureFormatDialog : public QDialog {
 public:
  CaptureFormatDialog(FrameSource& source, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  QLabel* info() const { return info_; }
  QPushButton* okButton() const { return ok_; }
  // "OK": asks the source for the selected format.
  void apply();

 private:
  FrameSource& source_;
  QListWidget* list_ = nullptr;
  QLabel* info_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Shows the dialog modally over parent. Tests replace the opener.
void ShowCaptureFormatDialog(FrameSource& source, QWidget* parent);
using FormatDialogOpener = std::function<void(FrameSource&, QWidget*)>;
// nullptr: the real dialog again.
void SetFormatDialogOpener(FormatDialogOpener opener);

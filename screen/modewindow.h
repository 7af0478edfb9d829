#pragma once
// The mode window frmModus: the five program modes and the limits of training and
// qualifying. Its logic is ModeWindowLoad / ModeWindowOk (race/modes.h); the window only
// shows those values and hands back what the user set.
#include <QDialog>
#include <array>

#include "race/modes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FrmModus : public QDialog {
 public:
  explicit FrmModus(QWidget* parent = nullptr);

  // What the window shows now.
  ModeWindowValues values() const;

  QRadioButton* optMod(int i) const { return optMod_[i]; }
  QCheckBox* chkTrainingMitEinstellungen() const { return chkTraining_; }
  QRadioButton* optTraning(int i) const { return optTraining_[i]; }
  QLineEdit* txtTraining() const { return txtTraining_; }
  QLabel* fraTrainigAnzahl() const { return lblTrainingUnit_; }
  QCheckBox* chkQualiMitEinstellungen() const { return chkQuali_; }
  QRadioButton* optQuali(int i) const { return optQuali_[i]; }
  QLineEdit* txtQuali() const { return txtQuali_; }
  QLabel* fraQualiAnzahl() const { return lblQualiUnit_; }
  QPushButton* cmd(int i) const { return cmd_[i]; }  // 0 "&Ok", 1 "&Abbruch"

 protected:
  // The limit boxes take typed digits, Backspace and Enter only.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ok();
  // A ticked limit outside 1 to its largest value: a message, and the box keeps the focus.
  bool limitFits(QCheckBox* check, QRadioButton* byTime, QLineEdit* box, const QString& what);

  std::array<QRadioButton*, kModeCount> optMod_{};
  QCheckBox* chkTraining_ = nullptr;
  std::array<QRadioButton*, 2> optTraining_{};
  QLineEdit* txtTraining_ = nullptr;
  QLabel* lblTrainingUnit_ = nullptr;
  QCheckBox* chkQuali_ = nullptr;
  std::array<QRadioButton*, 2> optQuali_{};
  QLineEdit* txtQuali_ = nullptr;
  QLabel* lblQualiUnit_ = nullptr;
  std::array<QPushButton*, 2> cmd_{};
};

// Shows the mode window modally over parent (made anew on each opening). True after "&Ok".
bool ShowModeWindow(QWidget* parent = nullptr);

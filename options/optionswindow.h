#pragma once
// The options window "Optionen": six pages of settings, filled once from the live settings
// when it is made. Check boxes act on the settings at once, the number boxes only through F10.
#include <QDialog>
#include <QPointer>
#include <array>

#include "options/apply.h"
#include "race/services.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

class FrmOpt : public QDialog {
 public:
  explicit FrmOpt(QWidget* parent = nullptr);
  ~FrmOpt() override;

  void OptionenDarstellen();
  void OptionenFraAnzeigen(int iIndex);
  void MSAgentEinlesen();
  // The sound entry in view: the selected row, 1 when none is selected.
  int AudioNummer() const;

  OptionsSnapshot Snapshot() const;
  // F10 and F11; both end the window.
  void CmdF10();
  void CmdF11();

  // The sound page's buttons, the logo button.
  void ChooseSound();
  void PlayChosenSound();
  void ResetSounds();
  void ChooseLogo();

  // The controls, by their numbers.
  std::array<QLineEdit*, 21> txt{};
  std::array<QCheckBox*, 21> chk{};
  std::array<QToolButton*, 6> opt{};
  std::array<QWidget*, 6> fra{};
  std::array<QLabel*, 7> lblInfo{};
  std::array<QLabel*, 7> picInfo{};
  std::array<QRadioButton*, 2> optModus{};
  std::array<QToolButton*, 3> cmdAudio{};
  std::array<QPushButton*, 2> cmd{};
  QComboBox* cmbAudio = nullptr;
  QComboBox* cmbAgent = nullptr;
  QLabel* lblSoundFile = nullptr;  // lbl(6)
  QToolButton* cmdLogo = nullptr;
  QCheckBox* chkTestBSBahnStrom = nullptr;
  QStackedWidget* pages = nullptr;

  bool bFillingControls = false;
  bool bReporterAtOpen = false;
  bool bPrintAfterClose = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void onCheck(int n, bool ticked);
  void printQuestion(bool ticked);
  void powerTest(bool ticked);
  void stopPowerTest();
  void raceKindChanged();
  void showSoundFile();
  // Ends the window: hidden at once, deleted when control is back in the event loop.
  void unload();
  // Values entered but not yet taken with F10, and what the user wants done with them when
  // the window is left another way.
  enum class Leave { Stay, Take, Drop };
  bool hasTypedChanges() const;
  Leave askAboutTyped();
  // False after the message for the first box whose value is refused; that box has the focus.
  bool typedValuesFit();

  QButtonGroup* pageGroup_ = nullptr;
  int audioRow_ = 1;
  OptionsSnapshot filled_;  // the controls as the filling left them
  bool bFilled_ = false;
  bool unloaded_ = false;
  bool placed_ = false;
};

// The options window as the race engine and the hardware wizard's save see it.
class OptionsService : public OptionsWindow {
 public:
  ~OptionsService() override;
  void ShowOptions() override;
  void OptionenSpeichern() override;
  // The window in being (hidden after the wizard's save), or nullptr.
  FrmOpt* window() const { return win_; }
  void setParentWindow(QWidget* parent) { parent_ = parent; }

 private:
  FrmOpt* ensureWindow();
  QPointer<FrmOpt> win_;
  QPointer<FrmOpt> shown_;
  QPointer<QWidget> parent_;
};

#pragma once
// The hardware set-up wizard: the window of the hardware form with its first screen (port
// list, search, OK, camera, simulation) and the pages it leads through, the input test page
// and the light-barrier controls.
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class OneClickGuard;

// What the wizard calls in windows above this folder; app/ plugs the real ones in.
class WizardHost {
 public:
  virtual ~WizardHost() = default;
  virtual void MainTitel() {}
  // The main window's multi-lane frame hidden (display type not 1).
  virtual void HideFraMore() {}
  // The start-up timer restarted with this interval.
  virtual void RestartStartupTimer(int32_t iMs) { (void)iMs; }
  virtual void ShowCameraWindow() {}
  virtual void CamAuswertungAN_AUS(bool bOn) { (void)bOn; }
  virtual void OpenControlUnitPort(int16_t iPort) { (void)iPort; }
  // iComPort or iSimulation changed: start-up's wait may end.
  virtual void PortSettingChanged() {}
};
// nullptr: nothing is called (the default).
void SetWizardHost(WizardHost* host);
WizardHost& TheWizardHost();

// The identification steps, replaceable by tests (empty: the real ones).
struct WizardProbes {
  std::function<int16_t(const QString& sName)> FindUsbBoxPort;
  std::function<QString(int16_t iComport)> TalmekoBoxDetect;
};
WizardProbes& Probes();

// Check boxes and option buttons whose long captions wrap onto further lines.
class WrapCheckBox : public QCheckBox {
 public:
  template <class... Args>
  explicit WrapCheckBox(Args&&... args) : QCheckBox(std::forward<Args>(args)...) {
    setProperty("wordWrap", true);
  }

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;
};
class WrapRadioButton : public QRadioButton {
 public:
  template <class... Args>
  explicit WrapRadioButton(Args&&... args) : QRadioButton(std::forward<Args>(args)...) {
    setProperty("wordWrap", true);
  }

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool hitButton(const QPoint& pos) const override;
};

// A check box whose mouse-down handler runs before the press changes it.
class VbCheckBox : public WrapCheckBox {
 public:
  using WrapCheckBox::WrapCheckBox;
  std::function<void()> onMouseDown;
  // A user's click: mouse-down, then the change.
  void userClick() {
    if (onMouseDown) onMouseDown();
    click();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

class WizardWindow final : public QWidget {
 public:
  explicit WizardWindow(QWidget* parent = nullptr);
  ~WizardWindow() override;

  // The first screen (twips / 15 = pixels).
  QListWidget* lstComPort = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* SuchenButton = nullptr;
  QPushButton* cmdCAM = nullptr;
  VbCheckBox* chkSim = nullptr;
  QProgressBar* ProBar = nullptr;
  QCheckBox* chkTKUSB = nullptr;

  static constexpr int kPages = 9;  // the wizard's frames 0..8
  std::array<QGroupBox*, kPages> fra{};
  std::array<QPushButton*, kPages> cmd{};
  std::array<QPushButton*, kPages> cmdz{};

  // Page 0.
  std::array<QRadioButton*, 5> OptBoxType{};  // 2 and 4
  // Page 1.
  VbCheckBox* ChkKontakte = nullptr;
  QCheckBox* chkPro_X = nullptr;
  QGroupBox* fraPro_x = nullptr;
  std::array<QRadioButton*, 6> OptPro_x{};  // 1, 2 and 5
  VbCheckBox* chkDRZ = nullptr;
  // Page 2.
  std::array<QRadioButton*, 3> OptSpurAnzahl{};
  QCheckBox* chkScreenTyp = nullptr;
  QCheckBox* chkBoxenStopp = nullptr;
  QCheckBox* chkBS_SensorPOS = nullptr;
  QCheckBox* chkBahnStrom = nullptr;
  QGroupBox* fraComport2 = nullptr;
  QComboBox* cmBComPort2 = nullptr;
  // Page 4.
  QGroupBox* fraCom1Test = nullptr;
  QGroupBox* fraCom2Test = nullptr;
  std::array<QPushButton*, 4> cmdC1Test{};
  std::array<QPushButton*, 4> cmdC2Test{};
  QCheckBox* chkPITLANE = nullptr;
  // Page 5: option k is mode k + 1.
  std::array<QRadioButton*, 4> OptTKUSB{};
  // Page 6.
  QGroupBox* fraSpurAnzahl = nullptr;
  QComboBox* cmbSpurAnzahl = nullptr;
  QCheckBox* chkTKUSB_BOXSTOPP = nullptr;
  QCheckBox* chkTKUSB_PITLANE = nullptr;
  QCheckBox* chkTKUSB_AMPEL = nullptr;
  QCheckBox* chkTKUSB_BAHNSTROM = nullptr;
  QCheckBox* chkTKUSB_RCLONG = nullptr;
  // Page 7.
  std::array<QRadioButton*, 4> optPL{};
  std::array<QLabel*, 4> PicSensor{};  // 2 and 3
  // Page 8.
  QGroupBox* fraTKUSBStatus = nullptr;
  QLabel* lblTKUSBStatus = nullptr;
  QPushButton* cmdTKUSB_INIT = nullptr;
  static constexpr int kBoxTestInputs = 8;
  std::array<QRadioButton*, kBoxTestInputs> optInputDOD4e4{};
  QCheckBox* chkOutPutDOD4e4 = nullptr;  // element 0, all outputs

  std::array<bool, 11> aPageDone{};
  std::array<bool, 11> aPageBack{};

  // Runs when a page starts to wait (tests press its buttons here).
  std::function<void(int page)> onPageWait;

  void Form_Load();
  void OKButton_Click();
  void cmdCAM_Click();
  void cmd_Click(int n);
  void cmdz_Click(int n);
  void TalmekoBoxfestlegen();
  void Hardwarefestlegen();
  void Bahnfestlegen();
  void ComportTestFestlegen();
  void ProXEinstellung();
  void TKUSB_Festlegen();
  void TKUSB_Config1();
  void TKUSB_PL();
  void TKUSB_Init_IO_Test();
  void IOTESTTK_USB(int16_t iInputNr, int16_t iKontakt);
  // vColor: red in the low byte.
  void SetlblTKUSBStatus(const QString& sText, int32_t vColor);
  void chkTKUSB_BOXSTOPP_Click();
  void chkOutPutDOD4e4_Click();
  void cmdTKUSB_INIT_Click();
  void Comport1TestAnzeige(int16_t iPuls, int16_t iKontakt);
  void Comport2TestAnzeige(int16_t iPuls);
  void cmdC1Test_Click(int index);
  void cmdC2Test_Click(int index);
  // A lamp is lit.
  static bool Lit(const QPushButton* b);

  // The program ends while a run waits on a page: the run ends there and the window is deleted
  // once it has; false when no run waits (the caller deletes it).
  bool Abandon();

  // Shown again after start-up, the first screen may be left with Esc or the window's close:
  // what its boxes changed goes back, and onCancel runs (the port the caller closed for the
  // wizard opens again). The offer ends with the run's completion, the camera or the leaving.
  void OfferCancel(std::function<void()> onCancel);
  bool CancelOffered() const { return cancel_.has_value(); }
  // Leaves the first screen as if it had not been opened; false while a run is under way or
  // nothing is offered.
  bool Cancel();

  // The pages a run showed, in order.
  QList<int> shownPages;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QGroupBox* MakePage(int n, const QString& caption, bool back);
  // The pages' controls, each group in its own file.
  void BuildHardwarePages();  // 0 to 2
  void BuildInputTestPage();  // 4
  void BuildUsbPages();       // 5 to 8
  void ShowPage(int n);
  // False when the run was abandoned (the window goes).
  bool WaitPage(int n, bool withBack);
  void BringToFront();
  // Brought back over the program's window that came in front of a waiting page.
  void KeepPageInFront();
  void SetLamp(QPushButton* b, bool lit);
  bool Page2Weiter();
  void Completion();
  // Another lap source than the control unit was chosen: its link goes, and with it what the
  // unit held of the main window (its greyed Start, its lost link on the status bar).
  void LeaveControlUnit();
  // No second port stays beside a source that does not use it.
  void DropSecondPort();
  void UsbPages(bool fromModePage);
  void ShowInitButtonWhenDisconnected();
  static int Selected(const std::array<QRadioButton*, 4>& options);
  void SetBusyButtons(bool busy);
  void RefreshPortList();
  void FitPortListFont();
  void chkPro_X_Click();
  void OptPro_x_Click(int index);
  void OptSpurAnzahl_Click(int i);
  void chkBahnStrom_Click();
  void chkBoxenStopp_Click();

  QEventLoop* waitLoop_ = nullptr;
  // A page that comes up under the mouse takes no click of the one before it.
  OneClickGuard* oneClick_ = nullptr;
  bool okRunning_ = false;
  bool fromUnit_ = false;  // the control unit was the lap source when OK was pressed
  // A lap source (port or simulation) was in force when the window was last shown.
  bool lapSourceSet_ = false;
  bool abandoned_ = false;
  int waitingPage_ = -1;  // the page a run waits on, -1 none

  // What the first screen showed and set when the cancel was offered.
  struct FirstScreen {
    int16_t iSimulation = 0;
    int16_t iSensorMode = 0;
    int16_t iComPort = 0;
    int16_t iBoxType = 0;
    bool bPitLaneSensors = false;
    bool bControlUnit = false;
    bool bBoxConnected = false;
    int selectedPort = -1;
    bool sim = false, proX = false, contacts = false, drz = false;
    int proXOption = 5;
    std::function<void()> onCancel;
    bool saved = false;  // an OK whose port was missing closed the links meanwhile
  };
  std::optional<FirstScreen> cancel_;
};

// The wizard's window, made on first use; nullptr before.
WizardWindow& WizardForm();
WizardWindow* WizardIfMade();
void DeleteWizard();

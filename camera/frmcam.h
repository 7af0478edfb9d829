#pragma once
// The camera window frmCam ("Talmeko CAM PLUGIN"): chooses the capture device, shows the live
// picture with the aiming overlay, sets the sensitivity, switches the lap detection on and
// off and, in debug mode, holds the test and teach panel. It is created once and then only
// hidden and shown; detection goes on while it is hidden.
#include <QWidget>
#include <array>

#include "camera/capture.h"
#include "camera/framebuffer.h"
#include "camera/pixel.h"
#include "core/clock.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class CameraPreview;
class CapturePicture;

class FrmCam : public QWidget {
 public:
  explicit FrmCam(FrameSource& source = CaptureSource(),
                  CameraEvents& events = DefaultCameraEvents(), QWidget* parent = nullptr);
  ~FrmCam() override;

  // Set-up of the records, the thresholds, the sliders and capture device iKameraNr.
  void KameraBildInit(int iKameraNr);
  // Detection on (true) or off.
  void CamAuswertungAN_AUS(bool bAN);
  // 0 "Konfiguration", 1 "OK".
  void CmdF_Click(int Index);
  // Lamp Index (1 or 2) dark again.
  void cmdC1Test_Click(int Index);
  void Combo1_Click();
  void chkEinstellungen_Click();
  void Timer2_Timer();
  // The test panel.
  void Command1_Click();
  // Previews the capture device into the picture box Pic, with the text "TIME" over it.
  void Command2_Click();
  void Command3_Click();
  void cmdclr_Click();
  void chkTeach_Click();
  void Slider_Click(int Index);

  // The controls, for tests and the renderer.
  QComboBox* Combo1() const { return combo1_; }
  QSlider* sEmpfindlichkeitinProzent() const { return sensitivity_; }
  QCheckBox* chkEinstellungen() const { return chkEinstellungen_; }
  QPushButton* CmdF(int i) const { return cmdF_[i]; }
  QPushButton* cmdC1Test(int i) const { return lamps_[i]; }
  QGroupBox* FraCam() const { return fraCam_; }
  QGroupBox* fraOPT() const { return fraOpt_; }
  QCheckBox* chkNOVIDEO() const { return chkNoVideo_; }
  QCheckBox* chkOHNERGB() const { return chkOhneRgb_; }
  QCheckBox* chkTeach() const { return chkTeach_; }
  QCheckBox* chkTimer() const { return chkTimer_; }
  QPushButton* Command1() const { return command1_; }
  QPushButton* Command2() const { return command2_; }
  QPushButton* Command3() const { return command3_; }
  CapturePicture* Pic() const { return pic_; }
  QPushButton* cmdclr() const { return cmdclr_; }
  QListWidget* lst() const { return lst_; }
  QSlider* Slider(int i) const { return sliders_[i]; }
  CameraPreview* vcx() const { return preview_; }
  ProgramTimer& Timer1() { return timer1_; }
  ProgramTimer& Timer2() { return timer2_; }
  const CameraPanelModel& panel() const { return panel_; }

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void load();
  // One evaluation of the newest frame, then the window shows the result.
  void evaluate();
  void render();
  void refreshPreview();

  FrameSource& source_;
  CameraEvents& events_;
  CameraPanelModel panel_;
  FrameBuffer buffer_;
  qint64 bufferKey_ = 0;
  QStringList shownList_;
  QPixmap lampDark_, lampLit_;

  QGroupBox* fraCam_ = nullptr;
  QComboBox* combo1_ = nullptr;
  CameraPreview* preview_ = nullptr;
  std::array<QPushButton*, 3> lamps_{};
  QSlider* sensitivity_ = nullptr;
  QCheckBox* chkEinstellungen_ = nullptr;
  std::array<QPushButton*, 2> cmdF_{};
  QGroupBox* fraOpt_ = nullptr;
  QCheckBox* chkNoVideo_ = nullptr;
  QCheckBox* chkOhneRgb_ = nullptr;
  QCheckBox* chkTeach_ = nullptr;
  QCheckBox* chkTimer_ = nullptr;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* command3_ = nullptr;
  CapturePicture* pic_ = nullptr;
  bool picPreview_ = false;  // Command2 has started the preview into Pic
  QPushButton* cmdclr_ = nullptr;
  QListWidget* lst_ = nullptr;
  std::array<QSlider*, 7> sliders_{};
  ProgramTimer timer1_;
  ProgramTimer timer2_;
  ProgramTimer previewTimer_;
};

// The one camera window of the program run, for start-up and the hardware wizard.
// Loads it hidden when it is not loaded yet.
FrmCam& CameraWindow();
FrmCam* LoadedCameraWindow();
// Visible and in front (loading it when needed).
void ShowCameraWindow();
// Detection on or off; nothing when the window is not loaded.
void CamAuswertungAN_AUS(bool bAN);
// At program close (bClosing set): the window really closes.
void UnloadCameraWindow();

#include "app/wizardhost.h"

#include <QWindow>

#include "app/hardwarestart.h"
#include "camera/frmcam.h"
#include "controlunit/culink.h"
#include "core/clock.h"
#include "race/services.h"
#include "screen/mainwindow.h"
#include "timing/comportform.h"
#include "timing/wizard.h"

namespace {
// The main window once it is loaded; before that the race screen is the plain model.
FrmMain* MainWindow() { return dynamic_cast<FrmMain*>(&Screen()); }

ProgramTimer* gStartupTimer = nullptr;

class AppWizard final : public WizardHost, public HardwareWizard {
 public:
  // WizardHost
  void MainTitel() override {
    if (FrmMain* frm = MainWindow()) frm->MainTitel();
  }
  void HideFraMore() override {
    if (FrmMain* frm = MainWindow(); frm && frm->fraMore()) frm->fraMore()->hide();
  }
  void RestartStartupTimer(int32_t iMs) override {
    if (!gStartupTimer) return;  // start-up arms it itself once the main window is up
    gStartupTimer->setInterval(iMs);
    gStartupTimer->setEnabled(true);
  }
  void ShowCameraWindow() override { ::ShowCameraWindow(); }
  void CamAuswertungAN_AUS(bool bOn) override { ::CamAuswertungAN_AUS(bOn); }
  void OpenControlUnitPort(int16_t iPort) override {
    ::OpenControlUnitPort(iPort, MSCommDRZ(), true);
  }
  void PortSettingChanged() override { EndWaitForPort(); }

  // HardwareWizard
  void Load() override { WizardForm(); }
  void ShowForPort() override {
    WizardWindow& w = WizardForm();
    frmComPort().bVisible = true;
    // No border and no task-bar entry: once behind the main window it could not be brought
    // back. As the main window's tool window the window manager keeps it above that window,
    // whichever of the program's windows takes the focus as others close (the options window,
    // a message).
    if (FrmMain* frm = MainWindow(); frm && frm->isVisible()) {
      w.winId();
      frm->winId();
      w.windowHandle()->setTransientParent(frm->windowHandle());
    }
    // Esc and the window's close leave it without a choice, as from the options: nothing
    // the first screen changed stays, and start-up goes on without a lap input.
    w.OfferCancel([] { LeaveWaitForPort(); });
    w.show();
    w.raise();
    w.activateWindow();
  }
  bool Available() const override { return true; }
};

AppWizard gWizard;
}  // namespace

void WireWizard() {
  SetWizardHost(&gWizard);
  SetHardwareWizard(&gWizard);
}

void SetWizardStartupTimer(ProgramTimer* timer) { gStartupTimer = timer; }

void OfferWizardCancel(std::function<void()> onCancel) {
  if (&Wizard() != static_cast<HardwareWizard*>(&gWizard)) return;
  WizardForm().OfferCancel(std::move(onCancel));
}

void UnwireWizard() {
  SetHardwareWizard(nullptr);
  EndWaitForPort();
  DeleteWizard();
  SetWizardHost(nullptr);
  gStartupTimer = nullptr;
}

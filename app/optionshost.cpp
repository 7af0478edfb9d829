#include "app/optionshost.h"

#include "app/hardwarestart.h"
#include "app/wiring.h"
#include "app/wizardhost.h"
#include "options/host.h"
#include "options/optionswindow.h"
#include "race/services.h"
#include "records/service.h"
#include "reporter/service.h"
#include "screen/mainwindow.h"
#include "timing/comportform.h"

namespace {
// The main window once it is loaded; before that the race screen is the plain model.
FrmMain* MainWindow() { return dynamic_cast<FrmMain*>(&Screen()); }

class AppOptionsHost final : public OptionsHost {
 public:
  void CloseWizardPort() override {
    closedPort_ = 0;
    if (!ComPortFormLoaded()) return;
    CommPort& port = frmComPort().MSComm1;
    if (!port.isOpen()) return;
    closedPort_ = port.portNumber();
    port.close();
  }
  // Without a wizard window plugged in there is nothing to show. Left without a choice, the
  // wizard changes nothing: the timing box's port, closed for it, opens again.
  void ShowWizard() override {
    if (!Wizard().Available()) return;
    Wizard().ShowForPort();
    OfferWizardCancel([port = closedPort_] {
      if (port <= 0 || !ComPortFormLoaded()) return;
      CommPort& first = frmComPort().MSComm1;
      if (!first.isOpen()) first.open(port);
    });
  }
  void UnloadReporter() override { ReporterHost().Unload(); }
  void ShowReporter() override {
    if (!ReporterHost().hostLoaded()) ReporterHost().Load();
  }
  void ClearPrintoutNoShow() override { RecordsHost().ClearPrintAtOnce(); }
  void ShowPrintout() override { RecordsHost().ShowPrintWindow(); }
  void ShowMultiLaneFrame(bool bVisible) override {
    if (FrmMain* frm = MainWindow(); frm && frm->fraMore()) frm->fraMore()->setVisible(bVisible);
  }

 private:
  int16_t closedPort_ = 0;
};

// The window is made over the main window when there is one.
class AppOptions final : public OptionsService {
 public:
  void ShowOptions() override {
    setParentWindow(MainWindow());
    OptionsService::ShowOptions();
  }
  void OptionenSpeichern() override {
    setParentWindow(MainWindow());
    OptionsService::OptionenSpeichern();
  }
};

AppOptionsHost gHost;
AppOptions* gOptions = nullptr;
}  // namespace

OptionsService& OptionsHostWindow() {
  if (!gOptions) gOptions = new AppOptions;
  return *gOptions;
}

void WireOptions() {
  SetOptionsHost(&gHost);
  SetOptionsWindow(&OptionsHostWindow());
}

void UnwireOptions() {
  SetOptionsWindow(nullptr);
  SetOptionsHost(nullptr);
  delete gOptions;
  gOptions = nullptr;
}

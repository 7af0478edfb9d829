#include "app/optionshost.h"

#include "app/hardwarestart.h"
#include "app/wiring.h"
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
    if (!ComPortFormLoaded()) return;
    CommPort& port = frmComPort().MSComm1;
    if (port.isOpen()) port.close();
  }
  // Without a wizard window plugged in there is nothing to show.
  void ShowWizard() override {
    if (Wizard().Available()) Wizard().ShowForPort();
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

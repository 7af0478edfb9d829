#include "app/wiring.h"

#include <memory>

#include "app/optionshost.h"
#include "app/wizardhost.h"
#include "camera/capture.h"
#include "camera/formatdialog.h"
#include "camera/frmcam.h"
#include "camera/qtcapture.h"
#include "competition/heatengine.h"
#include "competition/heats.h"
#include "competition/raceconfig.h"
#include "competition/results.h"
#include "competition/service.h"
#include "controlunit/cudialog.h"
#include "controlunit/culink.h"
#include "controlunit/cuports.h"
#include "controlunit/cuserial.h"
#include "controlunit/cuservice.h"
#include "race/services.h"
#include "records/registercells.h"
#include "records/service.h"
#include "registers/lookups.h"
#include "registers/photostudio.h"
#include "registers/registertable.h"
#include "registers/registerwindow.h"
#include "registers/studiocamera.h"
#include "registers/studiohook.h"
#include "reporter/qtspeech.h"
#include "reporter/service.h"
#include "screen/picturelookup.h"
#include "screen/racescreen.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portmap.h"
#include "timing/portsearch.h"
#include "timing/winsock.h"
#include "ui/msgbox2.h"
#include "ui/prompts.h"
#include "ui/soundplayer.h"

namespace {
// The race screen's pictures come from the driver and car registers.
class RegisterPictures final : public PictureLookup {
 public:
  QString SetFahrerBild(const QString& sName, int32_t iIDNUM) override {
    return ::SetFahrerBild(sName, iIDNUM);
  }
  QString SetCarBild(const QString& sName, int32_t iIDNUM) override {
    return ::SetCarBild(sName, iIDNUM);
  }
};

// Certificates and printouts read the driver register.
class DriverRegisterForRecords final : public DriverRegisterCells {
 public:
  long GetColumnCount() override { return DriverTable().GetColumnCount(); }
  QString GetColumnCaption(long iCol) override { return DriverTable().GetColumnCaption(iCol); }
  QString GetCellText(long iRow, long iCol) override {
    return DriverTable().GetCellText(iRow, iCol);
  }
  QString DriverPicFilenameCheck(const QString& sDriverFile_Path) override {
    return ::DriverPicFilenameCheck(sDriverFile_Path);
  }
};

// The control-unit dialog reads the car register.
class CarRegisterForCu final : public CuCarTable {
 public:
  int32_t GetRowCount() override { return static_cast<int32_t>(CarTable().GetRowCount()); }
  QString GetCellText(int32_t row, int32_t col) override {
    return CarTable().GetCellText(row, col);
  }
};

// The control-unit link numbers ports as the timing interfaces do.
class TimingPortsForCu final : public CuTimingPorts {
 public:
  QString PortDevice(int16_t iPort) override { return portmap::Device(iPort); }
  int16_t PortNumber(const QString& device) override {
    return static_cast<int16_t>(portmap::NumberOf(device));
  }
  QStringList SystemPorts() override {
    QStringList list;
    for (const PortInfo& p : PortInfos().ports()) list << p.device;
    return list;
  }
  bool IsWmiAvailable() override { return ::IsWmiAvailable(); }
  QStringList ListFreeComPorts() override { return ::ListFreeComPorts(); }
  void CloseFirstPortOn(int16_t iPort) override {
    if (!ComPortFormLoaded()) return;
    CommPort& port = frmComPort().MSComm1;
    if (port.isOpen() && port.portNumber() == iPort) port.close();
  }
};

// The timing interfaces reach the control unit's serial object through this.
class UnitPortForTiming final : public ControlUnitPort {
 public:
  bool PortOpen() override { return MSCommDRZ().isOpen(); }
  void ClosePort() override {
    if (MSCommDRZ().isOpen()) MSCommDRZ().close();
  }
  int16_t DRZAutoDetect(int16_t iComport, bool bProbe) override {
    return ::DRZAutoDetect(iComport, bProbe);
  }
  void SearchBegins() override { CuLinkSearched(); }
  void StopWatchdog() override { Timer_OUT1DRZ().setEnabled(false); }
  void StopPolling() override { LeaveCuLink(); }
};

// The photo studio shares the camera's one connection.
class CameraForStudio final : public StudioCamera {
 public:
  QStringList DeviceNames() override { return CaptureSource().DeviceNames(); }
  int ConnectedDevice() override { return CaptureSource().ConnectedDevice(); }
  void ConnectDevice(int index) override { CaptureSource().ConnectDevice(index); }
  void ShowFormatDialog(QWidget* parent) override {
    ShowCaptureFormatDialog(CaptureSource(), parent);
  }
  QImage NewestFrame() override { return CaptureSource().NewestFrame(); }
};

// The camera's multimedia backend takes a good part of a second to start: it starts when a
// camera is first asked for (camera mode, the photo studio), not with the program.
class CameraOnFirstUse final : public FrameSource {
 public:
  QStringList DeviceNames() override { return camera().DeviceNames(); }
  int ConnectedDevice() override { return camera_ ? camera_->ConnectedDevice() : -1; }
  bool ConnectDevice(int index) override { return camera().ConnectDevice(index); }
  void Disconnect() override {
    if (camera_) camera_->Disconnect();
  }
  QList<CaptureFormat> Formats() override { return camera().Formats(); }
  int CurrentFormat() override { return camera().CurrentFormat(); }
  bool SetFormat(int index) override { return camera().SetFormat(index); }
  QSize DeliveredSize() override { return camera().DeliveredSize(); }
  QImage NewestFrame() override { return camera_ ? camera_->NewestFrame() : QImage(); }

 private:
  QtCameraSource& camera() {
    if (!camera_) camera_ = std::make_unique<QtCameraSource>();
    return *camera_;
  }
  std::unique_ptr<QtCameraSource> camera_;
};

CameraOnFirstUse* gCamera = nullptr;
}  // namespace

RecordsService& RecordsHost() {
  static RecordsService records;
  return records;
}

ReporterService& ReporterHost() {
  static ReporterService reporter;
  return reporter;
}

ControlUnitPort& ControlUnitPortForTiming() {
  static UnitPortForTiming port;
  return port;
}

void WireServices() {
  InstallRealPrompts();
  InstallMsgBox2();
  InstallSoundPlayer();
  InstallReporterSpeech();

  // Until the main window is loaded the screen answers with the plain model.
  static MainRaceScreen raceScreen;
  SetRaceScreen(&raceScreen);

  SetTimingOutputs(&frmComPort());
  SetControlUnitPort(&ControlUnitPortForTiming());

  static ControlUnitService cu;
  SetControlUnitLink(&cu);
  static CarRegisterForCu cuCars;
  SetCuCarTable(&cuCars);
  static TimingPortsForCu cuPorts;
  SetCuTimingPorts(&cuPorts);

  // The camera source holds Qt multimedia objects: it goes before the application does.
  gCamera = new CameraOnFirstUse;
  SetCaptureSource(gCamera);
  static CameraForStudio studioCamera;
  SetStudioCamera(&studioCamera);

  SetRegisters(&RegisterWindowsService());
  SetPhotoStudio(&PhotoStudioService());
  static RegisterPictures pictures;
  SetPictureLookup(&pictures);

  SetRecords(&RecordsHost());
  static DriverRegisterForRecords driverCells;
  SetDriverRegisterCells(&driverCells);
  SetReporter(&ReporterHost());

  SetCompetition(&CompetitionServices());
  // The heat engine together with its results window, so that "Übersicht" opens it.
  SetHeatEngine(&CompetitionResultsEngine());

  WireOptions();
  WireWizard();
}

void UnwireAtClose() {
  UnwireOptions();
  ReporterHost().Unload();
  ReporterHost().ReleaseWindow();
  // The competition windows live in statics: they go now, while the application exists.
  SetHeatEngine(nullptr);
  UnloadRaceConfig();
  UnloadRace();
  UnloadCameraWindow();
  UnloadCamCapture();
  UnloadRegisterWindows();
  UnloadWinsock();
  UnwireWizard();
  UnloadComPortForm();
  SetStudioCamera(nullptr);
  SetCaptureSource(nullptr);
  delete gCamera;
  gCamera = nullptr;
}

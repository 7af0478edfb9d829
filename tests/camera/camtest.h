#pragma once
// The camera tests' fixture: a source fed with pictures, recorded lap events and sounds, the
// camera records reset and the per-user "CAM" section empty.
#include <QCoreApplication>
#include <QImage>
#include <vector>

#include "camera/camrecords.h"
#include "camera/capture.h"
#include "camera/framebuffer.h"
#include "camera/pixel.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/userstore.h"
#include "testsupport.h"

// A capture device played by the test: its devices, formats and the picture it delivers.
class FakeSource final : public FrameSource {
 public:
  QStringList devices;
  QList<CaptureFormat> formats;  // every device offers these
  int current = -1;              // format in use
  int connected = -1;
  QImage frame;  // what NewestFrame gives while a device is connected
  std::vector<int> setFormatCalls;

  QStringList DeviceNames() override { return devices; }
  int ConnectedDevice() override { return connected; }
  bool ConnectDevice(int index) override {
    if (index < 0 || index >= devices.size()) return false;
    connected = index;
    return true;
  }
  void Disconnect() override { connected = -1; }
  QList<CaptureFormat> Formats() override {
    return connected < 0 ? QList<CaptureFormat>() : formats;
  }
  int CurrentFormat() override { return connected < 0 ? -1 : current; }
  bool SetFormat(int index) override {
    setFormatCalls.push_back(index);
    if (index < 0 || index >= formats.size()) return false;
    current = index;
    return true;
  }
  QSize DeliveredSize() override {
    if (connected < 0) return {};
    if (current >= 0) return formats[current].size;
    return formats.isEmpty() ? QSize() : formats.first().size;
  }
  QImage NewestFrame() override { return connected < 0 ? QImage() : frame; }
};

class RecordingEvents final : public CameraEvents {
 public:
  std::vector<int> laps;
  std::vector<int> sounds;
  void LapEvent(int16_t lane) override { laps.push_back(lane); }
  void LaneSound(int16_t lane) override { sounds.push_back(lane); }
  double SecondsSinceMidnight() override { return 43200.25; }
  QString TimeOfDay() override { return QStringLiteral("12:00:00"); }
};

// A picture in frame-buffer terms: x 0..319, buffer row 0..239 (row 239 is the top line).
struct TestFrame {
  FrameBuffer bytes = FrameBuffer(kFrameBufferBytes, 0);
  explicit TestFrame(int grey = 0) { fill(grey, grey, grey); }
  void fill(int r, int g, int b) {
    for (int y = 0; y < kFrameBufferHeight; ++y)
      for (int x = 0; x < kFrameBufferWidth; ++x) set(x, y, r, g, b);
  }
  void set(int x, int row, int r, int g, int b) {
    uint8_t* p = bytes.data() + 3 * x + kFrameBufferStride * row;
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
  }
  // The first count pixels of a lane's band, column by column, rows 230..239 within each.
  void setBand(int lane, int count, int r, int g, int b) {
    const int left = lane == 1 ? 0 : 200;
    const int right = lane == 1 ? 120 : 319;
    for (int x = left; x <= right && count > 0; ++x)
      for (int y = 230; y <= 239 && count > 0; ++y, --count) set(x, y, r, g, b);
  }
};

class CameraTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    // Test programs run side by side: each process keeps its own per-user store.
    SetProgramFileName(
        QStringLiteral("talmeko-camtest-%1").arg(QCoreApplication::applicationPid()));
    OpenUserStore(ProgramFileName())->remove(QStringLiteral("CAM"));
    ResetCamera();
    InitCameraTables();
  }
  void TearDown() override {
    OpenUserStore(ProgramFileName())->remove(QStringLiteral("CAM"));
    ResetCamera();
    TalmekoTest::TearDown();
  }
  QString stored(const QString& key) {
    return GetUserSetting(ProgramFileName(), QStringLiteral("CAM"), key, QStringLiteral("<none>"));
  }
  void store(const QString& key, const QString& value) {
    SaveUserSetting(ProgramFileName(), QStringLiteral("CAM"), key, value);
  }
  // Evaluates f and returns the lanes that fired.
  std::vector<int> evaluate(const TestFrame& f) {
    events.laps.clear();
    Pixel(&f.bytes, panel, events);
    return events.laps;
  }

  CameraPanelModel panel = [] {
    CameraPanelModel p;
    p.bNoDisplay = true;  // as detection runs: "Keine Anzeige" ticked
    return p;
  }();
  RecordingEvents events;
};

/*
 * Hands out the one video source in use, and picks and describes its formats. Callers get the
 * plugged source or, without one, a source that reports no device, so they need no null check. A
 * size request finds an index in the source's own format list and passes it back to that source.
 */
#include "camera/capture.h"

#include "core/basic.h"

namespace {

class NoCamera final : public FrameSource {
 public:
  QStringList DeviceNames() override { return {}; }
  int ConnectedDevice() override { return -1; }
  bool ConnectDevice(int) override { return false; }
  void Disconnect() override {}
  QList<CaptureFormat> Formats() override { return {}; }
  int CurrentFormat() override { return -1; }
  bool SetFormat(int) override { return false; }
  QSize DeliveredSize() override { return {}; }
  QImage NewestFrame() override { return {}; }
};

FrameSource* gSource = nullptr;

}  // namespace

FrameSource& CaptureSource() {
  static NoCamera none;
  return gSource ? *gSource : none;
}

// The pointer is not owned: the source must stay alive until another one or nullptr replaces it.
void SetCaptureSource(FrameSource* source) { gSource = source; }

int FindFormat(const QList<CaptureFormat>& formats, const QSize& size) {
  int best = -1;
  for (int i = 0; i < formats.size(); ++i) {
    if (formats[i].size != size) continue;
    // Strictly greater, so the earlier format wins a tie: rates 30, 60, 60 give index 1.
    if (best < 0 || formats[i].maxFps > formats[best].maxFps) best = i;
  }
  return best;
}

bool RequestFrameSize(FrameSource& source, const QSize& size) {
  const int index = FindFormat(source.Formats(), size);
  return index >= 0 && source.SetFormat(index);
}

QString FormatText(const CaptureFormat& format) {
  QString text = QStringLiteral("%1 x %2").arg(format.size.width()).arg(format.size.height());
  if (!format.pixelFormat.isEmpty()) text += QStringLiteral("  ") + format.pixelFormat;
  // A rate of 0 is left out; 29.97 is rounded to tenths and shows as 30.
  if (format.maxFps > 0)
    text += QStringLiteral("  ") + basic::NumToText(basic::RoundHalfEven(format.maxFps * 10) / 10) +
            QStringLiteral(" Bilder/s");
  return text;
}

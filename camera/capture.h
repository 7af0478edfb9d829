#pragma once
// The capture service: one video device at a time, shared by camera mode and the photo
// studio (a device streams to one user at a time). The program's source is QtCameraSource
// (camera/qtcapture.h); tests plug a source fed with pictures.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

struct CaptureFormat {
  QSize size;
  double maxFps = 0;
  QString pixelFormat;  // a short name for the format dialog ("YUYV", "MJPEG", ...)
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The devices' names, in the order their indexes count.
  virtual QStringList DeviceNames() = 0;
  // The connected device's index, -1 for none.
  virtual int ConnectedDevice() = 0;
  // Switches the one connection to device index; false (nothing connected) when it has none.
  virtual bool ConnectDevice(int index) = 0;
  virtual void Disconnect() = 0;
  // The connected device's formats; empty without a device.
  virtual QList<CaptureFormat> Formats() = 0;
  // Index into Formats() of the format in use, -1 when unknown.
  virtual int CurrentFormat() = 0;
  // Asks for format index of Formats(); false when the device refuses.
  virtual bool SetFormat(int index) = 0;
  // The frame size the device delivers; empty without a device.
  virtual QSize DeliveredSize() = 0;
  // The newest frame; a null image when there is none (no device, device lost).
  virtual QImage NewestFrame() = 0;
};

// The installed source; without one, a source that has no device.
FrameSource& CaptureSource();
// nullptr: back to the source without a device.
void SetCaptureSource(FrameSource* source);

// The format of the given size with the highest frame rate; -1 when the device has none.
int FindFormat(const QList<CaptureFormat>& formats, const QSize& size);
// Requests width x height from the source; false when it offers no such format.
bool RequestFrameSize(FrameSource& source, const QSize& size);
// A format as the format dialog lists it: "320 x 240  YUYV  30 Bilder/s".
QString FormatText(const CaptureFormat& format);

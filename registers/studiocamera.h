#pragma once
// What the photo studio needs of the camera's capture service: the device list, the one
// connection that camera mode shares, the format dialog and the newest frame. The camera
// subsystem's service is plugged in at start-up; without one the studio has no device.
#include <QImage>
#include <QStringList>

class QWidget;

class StudioCamera {
 public:
  virtual ~StudioCamera() = default;
  virtual QStringList DeviceNames() = 0;
  // The connected device's index, -1 for none.
  virtual int ConnectedDevice() = 0;
  // Connects the device (the service switches its one connection over).
  virtual void ConnectDevice(int index) = 0;
  // The device's format dialog, modal over parent.
  virtual void ShowFormatDialog(QWidget* parent) = 0;
  // The newest frame; a null image when there is none.
  virtual QImage NewestFrame() = 0;
};

void SetStudioCamera(StudioCamera* camera);
StudioCamera* CurrentStudioCamera();

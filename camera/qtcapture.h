#pragma once
// The program's capture source: Qt Multimedia's camera (on Linux through GStreamer's v4l2
// source) with a video sink that keeps the newest frame.
#include <QCameraDevice>
#include <QImage>
#include <QObject>
#include <QVideoFrame>
#include <memory>

#include "camera/capture.h"

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

class QtCameraSource final : public QObject, public FrameSource {
 public:
  QtCameraSource();
  ~QtCameraSource() override;

  QStringList DeviceNames() override;
  int ConnectedDevice() override { return connected_; }
  bool ConnectDevice(int index) override;
  void Disconnect() override;
  QList<CaptureFormat> Formats() override;
  int CurrentFormat() override;
  bool SetFormat(int index) override;
  QSize DeliveredSize() override;
  QImage NewestFrame() override;

 private:
  void lost();

  QList<QCameraDevice> devices_;
  std::unique_ptr<QMediaDevices> mediaDevices_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QVideoSink> sink_;
  std::unique_ptr<QCamera> camera_;
  QCameraDevice device_;
  int connected_ = -1;
  QVideoFrame frame_;
  QImage image_;
  bool imageStale_ = false;
};

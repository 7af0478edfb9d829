/*
 * Runs one camera through Qt Multimedia and hands out its newest frame on request. Frames flow
 * from the camera through the capture session into the sink, whose signal stores the frame and
 * marks the image as stale; NewestFrame converts it only when asked. ConnectDevice goes by the
 * device list that DeviceNames read last. A failed or unplugged device loses its picture but stays
 * connected until Disconnect or the next ConnectDevice.
 */
#include "camera/qtcapture.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace {

QString PixelFormatName(QVideoFrameFormat::PixelFormat format) {
  switch (format) {
    case QVideoFrameFormat::Format_YUYV: return QStringLiteral("YUYV");
    case QVideoFrameFormat::Format_UYVY: return QStringLiteral("UYVY");
    case QVideoFrameFormat::Format_Jpeg: return QStringLiteral("MJPEG");
    case QVideoFrameFormat::Format_NV12: return QStringLiteral("NV12");
    case QVideoFrameFormat::Format_YUV420P: return QStringLiteral("YUV420");
    default: return QVideoFrameFormat::pixelFormatToString(format);
  }
}

}  // namespace

QtCameraSource::QtCameraSource()
    : mediaDevices_(std::make_unique<QMediaDevices>()),
      session_(std::make_unique<QMediaCaptureSession>()),
      sink_(std::make_unique<QVideoSink>()) {
  session_->setVideoSink(sink_.get());
  connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    // Only the frame is kept here. Frames replaced before anyone asks for a picture are thus never
    // converted.
    frame_ = frame;
    imageStale_ = true;
  });
  // A device unplugged while in use delivers nothing more.
  connect(mediaDevices_.get(), &QMediaDevices::videoInputsChanged, this, [this] {
    if (connected_ < 0) return;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (d.id() == device_.id()) return;
    lost();
  });
}

// Stops and detaches the camera while session and sink still exist.
QtCameraSource::~QtCameraSource() { Disconnect(); }

QStringList QtCameraSource::DeviceNames() {
  devices_ = QMediaDevices::videoInputs();
  QStringList names;
  for (const QCameraDevice& d : devices_) names << d.description();
  return names;
}

bool QtCameraSource::ConnectDevice(int index) {
  // The old camera goes first, so a refused index also leaves the source disconnected.
  Disconnect();
  // The list is read only when empty, so that an index keeps meaning the device the caller saw in
  // DeviceNames.
  if (devices_.isEmpty()) devices_ = QMediaDevices::videoInputs();
  if (index < 0 || index >= devices_.size()) return false;
  device_ = devices_[index];
  camera_ = std::make_unique<QCamera>(device_);
  connect(camera_.get(), &QCamera::errorOccurred, this, [this] { lost(); });
  session_->setCamera(camera_.get());
  camera_->start();
  connected_ = index;
  return true;
}

void QtCameraSource::Disconnect() {
  if (camera_) {
    camera_->stop();
    // The session lets go of the camera before it is destroyed. The stored frame is cleared only
    // after the stop, so one that arrives during the stop does not remain.
    session_->setCamera(nullptr);
    camera_.reset();
  }
  connected_ = -1;
  device_ = QCameraDevice();
  frame_ = QVideoFrame();
  image_ = QImage();
  imageStale_ = false;
}

// camera_ and connected_ stay as they are: ConnectedDevice still gives the index while NewestFrame
// gives a null image.
void QtCameraSource::lost() {
  frame_ = QVideoFrame();
  image_ = QImage();
  imageStale_ = false;
}

QList<CaptureFormat> QtCameraSource::Formats() {
  QList<CaptureFormat> formats;
  if (connected_ < 0) return formats;
  for (const QCameraFormat& f : device_.videoFormats())
    formats.append({f.resolution(), f.maxFrameRate(), PixelFormatName(f.pixelFormat())});
  return formats;
}

int QtCameraSource::CurrentFormat() {
  if (!camera_) return -1;
  const QCameraFormat current = camera_->cameraFormat();
  const QList<QCameraFormat> all = device_.videoFormats();
  for (int i = 0; i < all.size(); ++i)
    if (all[i] == current) return i;
  return -1;
}

bool QtCameraSource::SetFormat(int index) {
  if (!camera_) return false;
  const QList<QCameraFormat> all = device_.videoFormats();
  if (index < 0 || index >= all.size()) return false;
  // The new format takes effect with a restart of the stream.
  camera_->stop();
  camera_->setCameraFormat(all[index]);
  // The old format's picture is dropped, so DeliveredSize answers from the camera's format until a
  // new frame arrives.
  frame_ = QVideoFrame();
  image_ = QImage();
  camera_->start();
  // Success is what the camera reports afterwards, not merely that the index was valid.
  return camera_->cameraFormat() == all[index];
}

QSize QtCameraSource::DeliveredSize() {
  if (!camera_) return {};
  // A real frame's size goes before the format's, since it is what the device actually delivers.
  if (frame_.isValid()) return frame_.size();
  const QCameraFormat current = camera_->cameraFormat();
  if (!current.isNull()) return current.resolution();
  // The backend's own choice before the first frame: the device's first format.
  const QList<QCameraFormat> all = device_.videoFormats();
  return all.isEmpty() ? QSize() : all.first().resolution();
}

QImage QtCameraSource::NewestFrame() {
  if (imageStale_) {
    image_ = frame_.isValid() ? frame_.toImage() : QImage();
    imageStale_ = false;
  }
  return image_;
}

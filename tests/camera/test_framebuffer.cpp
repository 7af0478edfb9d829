// Pictures become the evaluation's frame buffer.
#include <gtest/gtest.h>

#include <QPainter>

#include "camtest.h"

namespace {

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

Bgr At(const FrameBuffer& buf, int x, int row) {
  const uint8_t* p = buf.data() + 3 * x + kFrameBufferStride * row;
  return {p[0], p[1], p[2]};
}

TEST(FrameBuffer, RowsBottomUpInBlueGreenRedOrder) {
  QImage img(320, 240, QImage::Format_RGB32);
  img.fill(Qt::black);
  img.setPixel(5, 0, qRgb(10, 20, 30));   // top line, left
  img.setPixel(319, 239, qRgb(1, 2, 3));  // bottom line, right
  img.setPixel(100, 10, qRgb(200, 150, 100));
  FrameBuffer buf;
  ASSERT_TRUE(ImageToFrameBuffer(img, buf));
  ASSERT_EQ(buf.size(), 230400u);
  EXPECT_EQ(At(buf, 5, 239), (Bgr{30, 20, 10}));
  EXPECT_EQ(At(buf, 319, 0), (Bgr{3, 2, 1}));
  EXPECT_EQ(At(buf, 100, 229), (Bgr{100, 150, 200}));
  EXPECT_EQ(buf[3 * 5 + 960 * 239 + 2], 10);  // red is the third byte
}

TEST(FrameBuffer, OtherSizesAreScaledFirst) {
  // 640 x 480: a 4 x 4 block at the top left becomes 2 x 2 frame pixels.
  QImage img(640, 480, QImage::Format_ARGB32);
  img.fill(qRgb(50, 60, 70));
  QPainter(&img).fillRect(0, 0, 4, 4, QColor(240, 10, 120));
  FrameBuffer buf;
  ASSERT_TRUE(ImageToFrameBuffer(img, buf));
  ASSERT_EQ(buf.size(), 230400u);
  EXPECT_EQ(At(buf, 0, 239), (Bgr{120, 10, 240}));
  EXPECT_EQ(At(buf, 200, 100), (Bgr{70, 60, 50}));
}

TEST(FrameBuffer, NullPictureGivesNoFrame) {
  FrameBuffer buf(10, 1);
  EXPECT_FALSE(ImageToFrameBuffer(QImage(), buf));
  EXPECT_TRUE(buf.empty());
}

}  // namespace

#include "camera/qtcapture.h"

namespace {

// The program's source on whatever this machine has: out-of-range devices are refused and a
// source without a device gives no frame, no formats and no size.
TEST(QtCameraSource, CopesWithoutADevice) {
  QtCameraSource source;
  const QStringList names = source.DeviceNames();
  EXPECT_FALSE(source.ConnectDevice(static_cast<int>(names.size())));
  EXPECT_FALSE(source.ConnectDevice(-1));
  EXPECT_EQ(source.ConnectedDevice(), -1);
  EXPECT_TRUE(source.Formats().isEmpty());
  EXPECT_FALSE(source.SetFormat(0));
  EXPECT_FALSE(source.DeliveredSize().isValid());
  EXPECT_TRUE(source.NewestFrame().isNull());
}

}  // namespace

// Every text of the camera window fits, with its notice in the picture, in normal and in debug
// mode, and the notice keeps clear of the separating band down the middle of the picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "camera/formatdialog.h"
#include "camera/frmcam.h"
#include "camera/preview.h"
#include "camtest.h"
#include "fitshot.h"
#include "textfit.h"

namespace {

class CameraFitTest : public CameraTest {
 protected:
  void TearDown() override {
    window.reset();
    CameraTest::TearDown();
  }
  FakeSource source;
  RecordingEvents events;
  std::unique_ptr<FrmCam> window;
};

TEST_F(CameraFitTest, WindowWithItsNoticeInNormalAndDebugMode) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    Live().bDebug = debug;
    window = std::make_unique<FrmCam>(source, events);  // no camera: the notice shows
    window->show();
    SaveFitShot(window.get(), debug ? "camera-debug" : "camera");
    CameraPreview* preview = window->vcx();
    ASSERT_FALSE(preview->notice().isEmpty());
    const auto cuts = FindCutTextsAtSizes(window.get());
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
    // The band runs down columns 152..170 of the 320 wide picture.
    const QRect band(preview->width() * 152 / 320, 0,
                     (preview->width() * 171 + 319) / 320 - preview->width() * 152 / 320,
                     preview->height());
    const QRect notice = preview->noticeRect();
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_TRUE(preview->rect().contains(notice));
    EXPECT_FALSE(notice.intersects(band)) << notice.x() << "," << notice.width();
    window.reset();
  }
}

TEST_F(CameraFitTest, CaptureFormatDialog) {
  source.devices = {QStringLiteral("USB Kamera")};
  source.connected = 0;
  source.formats = {{QSize(640, 480), 30, QStringLiteral("YUYV")},
                    {QSize(320, 240), 15, QStringLiteral("MJPEG")}};
  CaptureFormatDialog dialog(source);
  dialog.show();
  SaveFitShot(&dialog, "camera-formats");
  const auto cuts = FindCutTextsAtSizes(&dialog);
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
}

}  // namespace

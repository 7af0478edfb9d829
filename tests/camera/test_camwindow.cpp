// The camera window, offscreen, on a source fed with pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>
#include <memory>

#include "camera/formatdialog.h"
#include "camera/frmcam.h"
#include "camera/preview.h"
#include "camtest.h"
#include "race/lanes.h"
#include "tests/race/racetest.h"

namespace {

// One grey over the whole picture: two such frames differ by the same amount in both lanes' bands,
// so a test picks by the grey alone whether both lanes see a change.
QImage Picture(int grey) {
  QImage img(320, 240, QImage::Format_RGB32);
  img.fill(qRgb(grey, grey, grey));
  return img;
}

// Lane 1's band (the picture's ten top lines, columns 0..120) in another grey.
QImage Lane1Changed(int grey, int band) {
  QImage img = Picture(grey);
  // Image row 0 is the top line, which is buffer row 239, so rows 0..9 here are the band's buffer
  // rows 239..230. Lane 2's band starts at column 200 and keeps the old grey, so only lane 1 sees
  // a change.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x <= 120; ++x) img.setPixel(x, y, qRgb(band, band, band));
  return img;
}

class CameraWindowTest : public CameraTest {
 protected:
  void SetUp() override {
    // The base empties the "CAM" section and resets the camera records first. No window is opened
    // here, so a test can still store settings or change the source before open().
    CameraTest::SetUp();
    source.devices = {QStringLiteral("USB Kamera"), QStringLiteral("Cam B")};
    // The order matters: the fastest 320 x 240 format comes last, so a search that stopped at the
    // first 320 x 240 entry would end at index 1 instead of 2.
    source.formats = {{QSize(640, 480), 30, QStringLiteral("YUYV")},
                      {QSize(320, 240), 15, QStringLiteral("YUYV")},
                      {QSize(320, 240), 30, QStringLiteral("MJPEG")}};
    source.frame = Picture(100);
  }
  void TearDown() override {
    // The window goes before the base clears the store and the camera records it works on.
    window.reset();
    // The opener outlives a test: ConfigurationOpensTheFormatDialog installs a lambda that refers
    // to its local vector, which is gone by now.
    SetFormatDialogOpener(nullptr);
    CameraTest::TearDown();
  }
  FrmCam& open() {
    // The new window is built before the assignment destroys an old one. A test that opens again
    // therefore calls window.reset() first, so that two windows never share the source.
    window = std::make_unique<FrmCam>(source, events);
    return *window;
  }

  FakeSource source;
  // Declared after source, so it is destroyed before the source it reads from.
  std::unique_ptr<FrmCam> window;
};

struct ThresholdCase {
  const char* stored;  // nullptr: missing
  int slider;
};

TEST_F(CameraWindowTest, StoredSensitivityRoundTrip) {
  // The stored text uses a decimal comma and halves round to the even number: "12,5" gives 12 and
  // "13,5" gives 14. Missing text, text that is no number and values outside 0..100 give the
  // default 40, while the limits 0 and 100 themselves are accepted.
  const ThresholdCase cases[] = {{nullptr, 40}, {"12,5", 12}, {"13,5", 14},
                                 {"7", 7},      {"abc", 40},  {"150", 40},
                                 {"-1", 40},    {"0", 0},     {"100", 100}};
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    OpenUserStore(ProgramFileName())->remove(QStringLiteral("CAM"));
    if (c.stored) store(QStringLiteral("Threshold"), QString::fromUtf8(c.stored));
    FrmCam& w = open();
    EXPECT_EQ(w.sEmpfindlichkeitinProzent()->value(), c.slider);
    EXPECT_EQ(gCamThresholdPercent, c.slider);
    // Index 1 is "OK". It writes back the value in use, so the store is normalised: "12,5" becomes
    // "12", and "abc" or a missing entry becomes "40".
    w.CmdF_Click(1);
    EXPECT_EQ(stored(QStringLiteral("Threshold")), QString::number(c.slider));
    window.reset();
  }
  // Unusable stored text falls back to the default without a message to the user.
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(CameraWindowTest, SliderMovedByTheUserIsSavedInGermanNumberText) {
  FrmCam& w = open();
  w.sEmpfindlichkeitinProzent()->setValue(25);
  EXPECT_EQ(gCamThresholdPercent, 25);
  // Set behind the slider's back, which still stands at 25: "OK" has to save the variable,
  // fraction included, and not the slider's position.
  gCamThresholdPercent = 22.5;  // the test panel's own slider could leave any value
  w.CmdF_Click(1);
  EXPECT_EQ(stored(QStringLiteral("Threshold")), QStringLiteral("22,5"));
}

TEST_F(CameraWindowTest, SavedDeviceIsFoundByItsExactName) {
  store(QStringLiteral("VideoInput"), QStringLiteral("Cam B"));
  FrmCam& w = open();
  EXPECT_EQ(w.Combo1()->currentIndex(), 1);
  EXPECT_EQ(source.connected, 1);
  window.reset();
  // Differs from the device's name only in case, which is enough to match nothing. The list then
  // shows no selection, yet the first device is connected as a fallback.
  store(QStringLiteral("VideoInput"), QStringLiteral("cam b"));
  FrmCam& w2 = open();
  EXPECT_EQ(w2.Combo1()->currentIndex(), -1);
  EXPECT_EQ(source.connected, 0);
  // "OK" without a selection keeps the stored device.
  w2.CmdF_Click(1);
  EXPECT_EQ(stored(QStringLiteral("VideoInput")), QStringLiteral("cam b"));
}

TEST_F(CameraWindowTest, CloseBoxActsAsOk) {
  FrmCam& w = open();
  w.show();
  w.sEmpfindlichkeitinProzent()->setValue(30);
  // Closing only hides the window: the object stays alive in the fixture, its detection timer
  // starts and "Keine Anzeige" gets ticked, just as after a click on "OK".
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(stored(QStringLiteral("Threshold")), QStringLiteral("30"));
  EXPECT_EQ(stored(QStringLiteral("VideoInput")), QStringLiteral("<none>"));  // nothing chosen
  EXPECT_TRUE(w.Timer2().running());
  EXPECT_TRUE(w.chkNOVIDEO()->isChecked());
}

// A fixed window without minimise and maximise buttons: a window manager that draws them all
// the same (openbox does) gets the window back as it was.
TEST_F(CameraWindowTest, NeitherMinimisedNorMaximised) {
  FrmCam& w = open();
  w.show();
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  const QSize size = w.size();
  for (const bool minimise : {true, false}) {
    SCOPED_TRACE(minimise ? "minimised" : "maximised");
    minimise ? w.showMinimized() : w.showMaximized();
    // Delivers the pending events before the checks, so that a restore still waiting in the queue
    // counts too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.isMaximized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), size);
  }
}

// "OK" is the window's default button: Enter anywhere in the window presses it.
TEST_F(CameraWindowTest, EnterPressesOk) {
  FrmCam& w = open();
  w.show();
  // Keyboard focus exists only in an active window. Without this and the wait below, focusWidget()
  // could be null and the key would have no receiver.
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.sEmpfindlichkeitinProzent()->setFocus();
  w.sEmpfindlichkeitinProzent()->setValue(30);
  ASSERT_EQ(QApplication::focusWidget(), w.sEmpfindlichkeitinProzent());
  // The key goes to the slider and not to the button, so "OK" is reached only because the slider
  // leaves Return to the window.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(stored(QStringLiteral("Threshold")), QStringLiteral("30"));
  EXPECT_TRUE(w.Timer2().running());
}

TEST_F(CameraWindowTest, ClosingTheProgramSavesNothing) {
  FrmCam& w = open();
  w.show();
  // With the program closing, the same close() that otherwise acts as "OK" must be accepted
  // without saving or starting detection.
  Live().bClosing = true;
  EXPECT_TRUE(w.close());
  EXPECT_EQ(stored(QStringLiteral("Threshold")), QStringLiteral("<none>"));
  EXPECT_FALSE(w.Timer2().running());
}

TEST_F(CameraWindowTest, DeviceOffering320x240GetsItsFastestFormat) {
  open();
  EXPECT_TRUE(prompts->asked().empty());
  // Index 2 is 320 x 240 at 30 pictures a second. It wins over index 1, the same size at 15, and
  // over index 0, equally fast but 640 x 480.
  EXPECT_EQ(source.current, 2);
}

TEST_F(CameraWindowTest, ResolutionMessages) {
  struct Case {
    const char* name;
    QStringList devices;
    QList<CaptureFormat> formats;
    QString ist;
  };
  const Case cases[] = {
      {"no device", {}, {}, QStringLiteral("0/0")},
      {"keeps 640 x 480",
       {QStringLiteral("Alte Kamera")},
       {{QSize(640, 480), 30, {}}},
       QStringLiteral("640/480")},
  };
  Live().bDebug = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->clear();
    source.devices = c.devices;
    source.formats = c.formats;
    // With no format in use, a connected FakeSource reports its first format's size, here 640 x
    // 480. With no device it reports an invalid QSize, -1 x -1, which the message has to show as
    // 0/0.
    source.current = -1;
    FrmCam& w = open();
    // An assertion that ends the test, because the lines below index both prompts: first the
    // warning, then the debug message with the wanted and the actual size.
    ASSERT_EQ(prompts->asked().size(), 2u);
    const PromptRequest& warning = prompts->asked()[0];
    EXPECT_EQ(warning.text, QStringLiteral("Kameraauflösung nicht einstellbar!\r\nEvtl. keine "
                                           "korrekte Erfassung.\r\n\r\nIdeal: 320 x 240 Pixel"));
    EXPECT_EQ(warning.style, vb::Critical);
    EXPECT_EQ(prompts->asked()[1].text,
              QStringLiteral("Videoformat X/Y SOLL: 320/240  IST:") + c.ist);
    EXPECT_EQ(prompts->asked()[1].style, vb::OKOnly);
    EXPECT_EQ(w.width(), 796);  // the test panel shows in debug mode
    window.reset();
  }
}

TEST_F(CameraWindowTest, NoCameraSaysSoInThePicture) {
  source.devices.clear();
  FrmCam& w = open();
  EXPECT_EQ(w.width(), 455);
  EXPECT_EQ(w.Combo1()->count(), 0);
  EXPECT_TRUE(w.vcx()->notice().startsWith(QStringLiteral("Keine Kamera gefunden.")));
  // Detection on without a device: nothing fires, nothing breaks.
  w.CmdF_Click(1);
  time->advanceMs(100);
  EXPECT_TRUE(events.laps.empty());
}

TEST_F(CameraWindowTest, SlidersActOnlyOnTheUsersAction) {
  FrmCam& w = open();
  EXPECT_EQ(w.Slider(4)->value(), 10);
  EXPECT_EQ(w.Slider(1)->value(), 230);
  EXPECT_EQ(w.Slider(3)->value(), 240);
  EXPECT_EQ(gCamChangeThreshold, 40);
  // Unlike sEmpfindlichkeitinProzent, whose setValue reaches gCamThresholdPercent, these sliders
  // change no setting when code moves them.
  w.Slider(4)->setValue(20);
  w.Slider(5)->setValue(70);
  w.Slider(6)->setValue(3);
  EXPECT_EQ(gCamChangeThreshold, 40);
  EXPECT_EQ(gCamColourTolerance, 30);
  EXPECT_EQ(gCamThresholdPercent, 40);
  EXPECT_EQ(gCamera[1].iNeighbourRows, 0);

  // triggerAction moves the slider one step and reports it as a user's action, which setValue does
  // not. The settings then take the new positions: 20 becomes 21, 70 becomes 71 and 3 becomes 4.
  w.Slider(4)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  w.Slider(5)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  w.Slider(6)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  w.Slider(0)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(gCamChangeThreshold, 21);
  EXPECT_EQ(gCamColourTolerance, 21);
  EXPECT_EQ(gCamThresholdPercent, 71);
  EXPECT_EQ(gCamera[1].iNeighbourRows, 4);
}

TEST_F(CameraWindowTest, DetectionRunsOnTimer2AlsoWhileHidden) {
  FrmCam& w = open();
  w.CmdF_Click(1);  // "OK": saved, detection on, hidden
  // The priming evaluation compares against black: both lanes fire once.
  EXPECT_EQ(events.laps, (std::vector<int>{1, 2}));
  EXPECT_FALSE(w.isVisible());
  events.laps.clear();
  source.frame = Lane1Changed(100, 200);
  time->advanceMs(10);
  EXPECT_EQ(events.laps, std::vector<int>{1});
  // Hidden, the window raises the lap but plays no lane sound; VisibleWindowShowsTheLamps has the
  // opposite case.
  EXPECT_TRUE(events.sounds.empty());
  EXPECT_TRUE(w.FraCam()->title().startsWith(QStringLiteral("Kamera-Zeit: ")));

  // The device stops delivering: nothing fires, and its picture coming back fires nothing.
  events.laps.clear();
  // A null picture must be skipped and the last good one kept for comparison. Were it taken as
  // black, the returning picture would fire the lanes just as the priming evaluation does.
  source.frame = QImage();
  time->advanceMs(100);
  source.frame = Lane1Changed(100, 200);
  time->advanceMs(10);
  EXPECT_TRUE(events.laps.empty());

  w.CamAuswertungAN_AUS(false);
  EXPECT_FALSE(w.Timer2().running());
}

TEST_F(CameraWindowTest, VisibleWindowShowsTheLamps) {
  FrmCam& w = open();
  w.show();
  w.chkEinstellungen()->click();
  EXPECT_TRUE(w.Timer2().running());
  EXPECT_FALSE(w.cmdC1Test(1)->isEnabled());  // the priming lamps are reset
  // Drops whatever the priming evaluation recorded, so that the sound checked below can only come
  // from lane 1's change.
  events.sounds.clear();
  source.frame = Lane1Changed(100, 200);
  time->advanceMs(10);
  EXPECT_EQ(w.cmdC1Test(1)->text(), QStringLiteral("SPUR : 1"));
  EXPECT_TRUE(w.cmdC1Test(1)->isEnabled());
  EXPECT_EQ(events.sounds, std::vector<int>{1});
  // A lit lamp is an enabled button; clicking it puts it out, which disables it and clears its
  // text.
  w.cmdC1Test(1)->click();
  EXPECT_FALSE(w.cmdC1Test(1)->isEnabled());
  EXPECT_TRUE(w.cmdC1Test(1)->text().isEmpty());
  w.chkEinstellungen()->click();
  EXPECT_FALSE(w.Timer2().running());
}

TEST_F(CameraWindowTest, DeviceChosenByTheUserIsSetUpAgain) {
  FrmCam& w = open();
  w.CamAuswertungAN_AUS(true);
  w.Combo1()->setCurrentIndex(1);
  // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test sends it
  // itself.
  emit w.Combo1()->activated(1);
  EXPECT_EQ(source.connected, 1);
  EXPECT_TRUE(w.Timer2().running());  // detection state unchanged
}

TEST_F(CameraWindowTest, ConfigurationOpensTheFormatDialog) {
  std::vector<FrameSource*> opened;
  // Takes the place of the real dialog and notes which source each of the two buttons hands over.
  SetFormatDialogOpener([&](FrameSource& s, QWidget*) { opened.push_back(&s); });
  FrmCam& w = open();
  w.CmdF(0)->click();
  w.Command3()->click();
  EXPECT_EQ(opened, (std::vector<FrameSource*>{&source, &source}));
}

TEST_F(CameraWindowTest, FormatDialogSwitchesToTheChosenFormat) {
  // No window is opened in this test, so the device and format a window would have set up are put
  // in by hand.
  source.connected = 0;
  source.current = 0;
  CaptureFormatDialog dialog(source);
  ASSERT_EQ(dialog.list()->count(), 3);
  EXPECT_EQ(dialog.list()->item(2)->text(), QStringLiteral("320 x 240  MJPEG  30 Bilder/s"));
  EXPECT_EQ(dialog.list()->currentRow(), 0);
  EXPECT_TRUE(dialog.info()->text().startsWith(QStringLiteral("USB Kamera")));
  // Rows follow the order of Formats(), so row 1 has to arrive at the source as format index 1.
  dialog.list()->setCurrentRow(1);
  dialog.okButton()->click();
  EXPECT_EQ(source.current, 1);

  source.connected = -1;
  CaptureFormatDialog none(source);
  EXPECT_EQ(none.list()->count(), 0);
  EXPECT_FALSE(none.okButton()->isEnabled());
  EXPECT_EQ(none.info()->text(), QStringLiteral("Keine Kamera verbunden."));
}

TEST_F(CameraWindowTest, TestEvaluationsWithTheDisplayOnRaiseNoLap) {
  Live().bDebug = true;
  prompts->clear();
  FrmCam& w = open();
  // Ticked, Command1 starts Timer1 for repeated evaluations; unticked, each click makes a single
  // one, as TeachInFromThePanel uses it.
  w.chkTimer()->setChecked(true);
  w.Command1()->click();
  EXPECT_TRUE(w.Timer1().running());
  for (int i = 0; i < 5; ++i) {
    // Goes 0, 250, 0, 250, 0, so the picture jumps between dark and bright at each step. That no
    // lap comes of it is due to the display being on, not to a still picture.
    source.frame = Picture(i % 2 ? 250 : 0);
    time->advanceMs(8);
  }
  EXPECT_TRUE(events.laps.empty());
  EXPECT_EQ(w.lst()->item(0)->text(), QStringLiteral("Bereich :1"));
  EXPECT_TRUE(w.fraOPT()->title().contains(QStringLiteral(" | Pixeländerung von Bild 1")));
  // "Keine Anzeige" ticked: the same test evaluations are real lap events.
  w.chkNOVIDEO()->setChecked(true);
  // The loop ended on grey 0, so 250 is a full change in both bands.
  source.frame = Picture(250);
  time->advanceMs(8);
  EXPECT_EQ(events.laps, (std::vector<int>{1, 2}));
  w.chkTimer()->setChecked(false);
  w.Command1()->click();
  EXPECT_FALSE(w.Timer1().running());
}

TEST_F(CameraWindowTest, TeachInFromThePanel) {
  FrmCam& w = open();
  w.chkOHNERGB()->setChecked(true);
  w.chkTeach()->click();
  EXPECT_TRUE(gCamera[1].bTeach);
  // Three single evaluations of the unchanged grey 100 complete the teach-in, which is why the
  // smallest and largest red are both 100.
  for (int i = 0; i < 3; ++i) w.Command1()->click();
  EXPECT_EQ(w.chkTeach()->text(), QStringLiteral("Teachin 3 von 3"));
  EXPECT_EQ(w.lst()->item(0)->text(), QStringLiteral("TEACH In :1"));
  EXPECT_EQ(w.lst()->item(4)->text(), QStringLiteral("TEACH In MIN/MAX Werte :1"));
  EXPECT_EQ(w.lst()->item(5)->text(), QStringLiteral("R = 100/100"));
  w.cmdclr()->click();
  EXPECT_EQ(w.lst()->count(), 0);
  w.chkTeach()->click();
  EXPECT_FALSE(gCamera[1].bTeach);
}

// The preview experiment: the device's picture in the box below the panel, "TIME" over it in
// red, following the device's frames while the window shows.
TEST_F(CameraWindowTest, Command2PreviewsIntoThePictureBoxWithTheTimeText) {
  Live().bDebug = true;
  prompts->clear();
  FrmCam& w = open();
  w.show();
  ASSERT_NE(w.Command2(), nullptr);
  EXPECT_EQ(w.Command2()->text(), QStringLiteral("Command2"));
  EXPECT_EQ(w.Command2()->pos(), QPoint(556, 2));
  const QRect pic = w.Pic()->geometry();
  EXPECT_EQ(pic.topLeft(), QPoint(470, 394));
  EXPECT_EQ(pic.width(), 283);
  EXPECT_TRUE(w.rect().contains(pic)) << "the whole box in the window";
  EXPECT_TRUE(w.Pic()->frame().isNull()) << "no preview before the button";

  source.frame = QImage(320, 240, QImage::Format_RGB32);
  source.frame.fill(qRgb(0, 160, 0));
  source.Disconnect();  // the button connects the chosen device itself
  QTest::mouseClick(w.Command2(), Qt::LeftButton);
  EXPECT_EQ(source.connected, 0);
  EXPECT_EQ(w.Pic()->frame(), source.frame);
  EXPECT_EQ(w.Pic()->overlayText(), QStringLiteral("TIME"));
  const QImage shown = w.Pic()->grab().toImage();
  // The centre lies away from the text at the top left, so it shows the picture's own green.
  EXPECT_EQ(shown.pixelColor(pic.width() / 2, pic.height() / 2), QColor(0, 160, 0));
  const QRect text = w.Pic()->overlayRect();
  EXPECT_EQ(text.topLeft(), QPoint(10, 10));
  int red = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x)
      if (shown.pixelColor(x, y).red() > 200 && shown.pixelColor(x, y).green() < 100) ++red;
  EXPECT_GT(red, 10) << "the text drawn in red";

  // The next frame follows.
  source.frame.fill(qRgb(0, 0, 200));
  time->advanceMs(40);
  EXPECT_EQ(w.Pic()->frame(), source.frame);
  // The device gone: the box says so.
  source.Disconnect();
  time->advanceMs(40);
  EXPECT_TRUE(w.Pic()->frame().isNull());
  EXPECT_TRUE(w.Pic()->notice().startsWith(QStringLiteral("Keine Kamera gefunden.")));
}

TEST(AimingOverlay, BlackStaysTransparent) {
  const QImage overlay = AimingOverlay();
  EXPECT_EQ(overlay.size(), QSize(320, 240));
  EXPECT_EQ(qAlpha(overlay.pixel(60, 120)), 0);   // the lane's picture shows through
  EXPECT_GT(qAlpha(overlay.pixel(1, 1)), 0);      // the finish strip over lane 1's band
  // Column 160 lies in the band that runs down columns 152..170.
  EXPECT_GT(qAlpha(overlay.pixel(160, 120)), 0);  // the separating band
}

// The program's own events: a crossing seen by the camera is a lap of the race engine.
class CameraRaceTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    SetProgramFileName(
        QStringLiteral("talmeko-camrace-%1").arg(QCoreApplication::applicationPid()));
    ResetCamera();
    source.devices = {QStringLiteral("USB Kamera")};
    source.formats = {{QSize(320, 240), 30, {}}};
    source.frame = Picture(100);
  }
  void TearDown() override {
    // Goes first, since this window reports its crossings to the race that RaceTest::TearDown
    // ends.
    window.reset();
    OpenUserStore(ProgramFileName())->remove(QStringLiteral("CAM"));
    ResetCamera();
    RaceTest::TearDown();
  }
  FakeSource source;
  std::unique_ptr<FrmCam> window;
};

TEST_F(CameraRaceTest, CrossingsBecomeLaps) {
  setUpRace(2);
  startAndRelease();
  // Without an events argument the window uses the program's own events, which lead to the race
  // engine, instead of a recorder.
  window = std::make_unique<FrmCam>(source);
  window->show();
  window->chkEinstellungen()->click();  // priming: both lanes' first crossing
  // The picture stays the same for these five seconds, so no lane fires until the change below.
  time->advanceSeconds(5);
  source.frame = Lane1Changed(100, 220);
  time->advanceMs(10);
  // The first crossing only starts a lane's count: lane 1 has crossed twice and has one lap, lane
  // 2 has crossed once and has none.
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(lane(2).iLaps, 0);
  EXPECT_TRUE(sound->played.contains(sounds::Lane(1)));
}

}  // namespace

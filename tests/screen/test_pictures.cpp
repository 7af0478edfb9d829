/*
 * Checks how pictures are scaled and chosen, which keys the start light and the black screen act
 * on, and how their windows behave. The first three tests call the functions with plain values and
 * need no window. The others drive the main window on the test clock: a key press or an advance of
 * time changes the race state, and the lamps, labels and boxes shown are read back. Settings,
 * lanes and the model are shared globals, so each of these tests begins with setUpRace.
 */
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/buttons.h"
#include "race/model.h"
#include "screen/picturelookup.h"
#include "screen/pictures.h"
#include "screen/startlight.h"
#include "tests/screen/screentest.h"

using namespace pictures;

namespace {

TEST(Pictures, FitKeepsTheAspectAndCentres) {
  struct Case {
    const char* name;
    float Ws, Hs;
    QRectF r;
  } cases[] = {
      {"wider picture: full width", 400, 50, QRectF(0, 37.5, 200, 25)},
      {"taller picture: full height", 50, 400, QRectF(93.75, 0, 12.5, 100)},
      {"equal aspect: fills", 100, 50, QRectF(0, 0, 200, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPicture(200, 100, c.Ws, c.Hs), c.r);
  }
  // A size of zero has no ratio to scale by, so the result is an empty rectangle.
  EXPECT_EQ(FitPicture(200, 100, 0, 0), QRectF()) << "no picture";
}

// Plain F3 stops in every simulation mode listed, and any modifier prevents it. Only mode 1 passes
// keys on, and only those that did not stop, so no key is handled twice.
TEST(Pictures, KeysOfTheStartLightAndTheBlackScreen) {
  const int16_t F3 = vk::kF1 + 2, N = 'N', D1 = vk::kDigit0 + 1;
  struct Case {
    int16_t key, shift, simulation;
    bool stop, passOn;
  } cases[] = {
      {F3, 0, 0, true, false},          {F3, vk::kShift, 0, false, false},
      {F3, vk::kCtrl, 0, false, false}, {F3, vk::kAlt, 0, false, false},
      {F3, 0, 1, true, false},  // acted on once, not passed on
      {F3, vk::kShift, 1, false, true}, {D1, 0, 1, false, true},
      {D1, 0, 2, false, false},         {F3, 0, 2, true, false},
  };
  for (const Case& c : cases) {
    const StartLightKey k = StartLightKeyAction(c.key, c.shift, c.simulation);
    EXPECT_EQ(k.stop, c.stop) << c.key << "/" << c.shift << "/" << c.simulation;
    EXPECT_EQ(k.passOn, c.passOn) << c.key << "/" << c.shift << "/" << c.simulation;
  }
  // Ctrl+N and Shift+N give opposite answers. Both modifiers together, none, or another key must
  // not count as either.
  EXPECT_EQ(BlackScreenKeyAction(N, vk::kCtrl), true);
  EXPECT_EQ(BlackScreenKeyAction(N, vk::kShift), false);
  EXPECT_FALSE(BlackScreenKeyAction(N, vk::kCtrl | vk::kShift));
  EXPECT_FALSE(BlackScreenKeyAction(N, 0));
  EXPECT_FALSE(BlackScreenKeyAction(F3, 0));
}

TEST(Pictures, OverlayAndColours) {
  const QRect cell(1000, 2000, 700, 900);
  // The box keeps the cell's corner but is 10 narrower and 100 lower.
  EXPECT_EQ(PlaceBox(cell, false, false), QRect(1000, 2000, 690, 800));
  EXPECT_FALSE(PlaceBox(cell, true, false)) << "minimised";
  EXPECT_FALSE(PlaceBox(cell, false, true)) << "lane off";
  // Red sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
  EXPECT_EQ(GetRGBText(0x0000FF), "255, 0, 0");
  EXPECT_EQ(GetRGBText(0x808080), "128, 128, 128");
  EXPECT_EQ(GetRGBText(0xFF0000), "0, 0, 255");
  // The expected numbers are those of division and remainder truncating towards zero: -2147483633
  // % 256 is -241. Masking the bits would give 15, 0, 0 instead.
  EXPECT_EQ(GetRGBText(-2147483633), "-241, -255, -255") << "a system colour keeps the sign";
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(LampPicture(static_cast<int16_t>(n)).isNull()) << n;
  EXPECT_EQ(LampPicture(1).size(), QSize(46, 186));
  for (int n = 4; n <= 15; ++n) EXPECT_FALSE(PlacePicture(static_cast<int16_t>(n)).isNull()) << n;
  // 3 and 16 lie just outside the range 4 to 15 and give a null picture.
  EXPECT_TRUE(PlacePicture(3).isNull());
  EXPECT_TRUE(PlacePicture(16).isNull());
}

class StartLightTest : public ScreenTest {};

TEST_F(StartLightTest, CountdownReleaseAndStop) {
  setUpRace(4);
  window();
  startAndRelease();
  // During the countdown the lamps followed the model; after the go the window hides.
  FrmsAmpel* a = main->frmsAmpel();
  EXPECT_EQ(a->sidePicture(), 4) << "green at the go";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a->lampPicture(i), 1);
  time->advanceSeconds(1.5);
  EXPECT_FALSE(a->isVisible());
}

TEST_F(StartLightTest, LampsFollowTheModelAndF3StopsOnce) {
  setUpRace(4);
  window();
  QTest::keyClick(main.get(), Qt::Key_F1);
  time->advanceSeconds(3.1);  // three lamps
  FrmsAmpel* a = main->frmsAmpel();
  // Lamps are indexed from 0: index 2 is the third and already lit, index 3 the next and still
  // dark.
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->sidePicture(), 3);
  EXPECT_EQ(a->lampPicture(0), 2);
  EXPECT_EQ(a->lampPicture(2), 2);
  EXPECT_EQ(a->lampPicture(3), 1);
  Live().iSimulation = 1;
  // The answer is queued before the key press, because the click runs the handler before it
  // returns.
  prompts->answer(vb::Yes);
  QTest::keyClick(a, Qt::Key_F3);
  EXPECT_LE(prompts->asked().size(), 1u) << "the stop's question once";
  EXPECT_FALSE(Live().bStartPhase);
}

TEST_F(StartLightTest, LogoFittedOrBuiltIn) {
  setUpRace(2);
  window();
  QImage wide(400, 50, QImage::Format_RGB32);
  wide.fill(Qt::red);
  const QString file = tempPath("logo.png");
  ASSERT_TRUE(wide.save(file));
  Live().sStartLightLogo = file;
  main->SetStartAmpelLOGO();
  const QImage shown = main->frmsAmpel()->PicStartAmpel()->pixmap().toImage();
  // The 8:1 logo fills the width, so the centre is red while row 1 falls in the band above it.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, 1), QColor(Qt::black)) << "centred vertically";
  // A file that exists but cannot be decoded leaves the panel black, whereas a missing file
  // further down brings the built-in logo.
  QFile bad(tempPath("kaputt.png"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("no picture");
  bad.close();
  Live().sStartLightLogo = bad.fileName();
  main->SetStartAmpelLOGO();
  const QImage black = main->frmsAmpel()->PicStartAmpel()->pixmap().toImage();
  EXPECT_EQ(black.pixelColor(black.width() / 2, black.height() / 2), QColor(Qt::black));
  Live().sStartLightLogo = tempPath("fehlt.png");
  main->SetStartAmpelLOGO();
  EXPECT_FALSE(main->frmsAmpel()->PicStartAmpel()->pixmap().isNull()) << "the built-in logo";
}

TEST_F(StartLightTest, BlackScreenCoversTheScreen) {
  setUpRace(2);
  window();
  QTest::keyClick(main.get(), Qt::Key_N, Qt::ControlModifier);
  FrmBlack* b = main->frmBlack();
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(b->geometry(), main->screen()->geometry());
  QTest::keyClick(b, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  // F1 in the main window starts the countdown, so an unset start phase shows the key was not
  // forwarded.
  QTest::keyClick(b, Qt::Key_F1);
  EXPECT_TRUE(b->isVisible());
  EXPECT_FALSE(Live().bStartPhase) << "keys inside the black screen do nothing";
  QTest::keyClick(b, Qt::Key_N, Qt::ShiftModifier);
  EXPECT_FALSE(b->isVisible());
}

// Returns the same preset path whatever the arguments, so the test decides what each lookup finds.
class Lookup : public PictureLookup {
 public:
  QString driver, car;
  QString SetFahrerBild(const QString&, int32_t) override { return driver; }
  QString SetCarBild(const QString&, int32_t) override { return car; }
};

TEST_F(StartLightTest, DriverAndCarPicturesAndPlaceBoxes) {
  setUpRace(3);
  window();
  Lookup lookup;
  SetPictureLookup(&lookup);
  QImage img(40, 60, QImage::Format_RGB32);
  img.fill(Qt::green);
  lookup.driver = tempPath("fahrer.png");
  ASSERT_TRUE(img.save(lookup.driver));
  QFile bad(tempPath("auto.png"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("x");
  bad.close();
  lookup.car = bad.fileName();
  main->FahrerBildZuweisung(1);
  main->CarBildZuweisung(1);
  EXPECT_EQ(gLanes[1].sDriverPicture, lookup.driver);
  EXPECT_EQ(gLanes[1].sCarPicture, "") << "a file that does not load is no picture";
  // An empty path must clear the picture assigned before, not leave it in place.
  lookup.driver.clear();
  main->FahrerBildZuweisung(1);
  EXPECT_EQ(gLanes[1].sDriverPicture, "");
  // Detached while the local lookup still exists, since a pointer kept beyond this test would
  // dangle.
  SetPictureLookup(nullptr);

  MainModel().PicPlatz[2].iPicture = 9;
  MainModel().PicPlatz[2].bVisible = true;
  main->PicPLATZGridSetzen(2, gGridColumns.iColLane, 2);
  ASSERT_TRUE(main->PicPlatz(2));
  EXPECT_TRUE(main->PicPlatz(2)->isVisible());
  const QRect cell =
      main->GridMore()->visualRect(main->GridMore()->model()->index(2, gGridColumns.iColLane));
  // Only the corner is compared, as the box is smaller than its cell.
  EXPECT_EQ(main->PicPlatz(2)->geometry().topLeft(), cell.topLeft());
  gLanes[3].bInactive = true;
  main->PicPLATZGridSetzen(3, gGridColumns.iColLane, 3);
  EXPECT_FALSE(main->PicPlatz(3)) << "a lane that is off gets no box";
  main->showMinimized();
  // Lane 1 has had no box so far, so a null pointer here proves that none was created.
  main->PicPLATZGridSetzen(1, gGridColumns.iColLane, 1);
  EXPECT_FALSE(main->PicPlatz(1)) << "nothing while minimised";
}

}  // namespace

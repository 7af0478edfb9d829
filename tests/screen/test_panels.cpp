#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include "core/hardware.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/model.h"
#include "race/roster.h"
#include "race/stop.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/drawntexts.h"
#include "tests/screen/screentest.h"
#include "textfit.h"

namespace {

class PanelsTest : public ScreenTest {
 protected:
  // A race of two lanes on the two-lane screen (0) or the grid (1), shown as at start-up.
  void openRaceScreen(int16_t display) {
    setUpRace(2, 10);
    Live().iDisplayType = display;
    main = std::make_unique<FrmMain>();
    SetRaceScreen(main.get());
    main->SaveTwoLaneCaptions();
    main->InitGrid();
    main->initPlayer();
  }
  QString errorLog() {
    QFile log(QDir(dataFolder()).filePath("talmeko-error.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
  }
};

TEST_F(PanelsTest, TwoLaneRaceThroughCarEvent) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  Live().sLapListHeader = "Runde |Zeit [sec] |km/h   ";
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  TwoLaneScreen* t = main->twoLane();
  // The design captions, trailing blanks included, before start-up saves and empties them.
  EXPECT_EQ(t->lblLRunde[1]->text(), "Letzte Runde :     ");
  EXPECT_EQ(t->fra[2]->title(), "Spur 2");
  EXPECT_EQ(t->SSTab[1]->tabText(t->SSTab[1]->currentIndex()), "STATISTIK");
  main->SaveTwoLaneCaptions();
  EXPECT_EQ(Live().aLastLapCaption[1], "Letzte Runde :     ");
  EXPECT_EQ(t->lblLRunde[1]->text(), "");
  main->InitGrid();
  main->initPlayer();
  main->show();
  EXPECT_TRUE(t->isVisible());
  EXPECT_FALSE(main->fraMore()->isVisible());
  EXPECT_EQ(t->Cmd[2]->text(), "Ben");

  startAndRelease();
  EXPECT_EQ(t->lblRound[1]->text(), "10") << "Start resets the laps to go";
  EXPECT_EQ(t->lblName[1]->text(), "----------");
  EXPECT_EQ(t->lblGAP[2]->text(), "Rückstand (GAP): ");
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(t->Grid[i]->rowCount(), 2) << "header and one empty row";
    EXPECT_EQ(t->Grid[i]->item(0, 1)->text(), "Zeit [sec] ");
  }

  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(10, 1);
  crossAfter(0.8, 2);
  crossAfter(9.5, 1);
  EXPECT_EQ(t->Grid[1]->rowCount(), 4);
  EXPECT_EQ(t->Grid[1]->item(1, 0)->text(), "2") << "the newest lap on top";
  EXPECT_EQ(t->Grid[1]->item(2, 0)->text(), "1");
  EXPECT_EQ(t->lblRound[1]->text(), "8");
  EXPECT_TRUE(t->lblLRunde[1]->text().startsWith("Letzte Runde :     0:10,3"));
  EXPECT_TRUE(t->lblLRunde[1]->text().endsWith(" km/h"));
  // Lane 1's last lap was faster: its label dark blue, lane 2's black.
  EXPECT_EQ(t->lblLRunde[1]->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(t->lblLRunde[2]->palette().color(QPalette::WindowText), QColor(Qt::black));
  // The gap panel follows: lane 1 leads by a lap.
  EXPECT_EQ(t->fraPosition[1]->title(), " 1. Position");
  EXPECT_EQ(t->lblName[1]->text(), "Anna");
  EXPECT_EQ(t->lblName[2]->text(), "Ben");
  EXPECT_EQ(t->lblPOSGAP[2]->text(), "GAP: 1 Runde(n)");
  EXPECT_TRUE(t->lblRundenBestzeitAnzeigenInGap->text().startsWith("Bestzeit:  Anna | "));
  EXPECT_FALSE(t->lblZeit->text().isEmpty());
}

TEST_F(PanelsTest, GapGridFollowsThePlaces) {
  setUpRace(3, 10);
  window();
  startAndRelease();
  for (int lane = 1; lane <= 3; ++lane) crossAfter(0.1, lane);
  crossAfter(10, 2);
  crossAfter(1.5, 1);
  refresh();
  QTableWidget* gap = main->GridGAPMore();
  EXPECT_EQ(gap->item(1, 1)->text(), "Ben\r\n1 Runde(n) gefahren");
  EXPECT_TRUE(gap->item(2, 1)->text().startsWith("Anna\r\nGAP: 1,"));
  EXPECT_EQ(gap->item(2, 1)->foreground().color(), QColor(Qt::yellow));
  EXPECT_EQ(gap->item(3, 1)->text(), "") << "a lane without a place draws no row";
}

// A name is drawn with every character as typed: no "&" taken for a shortcut key, no "<B>"
// taken for bold, on the two-lane screen's buttons and gap panel, the grid, its gap panel and
// the lap-time window.
TEST_F(PanelsTest, NamesAreDrawnAsTyped) {
  const QString name = QStringLiteral("Anna <B> &\"Q\" Müller");
  const auto drawn = [](QWidget* w) { return DrawnTexts(w).join(QLatin1Char(' ')).simplified(); };
  for (const int16_t display : {0, 1}) {
    SCOPED_TRACE(display);
    openRaceScreen(display);
    main->resize(1200, 800);
    main->show();
    SetDriverName(1, name, 0);
    startAndRelease();
    crossAfter(0.1, 1);
    crossAfter(0.1, 2);
    crossAfter(5, 1);
    QApplication::processEvents();
    if (display == 0) {
      TwoLaneScreen* t = main->twoLane();
      EXPECT_EQ(drawn(t->Cmd[1]), name);
      EXPECT_TRUE(QKeySequence::mnemonic(t->Cmd[1]->text()).isEmpty()) << "no Alt key";
      EXPECT_TRUE(drawn(t->fraPos).contains(name)) << drawn(t->fraPos).toStdString();
      // Between races the button shows the name the roster gave it.
      SetDriverName(1, name + QStringLiteral(" &"), 0);
      EXPECT_EQ(drawn(t->Cmd[1]), name + QStringLiteral(" &"));
    } else {
      EXPECT_TRUE(drawn(main->GridMore()).contains(name)) << drawn(main->GridMore()).toStdString();
      EXPECT_TRUE(drawn(main->GridGAPMore()).contains(name))
          << drawn(main->GridGAPMore()).toStdString();
    }
    main->TimeGridResize_Set();  // as F9 shows the lap-time window
    main->timeChart()->show();
    QApplication::processEvents();
    ASSERT_TRUE(main->timeChart()->isVisible());
    EXPECT_TRUE(drawn(main->timeChart()).contains(name)) << drawn(main->timeChart()).toStdString();
    main.reset();
  }
}

TEST_F(PanelsTest, FoldAndUnfoldRestoreTheGridsPlace) {
  setUpRace(4);
  window();
  const QRect grid = main->GridMore()->geometry();
  const int strip = main->fraGAPMore()->width();
  ASSERT_GT(strip, 0);
  QTest::mouseClick(main->cmdMinGAP(), Qt::LeftButton);
  EXPECT_FALSE(main->mnuGAPDisplayON()->isChecked());
  EXPECT_EQ(main->GridMore()->x(), 0);
  EXPECT_EQ(main->GridMore()->width(), main->fraMore()->width());
  main->mnuGAPDisplayON()->trigger();
  EXPECT_TRUE(main->mnuGAPDisplayON()->isChecked());
  EXPECT_EQ(main->GridMore()->geometry(), grid);
  EXPECT_EQ(main->fraGAPMore()->width(), strip);
  // Folded twice (a rebuild while folded) and unfolded: the strip comes back, never at 0.
  main->GAPDisplay(false, true);
  main->GAPDisplay(false, true);
  main->GAPDisplay(true, false);
  EXPECT_EQ(main->fraGAPMore()->width(), strip);
  // Never folded in this run: the design width.
  window();
  main->GAPDisplay(true, false);
  EXPECT_EQ(main->gapTagTwips(), 2505);
}

TEST_F(PanelsTest, GapPictureMenuKeepsOneTick) {
  setUpRace(2);
  window();
  main->SetGapPictureChoice(2);
  EXPECT_FALSE(main->mnuGAPPicShow(0)->isChecked());
  EXPECT_TRUE(main->mnuGAPPicShow(2)->isChecked());
  main->mnuGAPPicShow(1)->trigger();
  EXPECT_EQ(main->GapPictureChoice(), 1);
  EXPECT_FALSE(main->mnuGAPPicShow(2)->isChecked());
  EXPECT_EQ(main->mnuGAPPicShow(1)->text(), "Autobild zeigen");
}

// Texts written before the window shows (as at start-up) and at every later size: a panel's
// text fits it, in a smaller font only where the design font does not fit.
TEST_F(PanelsTest, StatusPanelTextsFitTheirPanelsAtEverySize) {
  setUpRace(4);
  Live().iComPort = 4;
  Live().sTrackRecordHolder = "Maximilian Alexander von Hohenzollern-Sigmaringen";
  Live().dTrackRecord = 7.1234;
  main.reset();
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  main->SetStatusBar();
  main->show();
  QApplication::processEvents();
  const QSize design = main->size();
  for (const QSize size : {design, QSize(700, 500), QSize(1920, 1080), design}) {
    main->resize(size);
    QApplication::processEvents();
    int shrunk = 0;
    for (QLabel* l :
         main->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      const int room = l->contentsRect().width() - 2 * l->margin() - 2;
      const double pt = l->font().pointSizeF();
      const QString what = l->objectName() + " " + QString::number(size.width()) + ": " + l->text();
      if (pt > 4.25) {
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), room) << what.toStdString();
      }
      if (pt < 8) {
        ++shrunk;
        EXPECT_GT(QFontMetrics(QFont("Arial", 8)).horizontalAdvance(l->text()), room)
            << what.toStdString();
      }
    }
    if (size.width() == 700) {
      EXPECT_GT(shrunk, 0);
    }
  }
}

// Below the design size a panel whose text is too long even in its smallest font shows it
// shortened at a word, with "…", never with a word cut off; the whole text is its tool tip.
TEST_F(PanelsTest, StatusPanelsBelowTheDesignSizeShortenAtAWord) {
  setUpRace(4);
  Live().iComPort = 4;
  Live().sTrackRecordHolder = "Maximilian Alexander von Hohenzollern-Sigmaringen";
  Live().dTrackRecord = 7.1234;
  window();
  main->SetStatusBar();
  QLabel* box = main->panel("TalmekoBox");
  const QString full = box->text();
  ASSERT_EQ(full, "Talmeko Box vorhanden");
  for (const QSize size : {QSize(620, 440), QSize(500, 440), QSize(320, 440), main->size()}) {
    main->resize(size);
    QApplication::processEvents();
    const auto cuts = FindCutTexts(main->statusBar());
    EXPECT_TRUE(cuts.empty()) << size.width() << "\n" << DescribeCutTexts(cuts).toStdString();
    for (QLabel* l :
         main->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (l->objectName() == "GTime") continue;
      const QString shown = l->text();
      const QString whole = l->toolTip().isEmpty() ? shown : QTextDocumentFragment::fromHtml(l->toolTip()).toPlainText();
      const std::string what = l->objectName().toStdString() + " at " +
                               std::to_string(size.width()) + ": " + shown.toStdString();
      if (shown == whole) continue;
      ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << what;
      const QString kept = shown.chopped(1).trimmed();
      // Whole words of the text, from its start; only a first word too long for any room
      // is shortened itself.
      if (kept.contains(' ')) {
        EXPECT_TRUE(whole.startsWith(kept + ' ')) << what;
      } else {
        EXPECT_TRUE(whole.startsWith(kept)) << what;
      }
    }
    if (size.width() == 620) {
      EXPECT_NE(box->text(), "Talmeko Box vorhande");
    }
  }
  EXPECT_EQ(box->text(), full) << "whole again at the design size";
  EXPECT_TRUE(box->toolTip().isEmpty());
}

// Below the design size the panels narrow together: side by side inside the bar, never over
// one another, each with its design share of the bar.
TEST_F(PanelsTest, StatusPanelsNeverOverlap) {
  setUpRace(4);
  Live().iComPort = 4;
  Live().sTrackRecordHolder = "Carla";
  Live().dTrackRecord = 1.001;
  window();
  main->SetStatusBar();
  const QSize design = main->size();
  const int designWidths[] = {1250, 2190, 2190, 2190, 1450, 2190};
  for (const int width : {design.width(), 640, 500, 320, design.width()}) {
    main->resize(width, design.height());
    QApplication::processEvents();
    const QList<QLabel*> labels =
        main->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 6);
    for (int i = 0; i < labels.size(); ++i) {
      const QRect r = labels[i]->geometry();
      const std::string what =
          labels[i]->objectName().toStdString() + " at " + std::to_string(width);
      EXPECT_LE(r.right(), main->statusBar()->width()) << what;
      if (i > 0) {
        EXPECT_GT(r.left(), labels[i - 1]->geometry().right()) << what;
      }
      if (width == design.width()) {
        EXPECT_NEAR(r.width(), TwipsToPixels(designWidths[i]), 8) << what;
      }
    }
  }
}

TEST_F(PanelsTest, StatusBarPanelsInOrder) {
  setUpRace(4);
  window();
  const QStringList keys = {"TalmekoBox", "Comport", "RekordZeit", "Modus", "Modus8", "GTime"};
  const QList<QLabel*> labels =
      main->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  QStringList order;
  for (QLabel* l : labels) order << l->objectName();
  EXPECT_EQ(order, keys);
  EXPECT_FALSE(main->panel("GTime")->text().isEmpty()) << "the clock panel runs by itself";

  Live().iComPort = 4;
  Live().iComPort2Mode = 3;
  Live().sTrackRecordHolder = "Anna";
  Live().dTrackRecord = 7.1234;
  Live().dRaceElapsed = 61.2;
  main->SetStatusBar();
  EXPECT_EQ(main->panel("TalmekoBox")->text(), "Talmeko Box vorhanden");
  EXPECT_EQ(main->panel("Comport")->text(), "Comport : 4");
  EXPECT_EQ(main->panel("RekordZeit")->text(), "Rekord: 7,123 von Anna");
  EXPECT_EQ(main->panel("Modus")->text(), "Rundenrennen (10 Runden)");
  EXPECT_EQ(main->lblZeitMore()->text(), "1:1,200");
  EXPECT_TRUE(main->chkBSMaster()->isVisible());
  EXPECT_EQ(main->chkBSMaster()->toolTip(), "Bahnstrom aktivieren, wenn kein Rennen läuft.");
  // During a pause the clock stays.
  Live().bPauseActive = true;
  Live().dRaceElapsed = 70;
  main->SetStatusBar();
  EXPECT_EQ(main->lblZeitMore()->text(), "1:1,200");
  // A USB mode outside its names: the box panel is written, the rest kept, one log line.
  Live().bPauseActive = false;
  gUsbBox[1].bConnected = true;
  gUsbBox[1].iMode = 9;
  gBoxName = "TALMEKO USB";
  main->SetStatusBar();
  EXPECT_TRUE(main->panel("TalmekoBox")->text().startsWith("TALMEKO USB"));
  EXPECT_EQ(main->panel("Comport")->text(), "Comport : 4");
  EXPECT_EQ(errorLog().count("SetStatusBar"), 1);
  Live().iComPort2Mode = 2;
  gUsbBox[1].bConnected = false;
  main->SetStatusBar();
  EXPECT_FALSE(main->chkBSMaster()->isVisible());
}

TEST_F(PanelsTest, PitWidgetsAndPowerSwitchFollowTheModel) {
  setUpRace(2);
  Live().iDisplayType = 0;
  main = std::make_unique<FrmMain>();
  main->show();
  MainWindowModel& m = MainModel();
  m.pit[1].fraBOXSTOP.bVisible = true;
  m.pit[1].BSProBar = 42.6f;
  m.pit[1].fraReifen.bVisible = true;
  m.pit[1].ProBarReifen = 30;
  m.pit[1].lblReifen = "30";
  m.pit[1].ShapeReifenFill = 0xFF;
  ModelChanged(ModelPart::PitWidgets, 1);
  TwoLaneScreen* t = main->twoLane();
  EXPECT_TRUE(t->fraBOXSTOP[1]->isVisibleTo(t));
  EXPECT_EQ(t->BSProBar[1]->value(), 42);
  EXPECT_EQ(t->ProBarReifen[1]->value(), 30);
  EXPECT_EQ(t->lblReifen[1]->text(), "30");
  EXPECT_EQ(t->ShapeReifen[1]->fillColor(), 0xFF);
  EXPECT_FALSE(t->fraBOXSTOP[2]->isVisibleTo(t));
  m.chkBSMasterEnabled = false;
  m.chkBSMaster = true;
  ModelChanged(ModelPart::PowerSwitch);
  EXPECT_TRUE(main->chkBSMaster()->isChecked());
  EXPECT_FALSE(main->chkBSMaster()->isEnabled());
  m.CmdCaption[1] = "Anna";
  ModelChanged(ModelPart::DriverButton, 1);
  EXPECT_EQ(t->Cmd[1]->text(), "Anna");
}

// The two-lane screen is built at its first use. Built late, after a grid evening wrote to it,
// it shows what one built at the start shows after the same writes.
TEST_F(PanelsTest, ATwoLaneScreenBuiltLateShowsWhatOneBuiltAtTheStartShows) {
  auto evening = [this](bool buildAtOnce) {
    setUpRace(2);
    Live().iDisplayType = 1;
    main.reset();  // its end unhooks the model
    ResetMainModel();
    main = std::make_unique<FrmMain>();
    SetRaceScreen(main.get());
    if (buildAtOnce) main->twoLane();
    main->SaveTwoLaneCaptions();
    main->SetTwoLaneNames("-------------");
    MainWindowModel& m = MainModel();
    m.lblZeit = "0:41,250";
    ModelChanged(ModelPart::ClockLabel);
    m.CmdCaption[1] = "Anna";
    m.CmdCaption[2] = "Bernd";
    m.CmdVisible[1] = m.CmdVisible[2] = true;
    ModelChanged(ModelPart::DriverButton, 1);
    ModelChanged(ModelPart::DriverButton, -1);
    m.CmdCaption[2] = "Carla";  // only lane 2's button is told
    ModelChanged(ModelPart::DriverButton, 2);
    m.fra[1] = "Spur 1 - Anna";
    ModelChanged(ModelPart::Frames, 1);
    m.fra[0] = "Rennen";
    ModelChanged(ModelPart::Frames, -1);
    m.lblTopSpeed[2] = "TopSpeed : 12 km/h";
    ModelChanged(ModelPart::TopSpeedLabel, 2);
    m.pit[2].fraBOXSTOP.bVisible = true;
    m.pit[2].BSProBar = 55;
    ModelChanged(ModelPart::PitWidgets, -1);
    m.picDriver[1].bVisible = true;
    m.picDriver[1].iPicture = 1;
    ModelChanged(ModelPart::DriverPicture, 1);
    EXPECT_EQ(main->twoLaneBuilt(), buildAtOnce);
    TwoLaneScreen* t = main->twoLane();
    QStringList seen;
    for (QLabel* l : t->findChildren<QLabel*>())
      seen << l->text() + (l->isVisibleTo(t) ? "+" : "-");
    for (QPushButton* b : t->findChildren<QPushButton*>())
      seen << b->text() + (b->isVisibleTo(t) ? "+" : "-");
    for (QGroupBox* g : t->findChildren<QGroupBox*>())
      seen << g->title() + (g->isVisibleTo(t) ? "+" : "-");
    for (QProgressBar* b : t->findChildren<QProgressBar*>()) seen << QString::number(b->value());
    EXPECT_EQ(t->lblZeit->text(), "0:41,250");
    EXPECT_EQ(t->Cmd[2]->text(), "Carla");
    EXPECT_EQ(t->lblName[1]->text(), "-------------");
    EXPECT_EQ(t->lblLRunde[1]->text(), "");
    EXPECT_EQ(t->lblTopSpeed[2]->text(), "TopSpeed : 12 km/h");
    EXPECT_EQ(t->fra[1]->title(), "Spur 1 - Anna");
    return seen;
  };
  const QStringList early = evening(true);
  const QStringList late = evening(false);
  EXPECT_EQ(late, early);
  EXPECT_GT(early.size(), 30);
}

}  // namespace

namespace {

// Share of a widget's pixels in about one colour, as it is drawn (the style shades a frame's
// inside a little).
double ShareOf(QWidget* w, QColor colour) {
  const QImage img = w->grab().toImage();
  long hits = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      hits += std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
              std::abs(c.blue() - colour.blue()) < 24;
    }
  return img.isNull() ? 0 : static_cast<double>(hits) / (img.width() * img.height());
}

// The two-lane pit frames show their state in their colours (waiting magenta, service yellow,
// full green, penalty red, racing white), and the tyre shape turns black at the start and after
// a change.
TEST_F(PanelsTest, TwoLanePitFramesShowTheirColours) {
  setUpRace(2);
  Live().iDisplayType = 0;
  main = std::make_unique<FrmMain>();
  main->InitTwoPlayerScreen();
  main->show();
  MainWindowModel& m = MainModel();
  TwoLaneScreen* t = main->twoLane();
  t->SSTab[1]->setCurrentIndex(1);
  m.pit[1].fraBOXSTOP.bVisible = true;
  m.pit[1].fraReifen.bVisible = true;
  ModelChanged(ModelPart::PitWidgets, 1);
  QApplication::processEvents();
  ASSERT_TRUE(t->fraBOXSTOP[1]->isVisible());
  EXPECT_EQ(t->ShapeReifen[1]->fillColor(), 0x0080FFFF) << "the design's yellow until told";
  for (int32_t colour : {0xFF00FF, 0x00FFFF, 0x00FF00, 0x0000FF, 0xFFFFFF}) {
    SCOPED_TRACE(colour);
    m.pit[1].fraBOXSTOP.lBackColor = colour;
    m.pit[1].fraReifen.lBackColor = colour;
    ModelChanged(ModelPart::PitWidgets, 1);
    const QColor q(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    EXPECT_GT(ShareOf(t->fraBOXSTOP[1], q), 0.3);
    EXPECT_GT(ShareOf(t->fraReifen[1], q), 0.3);
  }
  m.pit[1].ShapeReifenFill = 0x320080;  // worn
  ModelChanged(ModelPart::PitWidgets, 1);
  EXPECT_EQ(t->ShapeReifen[1]->fillColor(), 0x320080);
  m.pit[1].ShapeReifenFill = 0;  // changed: black
  ModelChanged(ModelPart::PitWidgets, 1);
  EXPECT_EQ(t->ShapeReifen[1]->fillColor(), 0);
}

}  // namespace

namespace {
// The race best lap of the last race leaves both screens' labels at the next Start.
TEST_F(PanelsTest, TheBestLapLabelsAreClearedAtTheNextStart) {
  for (const int16_t display : {0, 1}) {
    SCOPED_TRACE(display);
    openRaceScreen(display);
    main->show();
    QLabel* label =
        display == 0 ? main->twoLane()->lblRundenBestzeitAnzeigenInGap : main->lblRundenBestZeit();
    startAndRelease();
    crossAfter(0.1, 1);
    crossAfter(7.5, 1);
    refresh();
    ASSERT_TRUE(label->text().startsWith("Bestzeit:  Anna | "));
    RennenStopp(true);
    startAndRelease();
    EXPECT_EQ(label->text(), "Bestzeit:");
    RennenStopp(true);
    main.reset();
  }
}
}  // namespace

// After a race, another driver on a lane starts from empty cells on the two-lane screen: no
// laps, times or list of the race before, and the position panel names nobody of it.
TEST_F(PanelsTest, ANewDriverAfterARaceClearsTheTwoLaneScreen) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  FrmMain& m = raceScreen();
  TwoLaneScreen* t = m.twoLane();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(10, 1);
  crossAfter(0.8, 2);
  RennenStopp(true);
  ASSERT_EQ(t->lblName[1]->text(), "Anna");
  SetDriverName(2, QStringLiteral("Zoe"), 0, 0);
  EXPECT_EQ(t->Cmd[2]->text(), "Zoe");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(t->lblName[i]->text(), "----------") << i;
    EXPECT_EQ(t->lblGAP[i]->text(), "Rückstand (GAP): ") << i;
    EXPECT_EQ(t->Grid[i]->rowCount(), 2) << i;
    EXPECT_EQ(t->lblLRunde[i]->text(), Live().aLastLapCaption[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(t->lblRound[1]->text(), "10") << "the coming race's laps to go";
}

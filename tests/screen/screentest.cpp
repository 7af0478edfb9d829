/*
 * Gives screen tests a settings store of their own, a prepared race and a real main window.
 * setUpRace fills the race state; window() or raceScreen() then creates the window and registers
 * it as the race screen. Starting, refreshing and reading cells go through that window, so one of
 * the two has to be called first.
 */
#include "tests/screen/screentest.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/model.h"
#include "race/services.h"
#include "race/state.h"
#include "tests/race/racetest.h"

void ScreenTest::SetUp() {
  TalmekoTest::SetUp();
  // The per-user store of every test lives in its temporary folder.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tempPath("store"));
  PrepareRaceEngine();
}

void ScreenTest::TearDown() {
  // The window goes before the settings path and the base fixture are taken down, so it never
  // outlives them.
  main.reset();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  TalmekoTest::TearDown();
}

void ScreenTest::setUpRace(int lanes, int laps) {
  SetUpLaneRace(lanes, laps);
  SettingsRecord& s = Live();
  s.iMaxLanes = kMaxLanes;
  // A box on a port: Start has a lap source to count with (the laps come from CarEvent).
  s.iComPort = 3;
  s.sTimeFormat = QStringLiteral("###0.000");
  s.dNoRecord = kNoRecord;
  s.dRaceBestLap = kNoBestLap;
  s.lStartDelayMax = 1;
  static const char* const kCars[kMaxLanes + 1] = {"",       "Audi",    "BMW",  "Citroen", "DKW",
                                                   "Escort", "Ferrari", "Golf", "Honda"};
  // Lanes count from 1, hence the empty entry at the front of the car names.
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[i].sCarName = QString::fromUtf8(kCars[i]);
    gLanes[i].dBestLap = kNoLaneBestLap;
  }
}

FrmMain& ScreenTest::window() {
  // Destroys the old window before the new one is built; assignment alone would let both exist for
  // a while.
  main.reset();
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  main->show();
  main->IntGridMorePlayer();
  main->InitGridMorePlayerResize();
  return *main;
}

FrmMain& ScreenTest::raceScreen() {
  main.reset();
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  main->SaveTwoLaneCaptions();
  main->InitGrid();
  main->initPlayer();
  main->show();
  return *main;
}

void ScreenTest::startAndRelease() {
  QTest::keyClick(main.get(), Qt::Key_F1);
  // Gives up after 2000 steps of 10 ms, 20 seconds of test time, so a race that is never released
  // cannot hang the test.
  for (int i = 0; i < 2000 && !Live().bRaceReleased; ++i) time->advanceMs(10);
}

void ScreenTest::crossAfter(double seconds, int lane) {
  time->advanceSeconds(seconds);
  CarEvent(static_cast<int16_t>(lane), 0);
}

void ScreenTest::refresh() { main->RefreshNow(); }

QString ScreenTest::cellText(int row, int col) const {
  // A cell without an item reads as empty, the same as a blank one.
  const QTableWidgetItem* it = main->GridMore()->item(row, col);
  return it ? it->text() : QString();
}

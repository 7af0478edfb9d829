#pragma once
// Fixture for race-screen tests: the race engine's settings for a lap race, drivers on the
// lanes, and the real main window plugged in as the race screen.
#include <memory>

#include "race/lanes.h"
#include "screen/mainwindow.h"
#include "tests/screen/printers.h"
#include "testsupport.h"

class ScreenTest : public TalmekoTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A lap race of `laps` laps on `lanes` lanes, drivers "Anna", "Ben", ..., the grid screen.
  void setUpRace(int lanes, int laps = 10);
  // The window, built (again) for the current settings, shown offscreen.
  FrmMain& window();
  // The window as start-up builds it for the current settings (either screen): the two-lane
  // captions kept, the grid and the lane panels set up, shown offscreen.
  FrmMain& raceScreen();
  // Start (F1), then the countdown and the release on virtual time.
  void startAndRelease();
  void crossAfter(double seconds, int lane);
  // The window's refresh runs now: what laps left to it (grid cells, gap panel, status bar,
  // lap chart, lap-time window) is drawn.
  void refresh();
  // Text of GridMore's cell (row, col) as shown.
  QString cellText(int row, int col) const;

  std::unique_ptr<FrmMain> main;
};

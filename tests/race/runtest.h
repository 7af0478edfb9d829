#pragma once
// Races started by the real Start button: the countdown runs in virtual time until the
// release, and the lanes drive laps from there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/random.h"
#include "race/buttons.h"
#include "tests/race/racetest.h"

class RunningRaceTest : public RaceTest {
 protected:
  // Start pressed; the five lamps and the release one second after the fifth.
  void runRace() {
    ScriptRandom({0.0});
    CmdF_Click(0);
    time->advanceMs(5 * 999 + 1000);
    ASSERT_TRUE(s().bRaceReleased);
  }
  // A key as the main window passes it on.
  void key(int16_t code, int16_t shift = 0) { Form_KeyDown(code, shift); }

  // Runs f once, ms from now: something that happens while the engine waits.
  void at(int ms, std::function<void()> f) {
    auto timer = std::make_unique<ProgramTimer>();
    ProgramTimer* self = timer.get();
    timer->setOnTimer([self, f = std::move(f)] {
      self->setEnabled(false);
      f();
    });
    timer->setInterval(ms);
    timers.push_back(std::move(timer));
  }
  void TearDown() override {
    timers.clear();  // before the virtual time goes
    RaceTest::TearDown();
  }
  std::vector<std::unique_ptr<ProgramTimer>> timers;
};

#pragma once
// A unit on a track for the tests on a real port: each car crosses at the times given (program
// clock, which the unit's own clock follows 100 s apart); the unit holds its crossings in the
// order made and sends each on two polls, a status frame with its start light only while it
// holds none. From `slowFrom` on it answers every `every`-th poll only, as a program that polls
// seldom hears it. Swapped for another unit, what the first held goes with it, nothing is seen
// until the second is on the track, and that one stamps on its own clock.
#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "tests/controlunit/cusim.h"
#include "tests/controlunit/cutest.h"

class TimedUnit {
 public:
  explicit TimedUnit(CuSimulator& unit) : origin_(CurrentTimeBackend().now()) { attach(unit); }
  // Plugged back on a new line: its clock and what it held go with it.
  void attach(CuSimulator& unit) {
    unit.onPoll = [this] { return answer(); };
  }
  char light = '0';
  bool on = true;
  Ticks slowFrom = -1;
  int every = 1;
  // The crossings still to come, in time order.
  std::vector<std::pair<int, Ticks>> crossings;

  // A unit put in its place runs its clock this many ms ahead of the first one's (or behind):
  // from the start, or with swap() from when the second unit is on the track.
  int64_t ahead = 0;
  int64_t stampOf(Ticks at) const {
    return 100000 + (at >= onTrack_ ? ahead : 0) + (at - origin_) / kTicksPerMs;
  }
  // The second unit on the track from `onTrack`, its clock `aheadMs` ahead of the first's.
  void swap(Ticks onTrack, int64_t aheadMs) {
    queue_.clear();
    repeats_ = 0;
    std::erase_if(crossings, [&](const auto& c) { return c.second < onTrack; });
    onTrack_ = onTrack;
    ahead = aheadMs;
  }

 private:
  static QByteArray Frame(const QString& text) { return (text + QLatin1Char('$')).toLatin1(); }
  QByteArray answer() {
    if (!on) return QByteArray();
    const Ticks now = CurrentTimeBackend().now();
    if (slowFrom >= 0 && now >= slowFrom && ++polls_ % every != 0) return QByteArray();
    // A crossing given after the unit already answered past it: it told it held nothing then.
    if (!crossings.empty() && crossings.front().second < answeredAt_)
      ADD_FAILURE() << "a crossing given after the unit answered past it";
    answeredAt_ = now;
    while (!crossings.empty() && crossings.front().second <= now) {
      queue_.push_back(crossings.front());
      crossings.erase(crossings.begin());
    }
    if (queue_.empty()) return Frame(CuTest::status(">>>>>>", QLatin1Char(light), '6'));
    const auto [car, at] = queue_.front();
    if (++repeats_ == 2) {
      queue_.pop_front();
      repeats_ = 0;
    }
    return Frame(CuTest::lapAt(QChar(static_cast<char16_t>('0' + car)), stampOf(at)));
  }

  Ticks origin_;
  Ticks onTrack_ = std::numeric_limits<Ticks>::min();
  std::deque<std::pair<int, Ticks>> queue_;
  int repeats_ = 0;
  int polls_ = 0;
  Ticks answeredAt_ = std::numeric_limits<Ticks>::min();
};

#pragma once
// The one time source of the program: the exact clock (ticks of 0.1 ms), the program timers
// and the waits. In tests a virtual time replaces it; it starts at 1000 s and fires due
// timers in order when it is advanced, so no test sleeps.
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

// A clock reading: ten-thousandths of a second since an arbitrary origin.
using Ticks = int64_t;
constexpr Ticks kTicksPerSecond = 10000;
constexpr Ticks kTicksPerMs = 10;

// The longest span a setting can stand for (about 7 million years): a clock reading plus or
// minus two such spans still fits, so interval sums of readings and settings cannot overflow.
constexpr Ticks kMaxTickSpan = std::numeric_limits<Ticks>::max() / 4;

inline double TicksToSeconds(Ticks t) { return static_cast<double>(t) / kTicksPerSecond; }
// Rounds to the nearest tick, halves to even. NaN gives 0; values beyond +-kMaxTickSpan give
// +-kMaxTickSpan, so a huge time stays huge instead of wrapping round.
Ticks SecondsToTicks(double seconds);
// a - b, held at the ends of the tick range instead of overflowing, for comparing intervals
// with settings of any size.
Ticks TicksMinus(Ticks a, Ticks b);

// Reading of a counter at a frequency, rounded to the nearest tick with halves to even.
Ticks CountToTicks(int64_t count, int64_t frequency);

void InitExactTimer();
// Back to the program-start state (no frequency yet).
void ResetExactTimer();
// The current clock reading in ticks. Throws std::domain_error before InitExactTimer.
Ticks GetExactSeconds();

// Holds the caller for iSeconds while pending events (timers, lap events, clicks) run.
// 0 or less returns at once. Ends on a monotonic deadline, so midnight does not matter.
void WaitSeconds(int iSeconds);
// Same with milliseconds, for waits below a second.
void WaitMilliseconds(int64_t ms);

// Seconds as the race screen writes them: "m:ss,fff" below an hour, "hh:mm:s" from an hour on.
QString FormatSeconds(double dSeconds);

class ProgramTimer;

// The machinery behind the clock and the timers.
class TimeBackend {
 public:
  virtual ~TimeBackend() = default;
  virtual Ticks now() = 0;
  virtual void arm(ProgramTimer* timer) = 0;     // (re)start the timer's countdown
  virtual void disarm(ProgramTimer* timer) = 0;  // stop it
  virtual void wait(Ticks duration) = 0;         // run events for this long
};

// A window timer: fires every Interval milliseconds while Enabled. Interval 0 is off;
// setting the interval restarts the countdown; disabling stops it.
class ProgramTimer {
 public:
  explicit ProgramTimer(std::function<void()> onTimer = {});
  ~ProgramTimer();
  ProgramTimer(const ProgramTimer&) = delete;
  ProgramTimer& operator=(const ProgramTimer&) = delete;

  void setOnTimer(std::function<void()> onTimer) { onTimer_ = std::move(onTimer); }
  void setInterval(int ms);
  int interval() const { return interval_; }
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  bool running() const { return enabled_ && interval_ > 0; }

  // Called by the backend when the interval has passed.
  void fire();

  // Backend bookkeeping.
  void* backendData = nullptr;
  Ticks due = 0;
  uint64_t sequence = 0;

 private:
  void update();
  std::function<void()> onTimer_;
  int interval_ = 0;
  bool enabled_ = true;
};

// The production backend: steady_clock, QTimer and a nested event loop.
TimeBackend& RealTime();
// Installs a backend for the whole program (nullptr restores the real one).
void SetTimeBackend(TimeBackend* backend);
TimeBackend& CurrentTimeBackend();

// Virtual time for tests. While it lives it is the program's time backend.
class VirtualTime final : public TimeBackend {
 public:
  explicit VirtualTime(Ticks start = 1000 * kTicksPerSecond);
  ~VirtualTime() override;

  Ticks now() override { return now_; }
  void arm(ProgramTimer* timer) override;
  void disarm(ProgramTimer* timer) override;
  // Moves time on in steps; at every step (and at the start and end) the pending events run,
  // so device answers and queued calls arrive inside the wait as in a real one.
  void wait(Ticks duration) override;
  // What runs at each step of a wait; empty: the application's pending events.
  std::function<void()> onWaitStep;
  static constexpr Ticks kWaitStep = 10 * kTicksPerMs;

  // Moves time on, firing every timer that falls due, earliest first (ties in arming order).
  void advance(Ticks duration);
  void advanceTo(Ticks target);
  void advanceMs(int64_t ms) { advance(ms * kTicksPerMs); }
  void advanceSeconds(double s) { advance(SecondsToTicks(s)); }
  int armedCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Ticks now_;
};

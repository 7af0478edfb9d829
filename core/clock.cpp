/*
 * Gives the program its clock readings, timers and waits through one replaceable backend, and
 * turns seconds into display text. Timers and waits go to the installed backend, or to the
 * steady-clock one when none is installed. A timer arms or disarms itself there whenever its
 * interval or enabled state changes, and the backend calls it back when it is due. The virtual
 * backend moves its time only when told to and fires due timers from inside that call. Exact
 * readings need InitExactTimer first.
 */
#include "core/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "core/basic.h"
#include "core/settings.h"

namespace {
// Serves only as a started flag: readings are checked against zero but never scaled by it.
int64_t gTimerFrequency = 0;
TimeBackend* gBackend = nullptr;

class RealTimeBackend final : public TimeBackend {
 public:
  Ticks now() override {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return CountToTicks(ns, 1000000000LL);
  }
  void arm(ProgramTimer* t) override {
    auto* qt = static_cast<QTimer*>(t->backendData);
    if (!qt) {
      // Created on first arming and then reused. The lambda holds the bare timer pointer, so
      // release() must delete the QTimer before the ProgramTimer is gone.
      qt = new QTimer();
      qt->setTimerType(Qt::PreciseTimer);
      QObject::connect(qt, &QTimer::timeout, [t] { t->fire(); });
      t->backendData = qt;
    }
    qt->start(t->interval());
  }
  void disarm(ProgramTimer* t) override {
    if (auto* qt = static_cast<QTimer*>(t->backendData)) qt->stop();
  }
  void release(ProgramTimer* t) {
    delete static_cast<QTimer*>(t->backendData);
    t->backendData = nullptr;
  }
  void wait(Ticks duration) override {
    if (duration <= 0) return;
    const Ticks deadline = now() + duration;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A nested handler may run long; check the monotonic deadline each time we come back.
    while (now() < deadline) {
      const Ticks left = deadline - now();
      // Rounds up to whole milliseconds so the loop doesn't wake early: 15 ticks left give (15 +
      // 9) / 10 = 2 ms.
      timer.start(static_cast<int>(std::max<Ticks>(1, (left + kTicksPerMs - 1) / kTicksPerMs)));
      loop.exec();
    }
  }
};

// Never destroyed: timers in objects with static storage still release through it at the
// program's exit, in whatever order those objects go.
RealTimeBackend& Real() {
  static auto* real = new RealTimeBackend;
  return *real;
}
}  // namespace

TimeBackend& RealTime() { return Real(); }
void SetTimeBackend(TimeBackend* backend) { gBackend = backend; }
TimeBackend& CurrentTimeBackend() { return gBackend ? *gBackend : Real(); }

Ticks SecondsToTicks(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double ticks = seconds * kTicksPerSecond;
  // Clamped before the cast, because converting a double outside the integer's range is undefined.
  if (ticks >= static_cast<double>(kMaxTickSpan)) return kMaxTickSpan;
  if (ticks <= -static_cast<double>(kMaxTickSpan)) return -kMaxTickSpan;
  return static_cast<Ticks>(basic::RoundHalfEven(ticks));
}

Ticks TicksMinus(Ticks a, Ticks b) {
  Ticks d = 0;
  if (!__builtin_sub_overflow(a, b, &d)) return d;
  // A difference overflows only when the signs differ, so a negative b means the true result lies
  // above the range.
  return b < 0 ? std::numeric_limits<Ticks>::max() : std::numeric_limits<Ticks>::min();
}

Ticks CountToTicks(int64_t count, int64_t frequency) {
  // count * 10000 / frequency, rounded to nearest with halves to even, without overflow.
  const __int128 num = static_cast<__int128>(count) * kTicksPerSecond;
  __int128 q = num / frequency;
  __int128 r = num % frequency;
  // Division cuts towards zero; this turns it into a floor with a remainder of 0 or more, so the
  // half test below also works for negative counts.
  if (r < 0) {
    r += frequency;
    q -= 1;
  }
  const __int128 twice = 2 * r;
  // At 1 GHz, 150000 ns is 1.5 ticks: q is 1 and odd, so it becomes 2. 250000 ns is 2.5 ticks and
  // stays at 2.
  if (twice > frequency || (twice == frequency && (q & 1) != 0)) q += 1;
  return static_cast<Ticks>(q);
}

void InitExactTimer() { gTimerFrequency = 1000000000LL; }
void ResetExactTimer() { gTimerFrequency = 0; }

Ticks GetExactSeconds() {
  if (gTimerFrequency == 0) throw std::domain_error("Division durch Null");
  return CurrentTimeBackend().now();
}

void WaitSeconds(int iSeconds) {
  if (iSeconds <= 0) return;
  CurrentTimeBackend().wait(static_cast<Ticks>(iSeconds) * kTicksPerSecond);
}

void WaitMilliseconds(int64_t ms) {
  if (ms <= 0) return;
  CurrentTimeBackend().wait(ms * kTicksPerMs);
}

QString FormatSeconds(double dSeconds) {
  const SettingsRecord& s = gSettings[1];
  const QChar dec =
      s.sDecimalSeparator.isEmpty() ? basic::DecimalSeparator() : s.sDecimalSeparator.at(0);
  const QString fmt = s.sTimeFormat.isEmpty() ? QStringLiteral("###0.000") : s.sTimeFormat;
  if (dSeconds >= 3600) {
    long h = 0, m = 0;
    QString sec;
    if (auto t = basic::CLng(dSeconds)) {
      // 3725 s gives 1 hour and a rest of 125, so 2 minutes and 5 seconds: "01:02:5".
      h = *t / 3600;
      const long r = *t % 3600;
      m = r / 60;
      sec = QString::number(r % 60);
    } else {
      sec = basic::NumToText(dSeconds, dec);  // too large to split: the number's own text
    }
    return QString::number(h).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           QString::number(m).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + sec;
  }
  const QString q = basic::NumToText(dSeconds / 60.0, dec);
  const int k = q.indexOf(dec);  // 0-based position = (1-based position) - 1
  QString minutes = QStringLiteral("0");
  // Minutes are the digits before the separator: 75.5 / 60 gives "1,258..." and so "1". Without
  // the 59 s bound, a tiny value such as "1,66666666666667E-07" would count as one minute.
  if (k > 0 && dSeconds > 59) minutes = q.left(k);
  // A whole number of minutes has no separator; a tiny value in exponent form has none either
  // and stays at 0 minutes.
  else if (k == -1 && !q.contains(QLatin1Char('E')))
    minutes = q;
  const QChar group(dec == QLatin1Char(',') ? '.' : ',');
  const double rest = dSeconds - basic::Val(minutes) * 60.0;
  QString seconds = basic::Format(rest, fmt, dec, group);
  // The format rounds: a rest just under a minute (59,9996) would read 60 seconds. That
  // minute is carried, and the last of the hour goes into the hours form.
  QString shown = seconds;
  // Val accepts only '.' as decimal point, so the formatted text is normalised before it is read
  // back.
  shown.remove(group).replace(dec, QLatin1Char('.'));
  if (basic::Val(shown) >= 60) {
    const double carried = basic::Val(minutes) + 1;
    if (carried >= 60) return FormatSeconds(3600.0);
    minutes = QString::number(carried, 'f', 0);
    // 119.9996 s leaves a rest of 59.9996, which the default format shows as 60: the minute
    // becomes 2, and the slightly negative remainder is held at 0.
    seconds = basic::Format(std::max(0.0, rest - 60.0), fmt, dec, group);
  }
  return minutes + QLatin1Char(':') + seconds;
}

// ---- ProgramTimer --------------------------------------------------------------------------

ProgramTimer::ProgramTimer(std::function<void()> onTimer) : onTimer_(std::move(onTimer)) {}

ProgramTimer::~ProgramTimer() {
  if (gBackend) gBackend->disarm(this);
  // Done whichever backend is installed, since the QTimer may have been created before a virtual
  // time took over.
  Real().release(this);
}

void ProgramTimer::setInterval(int ms) {
  // A negative interval counts as 0, which makes update() disarm the timer.
  interval_ = ms < 0 ? 0 : ms;
  update();
}

void ProgramTimer::setEnabled(bool on) {
  // Setting the same state again must not restart a running countdown.
  if (enabled_ == on) return;
  enabled_ = on;
  update();
}

void ProgramTimer::update() {
  if (running())
    CurrentTimeBackend().arm(this);
  else
    CurrentTimeBackend().disarm(this);
}

void ProgramTimer::fire() {
  if (running() && onTimer_) onTimer_();
}

// ---- VirtualTime ---------------------------------------------------------------------------

struct VirtualTime::Impl {
  // Used as a set: presence of the key means armed. The timers are not owned; their destructor
  // removes them through disarm() while this backend is installed.
  std::map<ProgramTimer*, bool> armed;
  uint64_t nextSequence = 0;
};

VirtualTime::VirtualTime(Ticks start) : impl_(std::make_unique<Impl>()), now_(start) {
  SetTimeBackend(this);
}

VirtualTime::~VirtualTime() {
  // Leaves a backend installed later in place.
  if (gBackend == this) SetTimeBackend(nullptr);
}

void VirtualTime::arm(ProgramTimer* t) {
  t->due = now_ + static_cast<Ticks>(t->interval()) * kTicksPerMs;
  t->sequence = impl_->nextSequence++;
  impl_->armed[t] = true;
}

void VirtualTime::disarm(ProgramTimer* t) { impl_->armed.erase(t); }

int VirtualTime::armedCount() const { return static_cast<int>(impl_->armed.size()); }

void VirtualTime::wait(Ticks duration) {
  const Ticks end = now_ + std::max<Ticks>(0, duration);
  // A wait of 250 ticks runs the step at 0, 100, 200 and 250; a zero or negative one still runs it
  // once.
  for (;;) {
    if (onWaitStep)
      onWaitStep();
    else if (QCoreApplication::instance())
      QCoreApplication::processEvents();
    if (now_ >= end) break;
    advanceTo(std::min(end, now_ + kWaitStep));
  }
}

void VirtualTime::advance(Ticks duration) { advanceTo(now_ + std::max<Ticks>(0, duration)); }

void VirtualTime::advanceTo(Ticks target) {
  // Searches afresh after each firing, because a handler may arm, disarm or destroy timers and so
  // change the map.
  for (;;) {
    ProgramTimer* next = nullptr;
    for (auto& [t, on] : impl_->armed) {
      if (t->due > target) continue;
      if (!next || t->due < next->due || (t->due == next->due && t->sequence < next->sequence))
        next = t;
    }
    if (!next) break;
    if (next->due > now_) now_ = next->due;
    // Re-arm before firing, so the handler may stop or restart the timer itself.
    next->due = now_ + std::max<Ticks>(1, static_cast<Ticks>(next->interval()) * kTicksPerMs);
    // A fresh number puts the timer behind others due at the same tick: with 10 ms and 20 ms
    // timers armed together, the 20 ms one goes first at 20 ms.
    next->sequence = impl_->nextSequence++;
    next->fire();
  }
  // A handler may itself have advanced time past the target; the clock never goes back.
  if (target > now_) now_ = target;
}

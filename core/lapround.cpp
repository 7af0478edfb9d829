#include "core/lapround.h"

#include <cmath>

#include "core/basic.h"
#include "core/clock.h"

namespace {
// Beyond this no lap lies; the engine's no-lap values (1E+16 and up) pass through.
constexpr double kLargest = 1e12;
// How near a whole tick a value must lie to count as one: far above the noise a subtraction of
// two crossing times leaves, far below a tick.
constexpr double kTickSlack = 1e-3;
}  // namespace

double LapRounded(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLargest) return seconds;
  const double ticks = seconds * kTicksPerSecond;
  const double whole = std::nearbyint(ticks);
  // A whole number of ticks ending in 5 divided by 10 is exactly k + 0.5, so the tie is seen.
  const double ms = std::fabs(ticks - whole) < kTickSlack ? std::nearbyint(whole / kTicksPerMs)
                                                          : std::nearbyint(seconds * 1000);
  return ms / 1000;
}

double ShownSum(double a, double b) {
  const double x = LapRounded(a);
  const double y = LapRounded(b);
  if (std::fabs(x) > kLargest || std::fabs(y) > kLargest || !std::isfinite(x + y)) return a + b;
  return std::nearbyint(x * 1000 + y * 1000) / 1000;
}

QString LapText(double seconds, const QString& timeFormat) {
  return basic::Format(LapRounded(seconds),
                       timeFormat.isEmpty() ? QStringLiteral("###0.000") : timeFormat);
}

#include "core/lapround.h"

#include <cmath>

#include "core/basic.h"
#include "core/clock.h"
#include "core/settings.h"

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

QString MinSecText(double seconds) {
  const double shown = LapRounded(seconds);
  if (!std::isfinite(shown) || shown < 3600) return FormatSeconds(shown);
  // The time text would switch to hours (01:02:6) and drop the thousandths.
  const SettingsRecord& s = Live();
  const double minutes = std::floor(shown / 60);
  const double rest = LapRounded(shown - minutes * 60);
  const QChar dec =
      s.sDecimalSeparator.isEmpty() ? basic::DecimalSeparator() : s.sDecimalSeparator.at(0);
  const QString fmt = s.sTimeFormat.isEmpty() ? QStringLiteral("###0.000") : s.sTimeFormat;
  const QChar group = dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
  return QString::number(minutes, 'f', 0) + QLatin1Char(':') + basic::Format(rest, fmt, dec, group);
}

QString TotalMinSec(double seconds) {
  if (!std::isfinite(LapRounded(seconds))) return QString();
  return MinSecText(seconds) + QStringLiteral(" min:sec.");
}

/*
 * Keeps the race screen's colours, fonts, chart type and panel ticks as text entries in the
 * per-user store, and picks a legible text colour for a lane. Saving and loading work directly on
 * the global lane, grid-column and live records, only the ticks being passed in. Both build the
 * same section and key names, so a key changed on one side must change on the other. The lane
 * colour keys contain column captions, which therefore have to be in place before either call.
 */
#include "screen/displaysettings.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/paths.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/userstore.h"
#include "race/lanes.h"

namespace {
// Red sits in the low byte, so 0xFF0000 is blue and 0x00FFFF yellow. Index 0 is a filler that lets
// lane numbers index directly.
constexpr int32_t kBack[kMaxLanes + 1] = {0,        0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF,
                                          0xFFFF00, 0xFF00FF, 0xFFFFFF, 0xFF0000};
constexpr int32_t kFore[kMaxLanes + 1] = {0,        0x00FFFF, 0x0000FF, 0x0000FF, 0x00FFFF,
                                          0x00FFFF, 0x00FFFF, 0x0000FF, 0x0000FF};
const char* const kClassKeys[3] = {"Text", "Zahl", "Zeit"};

QString App() { return ProgramFileName(); }
QString Get(const QString& section, const QString& key) {
  return GetUserSetting(App(), section, key);
}
void Put(const QString& section, const QString& key, const QString& value) {
  SaveUserSetting(App(), section, key, value);
}
QString Bool(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
// An empty text yields `missing`; any other text except "True" in any case or "-1" is false, even
// "1".
bool ReadBool(const QString& text, bool missing) {
  if (text.isEmpty()) return missing;
  return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ||
         text == QLatin1String("-1");
}
// A column outside the captions gives an empty text, so a colour key shrinks to the bare lane
// number.
QString Caption(int col) {
  const auto& c = gGridColumns.aCaption;
  return col >= 0 && static_cast<size_t>(col) < c.size() ? c[static_cast<size_t>(col)] : QString();
}
// A whole number, or nothing when the text is not one.
std::optional<int16_t> WholeNumber(const QString& text) {
  const auto v = basic::CDbl(text);
  // 7.5 is refused because its whole part is 7. The limit is tested before the conversion so that
  // the result fits 16 bits.
  if (!v || *v != basic::Int(*v) || std::fabs(*v) > 32767) return std::nullopt;
  return basic::CInt(*v);
}

// A stored size read into `field`. A missing entry (nothing stored yet, as on every start
// before the first save) leaves the size as it is and is no failure; only a stored text that
// is no whole number counts as one.
void ReadSize(int16_t& field, const QString& text, long& failure) {
  if (text.isEmpty()) return;
  // A failure is only ever set here, so a later good entry does not hide an earlier bad one.
  if (const auto size = WholeNumber(text))
    field = *size;
  else
    failure = err::kTypeMismatch;
}
}  // namespace

int32_t DefaultBackColor(int lane) { return lane >= 1 && lane <= 8 ? kBack[lane] : 0; }
int32_t DefaultForeColor(int lane) { return lane >= 1 && lane <= 8 ? kFore[lane] : 0; }

namespace {
// Relative luminance from linearised sRGB channels; the weights add up to 1, so black gives 0 and
// white 1.
double Luminance(int32_t c) {
  auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
         0.0722 * channel((c >> 16) & 0xFF);
}
// Below this the big bold lane texts are hard to read at a distance.
constexpr double kReadableContrast = 2.5;
constexpr int32_t kWhite = 0xFFFFFF;
}  // namespace

double ContrastRatio(int32_t a, int32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21. Argument
  // order does not matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int32_t ReadableForeColor(int lane, int32_t fore, int32_t back) {
  if (fore != DefaultForeColor(lane) || back <= 0) return fore;
  if (ContrastRatio(fore, back) >= kReadableContrast) return fore;
  // Red on blue has about 2.1, below the limit; black on blue reaches about 2.4 and white 8.6, so
  // white is taken. Equal contrasts give black.
  return ContrastRatio(0, back) >= ContrastRatio(kWhite, back) ? 0 : kWhite;
}

void SaveDisplaySettings(const DisplayTicks& ticks) {
  // The named object lives until the function returns and so spans every write below.
  const UserStoreBatch batch;
  GridColumnsRecord& g = gGridColumns;
  const QString name = Caption(g.iColName), lane = Caption(g.iColLane);
  // Entries of lanes above the current count are not touched in the store.
  for (int i = 1; i <= LaneCount(); ++i) {
    Put(QStringLiteral("FontColor"), name + QString::number(i),
        QString::number(gLanes[static_cast<size_t>(i)].lForeColor));
    Put(QStringLiteral("BackColor"), lane + QString::number(i),
        QString::number(gLanes[static_cast<size_t>(i)].lBackColor));
  }
  for (int k = 0; k < 3; ++k) {
    Put(QStringLiteral("Font"), QString::fromLatin1(kClassKeys[k]),
        g.aClassFontName[static_cast<size_t>(k)]);
  }
  for (int k = 0; k < 3; ++k) {
    Put(QStringLiteral("FontSize"), QString::fromLatin1(kClassKeys[k]),
        QString::number(g.aClassFontSize[static_cast<size_t>(k)]));
  }
  Put(QStringLiteral("FontSize"), QStringLiteral("Auto"), Bool(ticks.autoSize));
  for (int c = 0; c <= g.iLastColumn; ++c) {
    const QString section = QStringLiteral("COL") + QString::number(c);
    const size_t k = static_cast<size_t>(c);
    // A column without a size or name of its own is written as 0 and empty, the values the
    // built-in settings use.
    Put(section, QStringLiteral("FontSize"),
        QString::number(k < g.aColumnFontSize.size() ? g.aColumnFontSize[k] : 0));
    Put(section, QStringLiteral("FontName"),
        k < g.aColumnFontName.size() ? g.aColumnFontName[k] : QString());
  }
  Put(QStringLiteral("Chart"), QStringLiteral("Type"), QString::number(Live().iChartType));
  Put(QStringLiteral("Display"), QStringLiteral("GRAPH"), Bool(ticks.graph));
  Put(QStringLiteral("Display"), QStringLiteral("GAP"), Bool(ticks.gap));
}

bool LoadDisplaySettings(bool bDefault, DisplayTicks& ticks) {
  const UserStoreBatch batch;
  GridColumnsRecord& g = gGridColumns;
  long failure = 0;
  // All lanes get the built-in colours first, so a lane without a stored entry ends up with these
  // and not with its previous colours.
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[static_cast<size_t>(i)].lBackColor = kBack[i];
    gLanes[static_cast<size_t>(i)].lForeColor = kFore[i];
  }
  if (!bDefault) {
    const QString name = Caption(g.iColName), lane = Caption(g.iColLane);
    for (int i = 1; i <= LaneCount(); ++i) {
      LaneRecord& l = gLanes[static_cast<size_t>(i)];
      const QString fore = Get(QStringLiteral("FontColor"), name + QString::number(i));
      const QString back = Get(QStringLiteral("BackColor"), lane + QString::number(i));
      if (!fore.isEmpty()) l.lForeColor = static_cast<int32_t>(basic::Val(fore));
      if (!back.isEmpty()) l.lBackColor = static_cast<int32_t>(basic::Val(back));
    }
  }
  if (bDefault) {
    Live().iChartType = 3;
  } else {
    const QString stored = Get(QStringLiteral("Chart"), QStringLiteral("Type"));
    const auto type = WholeNumber(stored);
    // Unlike the sizes, a missing or unreadable type does not keep the current value but becomes
    // 3; only the unreadable one counts as a failure.
    Live().iChartType = type ? *type : 3;
    if (!stored.isEmpty() && !type) failure = err::kTypeMismatch;
  }
  if (bDefault) {
    g.aClassFontName = {};
    ticks.autoSize = true;
    std::fill(g.aColumnFontSize.begin(), g.aColumnFontSize.end(), 0);
    std::fill(g.aColumnFontName.begin(), g.aColumnFontName.end(), QString());
  } else {
    for (int k = 0; k < 3; ++k) {
      // A missing font name comes back empty and replaces the current one, whereas a missing size
      // leaves its field alone.
      g.aClassFontName[static_cast<size_t>(k)] =
          Get(QStringLiteral("Font"), QString::fromLatin1(kClassKeys[k]));
      ReadSize(g.aClassFontSize[static_cast<size_t>(k)],
               Get(QStringLiteral("FontSize"), QString::fromLatin1(kClassKeys[k])), failure);
    }
    ticks.autoSize = ReadBool(Get(QStringLiteral("FontSize"), QStringLiteral("Auto")), true);
    for (int c = 0; c <= g.iLastColumn && static_cast<size_t>(c) < g.aColumnFontSize.size(); ++c) {
      const QString section = QStringLiteral("COL") + QString::number(c);
      ReadSize(g.aColumnFontSize[static_cast<size_t>(c)], Get(section, QStringLiteral("FontSize")),
               failure);
      if (static_cast<size_t>(c) < g.aColumnFontName.size()) {
        g.aColumnFontName[static_cast<size_t>(c)] = Get(section, QStringLiteral("FontName"));
      }
    }
  }
  // Read outside the branches above, so loading the defaults still keeps the user's stored choice
  // of panels.
  ticks.graph = ReadBool(Get(QStringLiteral("Display"), QStringLiteral("GRAPH")), true);
  ticks.gap = ReadBool(Get(QStringLiteral("Display"), QStringLiteral("GAP")), true);
  if (failure != 0) WriteLogFile(QStringLiteral("ParameterLaden"), failure, false);
  // False does not mean that nothing was loaded: every readable entry has been applied by now.
  return failure == 0;
}

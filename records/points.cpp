/*
 * Sets the points per place and adds finished races to two running lists, gRanking per driver and
 * gPointsTable per line-up. LoadPointsTable fills row 0 of gPointsTable for the lane count in
 * force, while RangListe and TabelleListeNeu ask PlacePoints what a place earns. Element 0 of both
 * lists is no driver and no line-up, so searches start at 1. The counters are 16 bits wide, and a
 * sum that does not fit is not stored.
 */
#include "records/points.h"

#include <limits>
#include <optional>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "records/ranking.h"

namespace {

const QString kPointsSection = QStringLiteral("Points");

// a + b, or nothing when the sum leaves the 16-bit range.
std::optional<int16_t> Add16(int16_t a, int b) {
  // The sum is formed in int, so 32767 + 1 gives 32768 here and is rejected before the cast could
  // wrap it.
  const int sum = a + b;
  if (sum > std::numeric_limits<int16_t>::max() || sum < std::numeric_limits<int16_t>::min()) {
    return std::nullopt;
  }
  return static_cast<int16_t>(sum);
}

// A sum out of range leaves the counter as it was, not at the limit: 32760 + 9 stays 32760.
void AddStaying(int16_t& counter, int b) {
  if (const auto sum = Add16(counter, b)) counter = *sum;
}

}  // namespace

QString PointsFileName(int iLaneCount) {
  return QString::number(iLaneCount) + QLatin1Char('_') + ProgramFileName() + QStringLiteral(".pkt");
}

void LoadPointsTable() {
  SettingsRecord& s = Live();
  if (gPointsTable.empty()) gPointsTable.resize(1);
  auto& points = gPointsTable[0].aPlacePoints;
  const int n = LaneCount();

  points[0] = 0;
  if (n == 2) {
    points[1] = 2;
    points[2] = 1;
  } else if (n >= 3) {
    // Four lanes give 4, 3, 2, 1 for places 1 to 4.
    for (int p = 1; p <= n; ++p) points[p] = static_cast<int16_t>(n - p + 1);
  } else {
    for (int p = 1; p <= 8; ++p) points[p] = static_cast<int16_t>(9 - p);
  }

  const QString file = JoinPath(s.sRaceLogFolder, PointsFileName(n));
  if (FileExists(file)) {
    for (int p = 1; p <= n; ++p) {
      const QString key = QString::number(p);
      const QString value = IniReadValue(kPointsSection, key, file);
      if (value.isEmpty()) {
        IniWriteValue(kPointsSection, key, QString::number(n - p + 1), file);
        continue;
      }
      // A value too large for a place keeps the default; the other keys still count.
      if (const auto v = basic::CInt(basic::Val(value))) points[p] = *v;
    }
  }
  s.sRaceLogFile = s.aRaceLogFiles[static_cast<size_t>(n)];
}

void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) {
  if (gRanking.empty()) gRanking.resize(1);
  const int16_t points = PlacePoints(iPlatz);
  // The name must match exactly; i ends at the list's size when the driver has no entry yet.
  size_t i = 1;
  while (i < gRanking.size() && gRanking[i].sDriverName != sName) ++i;
  if (i == gRanking.size()) {
    RankingEntryRecord entry;
    entry.sDriverName = sName;
    entry.dFastestLap = kNoFastestLap;
    gRanking.push_back(entry);
  }
  // Taken only after push_back, which can move the entries and would leave an earlier reference
  // dangling.
  RankingEntryRecord& e = gRanking[i];
  AddStaying(e.iPoints, points);
  AddStaying(e.iRaces, 1);
  if (iPlatz == 1) AddStaying(e.iWins, 1);
  if (dBestZeit < e.dFastestLap) e.dFastestLap = dBestZeit;
}

void TabelleListeNeu() {
  if (gPointsTable.empty()) gPointsTable.resize(1);
  const int n = LaneCount();
  size_t row = 1;
  for (; row < gPointsTable.size(); ++row) {
    bool same = true;
    // Names are compared lane by lane, so the same drivers on swapped lanes form another line-up.
    for (int i = 1; i <= n && same; ++i) same = gPointsTable[row].aLineupNames[i] == gLanes[i].sDriverName;
    if (same) break;
  }
  const bool newRow = row == gPointsTable.size();
  if (newRow) gPointsTable.emplace_back();

  for (int i = 1; i <= n; ++i) {
    PointsTableRecord& r = gPointsTable[row];
    const int16_t place = gLanes[i].iPlace;
    if (newRow) r.aLineupNames[i] = gLanes[i].sDriverName;
    if (place < 0 || place > 8) {
      WriteLogFile(QStringLiteral("TabelleListeNeu"), err::kSubscriptOutOfRange, false);
      return;
    }
    // Both sums are checked before either is stored, so a lane's points and wins change together
    // or not at all. Lanes already counted keep their new sums.
    const auto points = Add16(r.aLanePoints[i], PlacePoints(place));
    const auto wins = Add16(r.aLaneWins[i], place == 1 ? 1 : 0);
    if (!points || !wins) {
      WriteLogFile(QStringLiteral("TabelleListeNeu"), err::kOverflow, false);
      return;
    }
    r.aLanePoints[i] = *points;
    r.aLaneWins[i] = *wins;
  }
}

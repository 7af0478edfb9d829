// Reads a records file of 10 000 lines and computes the overall ranking and the overall
// points table from it, as the results window does at every opening. It must stay below
// 200 ms.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "core/cp1252.h"
#include "core/settings.h"
#include "records/overall.h"
#include "records/points.h"
#include "records/ranking.h"

namespace {

constexpr int kLines = 10000;
// Must divide kLines without a remainder: 10000 / 4 gives 2500 whole races, otherwise the file
// holds fewer than kLines rows.
constexpr int kLanes = 4;

// 2500 races of four lanes, 40 drivers in changing line-ups.
QString MakeRecordsFile(const QString& folder) {
  QString text;
  const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
  for (int race = 0; race < kLines / kLanes; ++race) {
    // Races start 15 minutes apart, so race 1 is stamped 08:15:00, and the four rows of a race
    // share one date text.
    const QString date = first.addSecs(race * 900LL).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    for (int lane = 1; lane <= kLanes; ++lane) {
      const int driver = (race * 7 + lane * 13 + (race / 40) * lane) % 40;
      // Four consecutive numbers modulo 4 give each place once per race: lanes 1 to 4 of race 0
      // get 2, 3, 4, 1.
      const int place = (race + lane) % kLanes + 1;
      // Lane 1 of race 0 becomes Fahrer 13, 61.000, 10, 5.750, 185,6, lane 1, Auto 4, place 2.
      text += QStringLiteral("\tFahrer %1\t%2\t%3\t%4\t185,6\t%5\tAuto %6\t%7\t%8\t00\r\n")
                  .arg(driver)
                  .arg(60.0 + lane + race % 11, 0, 'f', 3)
                  .arg(10)
                  .arg(5.5 + lane * 0.25, 0, 'f', 3)
                  .arg(lane)
                  .arg(driver % 9)
                  .arg(place)
                  .arg(date);
    }
  }
  const QString path = folder + QStringLiteral("/4_talmeko.lst");
  cp1252::WriteFileAtomic(path, text);
  return path;
}

void BM_OverallTables(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = MakeRecordsFile(dir.path());
  Live().iLaneCount = kLanes;
  Live().sRaceLogFolder = dir.path();
  LoadPointsTable();
  size_t rows = 0;
  for (auto _ : state) {
    // Declared inside the loop so that each pass reads into an empty vector; its growth is timed
    // too.
    std::vector<RaceLogRow> lines;
    ReadRaceLog(path, &lines);
    const auto ranking = OverallRanking(lines);
    const auto table = OverallPointsTable(lines, kLanes);
    rows = lines.size();
    benchmark::DoNotOptimize(ranking.data());
    benchmark::DoNotOptimize(table.data());
  }
  // A short read would make the time look good, so the last pass's row count is checked.
  if (rows != kLines) state.SkipWithError("the records file was not read completely");
  state.counters["lines"] = static_cast<double>(rows);
}
BENCHMARK(BM_OverallTables)->Unit(benchmark::kMillisecond);

}  // namespace

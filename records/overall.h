#pragma once
// The records file read back, and the overall ranking and overall points table computed from
// all its lines with the points per place of the running points table.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/lanelimit.h"

// One line of the records file as the records list holds it: the TAB-separated fields in
// columns 0..10 (further fields dropped, missing ones empty).
struct RaceLogRow {
  enum Column {
    kSpeed = 0,
    kName,
    kTotal,
    kLaps,
    kBestLap,
    kMetres,
    kLane,
    kCar,
    kPlace,
    kDate,
    kMode
  };
  static constexpr int kColumns = 11;
  std::array<QString, kColumns> col;
};

RaceLogRow SplitRaceLogLine(const QString& line);

// Every line of the file in file order; blank lines are skipped. False when the file cannot be
// read (then rows is left empty).
bool ReadRaceLog(const QString& path, std::vector<RaceLogRow>* rows);

// A race date as the records file and the grids hold it: d.M.yyyy, optionally with H:mm or
// H:mm:ss.
std::optional<QDateTime> ParseRaceDate(const QString& text);

// One driver of the overall ranking.
struct OverallRankingRow {
  int iPosition = 0;
  QString sDriverName;
  int64_t iPoints = 0;
  int64_t iWins = 0;
  int64_t iRaces = 0;
};

// One entry per driver name (exact), by points, highest first (equal points in the order the
// names first occur), positions 1, 2, 3, ... A line with place "1" counts a win; a place
// outside 0..8 earns nothing.
std::vector<OverallRankingRow> OverallRanking(const std::vector<RaceLogRow>& rows);

// One line-up of the overall points table: lanes 1..lane count.
struct OverallPointsRow {
  std::array<QString, kMaxLanes + 1> aNames;
  std::array<int64_t, kMaxLanes + 1> aPoints{};
  std::array<int64_t, kMaxLanes + 1> aWins{};
};

// The races (runs of lines with the same date text, newest first) summed per line-up. A race's
// line-up is the driver names of lanes 1..iLaneCount, empty where the race has no line. A new
// line-up goes in at the top, so the table ends with the newest race's line-up.
std::vector<OverallPointsRow> OverallPointsTable(const std::vector<RaceLogRow>& rows,
                                                 int iLaneCount);

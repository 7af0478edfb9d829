/*
 * Reads the tab-separated race log into rows and makes two tables from them. The ranking adds up
 * wins, points and races per driver name. The points table first sorts the rows by parsed date,
 * gathers the rows with the same date text into one race, and then adds that race to the line-up
 * with the same names on the same lanes. Both take their points from PlacePoints, using the number
 * at the start of the place column.
 */
#include "records/overall.h"

#include <QFile>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <numeric>

#include "core/basic.h"
#include "core/cp1252.h"
#include "records/ranking.h"

namespace {

// The whole number at the start of a text (0 when there is none); -1 when it is far out of
// any table's range.
int LeadingWhole(const QString& text) {
  // Halves round to the even neighbour, so "2.5" gives 2. The range is checked before the cast
  // because a double too large for an int must not be converted.
  const double v = basic::RoundHalfEven(basic::Val(text));
  if (v < -1 || v > 1000) return -1;
  return static_cast<int>(v);
}

}  // namespace

namespace {

// Takes at most kColumns fields: a shorter line leaves the remaining columns empty, and further
// fields are dropped. Two tabs in a row give an empty field, so later columns keep their position.
RaceLogRow SplitLine(QStringView line) {
  RaceLogRow row;
  int c = 0;
  qsizetype from = 0;
  while (c < RaceLogRow::kColumns) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'), from);
    row.col[c++] = line.mid(from, tab < 0 ? -1 : tab - from).toString();
    if (tab < 0) break;
    from = tab + 1;
  }
  return row;
}

// Tabs count as white space too, so a line of nothing but tabs is skipped like an empty one.
bool Blank(QStringView line) { return line.trimmed().isEmpty(); }

}  // namespace

RaceLogRow SplitRaceLogLine(const QString& line) { return SplitLine(line); }

bool ReadRaceLog(const QString& path, std::vector<RaceLogRow>* rows) {
  // Cleared before the file is opened, so a failed read leaves no rows of an earlier one.
  rows->clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  // Below 0x80 and from 0xA0 the code page is Latin-1, which converts much faster.
  const bool latin1 = std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0x9F;
  });
  const QString text = latin1 ? QString::fromLatin1(bytes) : cp1252::Decode(bytes);
  // Lines end with CR LF, a lone LF or a lone CR.
  const QStringView all(text);
  const qsizetype n = all.size();
  qsizetype start = 0;
  while (start < n) {
    qsizetype end = start;
    while (end < n && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n')) ++end;
    const QStringView line = all.mid(start, end - start);
    // SplitLine copies the fields into strings of their own, which is why the rows may outlive the
    // text that the view points into.
    if (!Blank(line)) rows->push_back(SplitLine(line));
    if (end < n && all[end] == QLatin1Char('\r') && end + 1 < n &&
        all[end + 1] == QLatin1Char('\n'))
      ++end;
    start = end + 1;
  }
  return true;
}

// Accepts day.month.year with an optional hour:minute and optional seconds, moving one index i
// through the text by small helpers. "5.3.2024 9:07" is read, and a date alone means midnight;
// "5.3.24" fails because the year needs four digits.
std::optional<QDateTime> ParseRaceDate(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto blanks = [&] {
    qsizetype from = i;
    while (i < n && text.at(i).isSpace()) ++i;
    return i - from;
  };
  // A run of minDigits..maxDigits ASCII digits, or -1.
  auto number = [&](int minDigits, int maxDigits) {
    int v = 0, digits = 0;
    while (i < n && digits < maxDigits && text.at(i) >= QLatin1Char('0') &&
           text.at(i) <= QLatin1Char('9')) {
      v = v * 10 + (text.at(i).unicode() - '0');
      ++i;
      ++digits;
    }
    return digits >= minDigits ? v : -1;
  };
  auto separator = [&](char c) {
    if (i < n && text.at(i) == QLatin1Char(c)) {
      ++i;
      return true;
    }
    return false;
  };

  blanks();
  const int day = number(1, 2);
  if (day < 0 || !separator('.')) return std::nullopt;
  const int month = number(1, 2);
  if (month < 0 || !separator('.')) return std::nullopt;
  const int year = number(4, 4);
  if (year < 0) return std::nullopt;
  // The digit counts alone would let 31.2. through; the calendar check refuses it, as the one for
  // the time below refuses minute 75.
  const QDate d(year, month, day);
  if (!d.isValid()) return std::nullopt;
  QTime t(0, 0, 0);
  // The blanks are consumed by the test itself, so a date followed only by blanks reaches the end
  // of the text and passes.
  if (blanks() > 0 && i < n) {
    const int hour = number(1, 2);
    if (hour < 0 || !separator(':')) return std::nullopt;
    const int minute = number(2, 2);
    if (minute < 0) return std::nullopt;
    int second = 0;
    if (separator(':')) {
      second = number(2, 2);
      if (second < 0) return std::nullopt;
    }
    t = QTime(hour, minute, second);
    if (!t.isValid()) return std::nullopt;
    blanks();
  }
  // Anything left over refuses the whole text, such as a fifth digit after the year.
  if (i != n) return std::nullopt;
  return QDateTime(d, t);
}

std::vector<OverallRankingRow> OverallRanking(const std::vector<RaceLogRow>& rows) {
  std::vector<OverallRankingRow> entries;
  // Holds positions rather than pointers, because the vector may move its entries when it grows.
  QHash<QString, size_t> index;
  for (const RaceLogRow& row : rows) {
    const QString& name = row.col[RaceLogRow::kName];
    auto it = index.constFind(name);
    if (it == index.constEnd()) {
      it = index.insert(name, entries.size());
      entries.push_back(OverallRankingRow{0, name, 0, 0, 0});
    }
    OverallRankingRow& e = entries[*it];
    const QString& place = row.col[RaceLogRow::kPlace];
    if (place == QLatin1String("1")) ++e.iWins;
    e.iPoints += PlacePoints(LeadingWhole(place));
    ++e.iRaces;
  }
  // Drivers with equal points stay in the order in which the log first names them. Positions are
  // simply counted on, so 10, 7 and 7 points give 1, 2 and 3.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const OverallRankingRow& a, const OverallRankingRow& b) { return a.iPoints > b.iPoints; });
  for (size_t i = 0; i < entries.size(); ++i) entries[i].iPosition = static_cast<int>(i + 1);
  return entries;
}

std::vector<OverallPointsRow> OverallPointsTable(const std::vector<RaceLogRow>& rows,
                                                 int iLaneCount) {
  // Keeps the lane loops below inside the arrays, whatever count is passed in.
  const int lanes = std::clamp(iLaneCount, 0, kMaxLanes);

  // Newest race first; lines whose date cannot be read follow, grouped by their text.
  struct Key {
    bool valid = false;
    qint64 seconds = 0;  // counted on the calendar, free of time zones
  };
  std::vector<Key> keys(rows.size());
  QHash<QString, Key> known;  // the lines of one race share their date
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString& text = rows[i].col[RaceLogRow::kDate];
    auto it = known.constFind(text);
    if (it == known.constEnd()) {
      Key k;
      if (const auto d = ParseRaceDate(text)) {
        k.valid = true;
        // Day number times 86400 plus the seconds of the day makes one comparable number: 23:59:59
        // and the following midnight differ by exactly 1.
        k.seconds = d->date().toJulianDay() * 86400 + d->time().msecsSinceStartOfDay() / 1000;
      }
      it = known.insert(text, k);
    }
    keys[i] = *it;
  }
  // Only indexes are sorted, so rows and keys keep matching by position. The stable sort leaves
  // lines with equal keys in log order.
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a].valid != keys[b].valid) return keys[a].valid;
    if (keys[a].valid) return keys[a].seconds > keys[b].seconds;
    return rows[a].col[RaceLogRow::kDate] < rows[b].col[RaceLogRow::kDate];
  });

  // Built newest race first with new line-ups at the top: kept in reverse, turned at the end.
  std::vector<OverallPointsRow> table;
  QHash<QString, size_t> lineups;

  struct Scratch {
    QString name;
    int64_t points = 0;
    bool win = false;
  };
  size_t i = 0;
  while (i < order.size()) {
    const QString& date = rows[order[i]].col[RaceLogRow::kDate];
    std::array<Scratch, kMaxLanes + 1> race{};
    // Consumes at least the line the date was taken from, so the outer loop always moves on.
    for (; i < order.size() && rows[order[i]].col[RaceLogRow::kDate] == date; ++i) {
      const RaceLogRow& row = rows[order[i]];
      const int lane = LeadingWhole(row.col[RaceLogRow::kLane]);
      // Lane 0, which a text without a number gives, is let through but never read, as the loops
      // below start at 1. Lanes above the requested count are likewise gathered and left out.
      if (lane < 0 || lane > kMaxLanes) continue;
      const int place = LeadingWhole(row.col[RaceLogRow::kPlace]);
      Scratch& sc = race[static_cast<size_t>(lane)];
      sc.name = row.col[RaceLogRow::kName];
      sc.win = place == 1;
      // Points add up if a lane has several lines in one race, while name and win are those of the
      // last line.
      sc.points += PlacePoints(place);
    }

    // The names in lane order form the key, so the same drivers on swapped lanes are another
    // line-up. The tab keeps an empty lane visible: a driver on lane 1 alone differs from the same
    // one on lane 2 alone.
    QString key;
    for (int l = 1; l <= lanes; ++l) key += race[l].name + QLatin1Char('\t');
    const auto found = lineups.constFind(key);
    if (found != lineups.constEnd()) {
      OverallPointsRow& r = table[*found];
      for (int l = 1; l <= lanes; ++l) {
        r.aPoints[l] += race[l].points;
        if (race[l].win) ++r.aWins[l];
      }
    } else {
      OverallPointsRow r;
      for (int l = 1; l <= lanes; ++l) {
        r.aNames[l] = race[l].name;
        r.aPoints[l] = race[l].points;
        r.aWins[l] = race[l].win ? 1 : 0;
      }
      // The size is taken before the push, which makes it the index of the new row.
      lineups.insert(key, table.size());
      table.push_back(r);
    }
  }
  // Has to wait until all races are in, since the line-up indexes refer to the unturned order.
  // Races AB, CD, AB from newest to oldest give the rows AB, CD and after the turn CD, AB: the
  // line-up that raced last stands at the end.
  std::reverse(table.begin(), table.end());
  return table;
}

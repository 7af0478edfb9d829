#include "records/racelog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"

namespace {

const QChar kTab = QLatin1Char('\t');
const QString kCrLf = QStringLiteral("\r\n");

// What must go before a new line so that it starts a line of its own.
QString LineEndBefore(const QString& path) {
  QFile f(path);
  if (f.size() == 0 || !f.open(QIODevice::ReadOnly)) return QString();
  if (!f.seek(f.size() - 1)) return QString();
  char last = 0;
  if (!f.getChar(&last)) return QString();
  if (last == '\n') return QString();
  if (last == '\r') return QStringLiteral("\n");
  return kCrLf;
}

}  // namespace

QString ShortDatePattern(const QString& shortDateFormat) {
  QString text = QDate(2000, 6, 1).toString(shortDateFormat);
  const std::pair<const char*, const char*> kSteps[] = {
      {"2000", "yyyy"}, {"06", "mm"}, {"01", "dd"}, {"00", "yy"}, {"6", "m"}, {"1", "d"}};
  for (const auto& [from, to] : kSteps) {
    text.replace(QLatin1String(from), QLatin1String(to), Qt::CaseSensitive);
  }
  return text;
}

QString RaceDateText(const QDateTime& dt, const QString& shortDateFormat) {
  if (ShortDatePattern(shortDateFormat) == QLatin1String("dd.mm.yyyy")) {
    return dt.toString(QStringLiteral("dd.MM.yyyy ") + kLongTimeFormat);
  }
  QString text = dt.date().toString(shortDateFormat);
  if (dt.time() != QTime(0, 0)) text += QLatin1Char(' ') + dt.time().toString(kLongTimeFormat);
  return text;
}

bool IsNoLap(double seconds) { return !(seconds < kNoLaneBestLap); }

QString RaceLogField(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == kTab || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  }
  return out;
}

QString RaceLogLine(int16_t iLane, int16_t iPlace, int16_t iRaceKind) {
  if (iLane < 1 || iLane > kMaxLanes) return QString();
  const SettingsRecord& s = Live();
  LaneRecord& l = gLanes[static_cast<size_t>(iLane)];

  // The laps the lane drove, over the span its total covers (a group race's runs so far): a
  // lane that did not finish a lap race holds its own laps, not the race's setting, or its
  // speed in the records list would be made up.
  const int laps = TotalLaps(l);
  if (l.sDriverName.trimmed().isEmpty())
    l.sDriverName = QStringLiteral("Fahrer") + QString::number(iLane);

  QString line;
  line += kTab + RaceLogField(l.sDriverName);
  // The total as the race's lists show it (its laps rounded and added), so the records list
  // shows the figure of the grid and the printout.
  line += kTab + basic::NumToText(ShownTotal(iLane));
  line += kTab + QString::number(laps);
  // The best lap over the same span: a group race's best of all runs.
  const double best = BestLapOfRuns(l);
  line += kTab + (IsNoLap(best) ? QString() : basic::NumToText(best));
  line += kTab + basic::NumToText(s.iScale * s.dTrackLength);
  line += kTab + QString::number(iLane);
  line += kTab + RaceLogField(l.sCarName);
  line += kTab + QString::number(iPlace);
  line += kTab + RaceDateText(s.dtRaceStart);
  line +=
      kTab + QString::number(iRaceKind) + (s.bBestLapRanking ? QLatin1Char('1') : QLatin1Char('0'));
  return line;
}

namespace {
// Lines that could not be written yet, per records file, in their order.
std::map<QString, QString>& Unwritten() {
  static std::map<QString, QString> lines;
  return lines;
}
// The race whose failed write was last asked about: one question per race, not per lane.
QDateTime gAskedForRace;
bool gAsked = false;

QString UnwrittenKey(const QString& path) { return QStringLiteral("Renndaten ") + path; }

// Writes what waits for path; true when nothing waits any more.
bool WriteWaitingLines(const QString& path) {
  auto it = Unwritten().find(path);
  if (it == Unwritten().end()) return true;
  if (!cp1252::AppendFile(path, LineEndBefore(path) + it->second)) return false;
  Unwritten().erase(it);
  UnwrittenDone(UnwrittenKey(path));
  return true;
}
}  // namespace

void ForgetUnwrittenRaceLog() {
  Unwritten().clear();
  gAsked = false;
}

int UnwrittenRaceLogLines() {
  int n = 0;
  for (const auto& [path, text] : Unwritten()) n += static_cast<int>(text.count(kCrLf));
  return n;
}

void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane, int16_t iPlace,
                   int16_t iRaceKind) {
  const QString line = RaceLogLine(iLane, iPlace, iRaceKind);
  if (line.isEmpty()) return;
  const QString path = JoinPath(sFolder, sFile);
  // A read-only run saves nothing and asks nothing about it.
  if (!MaySave(path)) return;
  // Lines that waited (a full disk at an earlier race) go first, so the order stays.
  Unwritten()[path] += line + kCrLf;
  if (WriteWaitingLines(path)) return;
  const bool folderThere = !sFolder.isEmpty() && QFileInfo(sFolder).isDir();
  WriteLogFile(QStringLiteral("AppendRaceLog"),
               folderThere ? err::kPathFileAccess : err::kPathNotFound, false);
  KeepUnwritten(UnwrittenKey(path), QStringLiteral("Renndaten"), path,
                [path] { return WriteWaitingLines(path); });
  const QDateTime race = Live().dtRaceStart;
  if (gAsked && gAskedForRace == race) return;
  gAsked = true;
  gAskedForRace = race;
  // A user who cannot make room answers "Abbrechen"; a scripted or absent one would answer
  // "Wiederholen" for ever.
  for (int round = 0; round < 100; ++round) {
    const int a = MsgBox(
        WriteFailureText(QStringLiteral("Die Renndaten"), path) +
            QStringLiteral("\r\n\r\nEs geht nichts verloren: die Ergebnisse bleiben im "
                           "Programm und werden beim nächsten Speichern geschrieben, sobald "
                           "wieder Platz ist (spätestens beim Beenden wird danach gefragt).\r\n"
                           "Bitte Platz schaffen und „Wiederholen“ wählen."),
        vb::RetryCancel | vb::Exclamation, AppTitle());
    if (a != vb::Retry || WriteWaitingLines(path)) return;
  }
}

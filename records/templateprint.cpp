/*
 * Turns a finished race into HTML by filling a user's template and writing the result to disk.
 * HTML_RennenDrucken reads the template, has FillRaceTemplate put in the values and writes the
 * text in the encoding the reader reported. Depending on the template, the text is filled afresh
 * for each placed lane and the pages are joined, or one page collects the values of the lanes
 * under numbered placeholders. LapTable builds the lap list that goes in as ready markup.
 */
#include "records/templateprint.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/basic.h"
#include "core/clock.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/lapround.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"
#include "records/finishedrace.h"
#include "records/racelog.h"
#include "records/registercells.h"

namespace {

QString Num(long v) { return QString::number(v); }

// The best lap as the printout shows it (one rounding for one lap), read back: the lap that
// equals it is bold.
double ShownBest(double dBestLap, const QString& fmt) {
  // Laps are compared by what the reader sees: with a format of two decimals, 7.231 and 7.232 both
  // read back as 7.23 and count as equal. Text that does not parse as a number falls back to the
  // unrounded time.
  return basic::CDbl(LapText(dBestLap, fmt)).value_or(dBestLap);
}

QString LapTable(const PrintedLane& lane, const QString& fmt) {
  const double best = ShownBest(BestLapOfRuns(lane.lane), fmt);
  QString rows;
  // A group race's earlier runs first, then every lap of the run; a lap that does not count
  // with its reason in place of its number, so the table adds up to the total.
  if (lane.lane.dEarlierTime > 0) {
    rows += QStringLiteral("<TR><TD>Durchläufe davor</TD><TD>") +
            LapText(lane.lane.dEarlierTime, fmt) + QStringLiteral(" sec.</TD></TR>");
  }
  for (const LapLogEntry& e : lane.log) {
    // The lap as shown: the best lap is the one that shows the best lap's text.
    const double t = ShownBest(TicksToSeconds(e.lapTime), fmt);
    QString text = LapText(t, fmt);
    QString number = Num(e.iLap);
    // Tested before the best lap, so a lap that does not count stays red and is never bold, even
    // when its time equals the best.
    if (!Counts(e)) {
      number = NotCountedText(e.kind);
      text = QStringLiteral("<span style=\"color: red;\">") + text + QStringLiteral("</span>");
    } else if (t == best && e.bTimed) {
      // Each timed lap that shows the best lap's text turns bold, so there can be more than one.
      text =
          QStringLiteral(" <span style=\"font-weight: bold;\">") + text + QStringLiteral("</span>");
    }
    rows += QStringLiteral("<TR><TD>") + number + QStringLiteral("</TD><TD>") + text +
            QStringLiteral(" sec.</TD></TR>");
  }
  return QStringLiteral("<TABLE BORDER><TR><TD>Runde</TD><TD>Zeit</TD></TR>") + rows +
         QStringLiteral("</tbody></TABLE>");
}

}  // namespace

bool IsSeveralDriversTemplate(const QString& sTemplate) {
  // The search begins at index 1, so a word standing only at the very start of the text does not
  // count.
  return sTemplate.indexOf(QStringLiteral("Driver_Name#2"), 1) >= 1 &&
         sTemplate.indexOf(QStringLiteral("Driver_Name#1"), 1) >= 1;
}

QString FillRaceTemplate(const QString& T) {
  const PrintedRace race = RaceToPrint();
  const int lanes = race.laneCount;
  const QString& fmt = Live().sTimeFormat;
  DriverRegisterCells& reg = RegisterCells();
  const bool several = IsSeveralDriversTemplate(T);
  const QDateTime now = DocumentNow();

  // W carries the fill from lane to lane: with several drivers each lane replaces its own numbered
  // words in the same text, otherwise W goes back to the template after each page.
  QString W = T;
  QString pages;
  for (int j = 1; j <= lanes; ++j) {
    const LaneRecord& l = race.lanes[j].lane;
    // A lane without a place gets no page and fills in no values.
    if (l.iPlace > 0) {
      // Pending events are handled between lanes, so other code can run in the middle of the fill;
      // the race was fetched before the loop.
      QCoreApplication::processEvents();
      const QString n = several ? QStringLiteral("#") + Num(j) : QString();
      QString picture;
      if (l.lDriverIdNum > 0) picture = reg.DriverPicFilenameCheck(race.lanes[j].sPictureCell);
      // Names and the picture path are escaped because they land in markup, while Round_Times goes
      // in unescaped because LapTable already returns HTML. The words without n are the same for
      // every lane, so in a page for several drivers the first placed lane replaces them.
      PlaceholderRows rows = {
          {QStringLiteral("Race_Titel"), QStringLiteral("Talmeko")},
          {QStringLiteral("Driver_Name") + n, HtmlEscape(l.sDriverName)},
          {QStringLiteral("Driver_Place") + n, Num(l.iPlace)},
          {QStringLiteral("Total_Time") + n, TotalMinSec(race.lanes[j].shownTotal)},
          {QStringLiteral("Driver_Points"), QStringLiteral("___")},
          {QStringLiteral("Best_Round") + n,
           IsNoLap(BestLapOfRuns(l)) ? QString() : LapText(BestLapOfRuns(l), fmt)},
          {QStringLiteral("Number_Of_Drivers") + n, Num(lanes)},
          {QStringLiteral("Round_Times") + n, LapTable(race.lanes[j], fmt)},
          {QStringLiteral("Driver_Picture") + n, HtmlEscape(picture)},
          {QStringLiteral("Driver_Rounds") + n, Num(TotalLaps(l))},
          {QStringLiteral("Race_Date"), now.toString(QStringLiteral("dd.MM.yyyy"))},
          {QStringLiteral("Race_Time"), now.toString(QStringLiteral("HH:mm"))},
      };
      // Register columns: caption, the form's separator and the lane number.
      const QString sep = several ? QStringLiteral("#") : QString();
      // These words carry the lane number in both forms: for lane 2 the caption "Club" is looked
      // for as "Club#2" in a page for several drivers and as "Club2" otherwise.
      for (qsizetype k = 0; k < race.captions.size(); ++k) {
        const QString& caption = race.captions[k];
        // Without a caption the word would be just the lane number, and every such digit in the
        // page would be replaced.
        if (caption.isEmpty()) continue;
        rows.emplace_back(caption + sep + Num(j), HtmlEscape(race.lanes[j].cells.value(k)));
      }
      W = FillPlaceholders(W, rows);
    }
    if (!several && l.iPlace > 0) {
      pages += W;
      // The empty h6 starts a new page in print through the style put in front of the pages on
      // return.
      if (j < lanes) pages += QStringLiteral("<h6></h6>");
      W = T;
    }
  }
  if (several) return W;
  return QStringLiteral(
             "<head>  <style type=\"text/css\">h6 {page-break-before: always;}  </style> </head>") +
         pages;
}

void PrintoutNotWritten(const QString& sFileName) {
  MsgBox(WriteFailureText(QStringLiteral("Die Seiten des Ausdrucks"), sFileName) +
             QStringLiteral("\r\n\r\nDie Ergebnisse des Rennens gehen dadurch nicht verloren; "
                            "der Ausdruck kann noch einmal erstellt werden, sobald wieder Platz "
                            "ist."),
         vb::OKOnly | vb::Exclamation, AppTitle());
}

TemplatePrintout HTML_RennenDrucken(const QString& sHTMLVorlage, bool bOnlySave) {
  TemplatePrintout out;
  const QString folder = TemplateFolderOf(sHTMLVorlage);
  // A bare file name gives no folder to write beside, so the run ends with both file names empty.
  if (folder.isEmpty()) {
    WriteLogFile(QStringLiteral("HTML_RennenDrucken") + sHTMLVorlage, err::kBadFileName, true);
    return out;
  }
  const QString T = HTMLVorlageLesen(sHTMLVorlage, &out.encoding);
  out.sText = FillRaceTemplate(T);
  const QString target = TemplateOutputFolder(folder);
  const QString show = target + QStringLiteral("@Print_TK.htm");
  if (!WriteTemplateOutput(show, out.sText, out.encoding)) {
    WriteLogFile(QStringLiteral("HTML_RennenDrucken") + sHTMLVorlage, err::kDeviceIO, false);
    PrintoutNotWritten(show);
    return out;
  }
  // Set only after the write succeeded, so an empty sShowFile tells the caller that there is
  // nothing to show.
  out.sShowFile = show;
  if (bOnlySave) {
    const QString dated =
        SavedPrintoutFile(target, QStringLiteral("Print_TK"),
                          DocumentNow().toString(QStringLiteral("yyyyMMddHHmmss")));
    // A failed copy leaves sSavedFile empty, but sShowFile still names the page already written.
    if (WriteTemplateOutput(dated, out.sText, out.encoding))
      out.sSavedFile = dated;
    else {
      WriteLogFile(QStringLiteral("HTML_RennenDrucken") + sHTMLVorlage, err::kDeviceIO, false);
      PrintoutNotWritten(dated);
    }
  }
  return out;
}

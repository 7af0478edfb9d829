#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "core/basic.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "race/start.h"
#include "records/printout.h"
#include "tests/records/documentstest.h"

namespace {

const QString kTD = QStringLiteral("    <td style=\"font-weight: bold;\">");

QString Head() {
  QString h = QStringLiteral(
      "<br><br><br><br><body style=\"margin: 0px; padding: 0px;\"><table style=\"text-align: left; "
      "width: 100%;\" "
      "border=\"2\" cellpadding=\"2\" cellspacing=\"2\"><tbody>  <tr>");
  for (const char* c : {"Platz", "Spur/ID", "Name", "Runden", "Zeit", "Differenz", "Bestzeit"})
    h += kTD + c + "</td>";
  return h + "  </tr>";
}

QString Row(const QStringList& cells) {
  QString r = QStringLiteral("  <tr>");
  for (const QString& c : cells) r += kTD + c + "</td>";
  return r;
}

const QString kTableEnd = QStringLiteral("  </tr></tbody> </table>");

class PrintoutTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    s().iLaneCount = 4;
    // Anna leads, Ben 1.5 s behind on the same laps, Cleo has no place, Dirk's lane is off.
    auto set = [&](int i, const char* name, int place, int laps, double total, double best,
                   double gap) {
      lane(i).sDriverName = QString::fromUtf8(name);
      lane(i).iPlace = static_cast<int16_t>(place);
      lane(i).iLaps = static_cast<int16_t>(laps);
      lane(i).dTotalTime = total;
      lane(i).dBestLap = best;
      lane(i).dGapTime = gap;
      lane(i).dGapLaps = 0;
    };
    set(1, "Anna", 1, 3, 10.5, 3.25, 0);
    set(2, "Ben", 2, 3, 12, 3.5, -1.5);
    set(3, "<i>Cleo</i>", 0, 1, 4, 4, 0);
    set(4, "Dirk", 3, 0, 0, 1e33, 0);
    lane(4).bInactive = true;
    laps.log(1, {0, 3.5, 3.25, 3.75});
    laps.log(2, {0, 4.5, 4, 3.5});
    laps.log(3, {0, 4});
    // Dirk's only lap was taken by a penalty: his total holds it, his count does not.
    AddToLapLog({4, 1, SecondsToTicks(9), 0, 0, LapKind::Penalty});
    lane(4).dTotalTime = 9;
  }
};

// A lap of the lists, kept on one line.
QString Whole(const QString& text) {
  return QStringLiteral("<span style=\"white-space: nowrap;\">") + text + "</span>";
}
QString Bold(const char* lap) {
  return QStringLiteral(" <span style=\"font-weight: bold;\">  ") + Whole(lap) + "</span>";
}
QString Plain(const char* lap) { return QStringLiteral("   ") + Whole(lap) + "   "; }
QString Taken(const char* why, const char* lap) {
  return QStringLiteral(" <span style=\"color: red;\">  ") +
         Whole(QStringLiteral("[") + why + "] " + lap) + "</span>   ";
}

TEST_F(PrintoutTest, PlacesGapsAndLapListsWithBoldBestLaps) {
  EXPECT_EQ(RennenDrucken(),
            Head() + Row({"1", "1", "Anna", "3", "10,500", " -", "3,250"}) +
                Row({"2", "2", "Ben", "3", "12,000", " +1,500", "3,500"}) + kTableEnd +
                "<br>Anna<br>" + Plain("[1.] 3,500") + Bold("[2.] 3,250") + Plain("[3.] 3,750") +
                "<br><br>" + "<br>Ben<br>" + Plain("[1.] 4,500") + Plain("[2.] 4,000") +
                Bold("[3.] 3,500") + "<br><br>" + "<br>&lt;i&gt;Cleo&lt;/i&gt;<br>" +
                Bold("[1.] 4,000") + "<br><br>");
}

// A lap on the half millisecond shows as the race screen shows it (22,498), in the best-lap
// cell and in the lap list, and stays the bold best lap there.
TEST_F(PrintoutTest, ALapOnTheHalfMillisecondShowsAsOnTheScreen) {
  ClearLapLog();
  lane(1).dBestLap = 22.4985;
  lane(1).dTotalTime = 45.9985;
  lane(2).dTotalTime = 50;
  laps.log(1, {0, 23.5, 22.4985});
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains(Row({"1", "1", "Anna", "3", "45,998", " -", "22,498"})))
      << html.toStdString();
  EXPECT_TRUE(html.contains("<br>Anna<br>" + Plain("[1.] 23,500") + Bold("[2.] 22,498")))
      << html.toStdString();
}

// One lap on the half millisecond: its total is rounded as the lap is and shows the same figure.
TEST_F(PrintoutTest, OneLapAndItsTotalShowTheSameFigure) {
  ClearLapLog();
  lane(3).dTotalTime = 15.2945;
  lane(3).dBestLap = 15.2945;
  lane(3).iPlace = 3;
  laps.log(3, {0, 15.2945});
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains(Row({"3", "3", "&lt;i&gt;Cleo&lt;/i&gt;", "1", "15,294"})))
      << html.toStdString();
  EXPECT_FALSE(html.contains("15,295")) << html.toStdString();
}

TEST_F(PrintoutTest, RegisterCellsLapsBehindAndALaneWithoutLaps) {
  reg.captions = {QStringLiteral("Name"), QStringLiteral("Bild"), QStringLiteral("Verein")};
  const QString pic = put("DriverImages/anna.JPG", "jpg");
  reg.rows[1] = {"1", "ID", "/anna.JPG", "<b>MSC \"Nord\"</b>"};
  reg.rows[0] = {"", "", "/fehlt.jpg", "Gast"};
  lane(1).lDriverIdNum = 1;
  lane(2).dGapLaps = 1;
  lane(2).dGapTime = 0;
  lane(4).bInactive = false;
  const QString html = RennenDrucken();
  EXPECT_TRUE(
      html.contains(Row({"1", "1",
                         "Anna <img style=\"width: 90px; \" alt=\"\"src=\"file:///" + pic.mid(1) +
                             "\"><br> &lt;b&gt;MSC &quot;Nord&quot;&lt;/b&gt;<br>",
                         "3", "10,500", " -", "3,250"})))
      << html.toStdString();
  // Row 0 (a typed-in name): a missing picture leaves an empty entry.
  EXPECT_TRUE(html.contains(Row({"2", "2", " <br> Gast<br>", "3", "12,000", "1 -", "3,500"})))
      << html.toStdString();
  // Without a timed lap the best-lap cell is empty.
  EXPECT_TRUE(html.contains(Row({"3", "4", " <br> Gast<br>", "0", "9,000", " -", ""}) + kTableEnd))
      << html.toStdString();
  EXPECT_TRUE(html.endsWith("<br>Dirk<br>" + Taken("Strafrunde", "9,000") + "<br><br>"))
      << html.toStdString();
}

// A name typed onto a lane has no register row: the printout still names the driver. Where
// the register has the driver, its cells stand in the cell, not the lane's name.
TEST_F(PrintoutTest, TheNameCellFallsBackToTheLaneNameWhereTheRegisterGivesNothing) {
  reg.captions = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Bild")};
  reg.rows[1] = {"1", "7", "Anna Berg", ""};
  reg.rows[2] = {"2", "", "", "/fehlt.jpg"};
  lane(1).lDriverIdNum = 1;
  lane(1).sDriverName = QStringLiteral("Anna");
  lane(2).lDriverIdNum = 2;
  lane(3).iPlace = 3;
  lane(3).sDriverName = QStringLiteral("Maximilian Alexander von Hohenzollern-Sigmaringen");
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains(Row({"1", "1", " 7<br> Anna Berg<br>", "3", "10,500", " -", "3,250"})))
      << html.toStdString();
  // A register row that shows nothing (its picture is missing) counts as none.
  EXPECT_TRUE(html.contains(Row({"2", "2", "Ben", "3", "12,000", " +1,500", "3,500"})))
      << html.toStdString();
  EXPECT_TRUE(html.contains(Row({"3", "3", "Maximilian Alexander von Hohenzollern-Sigmaringen", "1",
                                 "4,000", " -", "4,000"})))
      << html.toStdString();
}

TEST_F(PrintoutTest, TheWinnerHasNoGapAndSharedPlacesListEveryLane) {
  // The ranking keeps the leader's total cut to whole milliseconds, so its own gap is a
  // fraction of a millisecond below 0; its laps as shown add up to 10,500.
  ClearLapLog();
  laps.log(1, {0, 3.5002, 3.2502, 3.7502});
  laps.log(2, {0, 4.5, 4, 3.5});
  lane(1).dTotalTime = 10.5006;
  lane(1).dGapTime = -0.0006;
  lane(2).dGapTime = 10.5 - 12;
  // Places by best lap: Cleo shares place 2 with Ben.
  lane(3).iPlace = 2;
  lane(3).dGapLaps = 2;
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains(Row({"1", "1", "Anna", "3", "10,500", " -", "3,250"})))
      << html.toStdString();
  EXPECT_FALSE(html.contains("+0,001"));
  // The gap is what the printed totals differ by.
  EXPECT_TRUE(html.contains(
      Row({"2", "2", "Ben", "3", "12,000", " +1,500", "3,500"}) +
      Row({"2", "3", "&lt;i&gt;Cleo&lt;/i&gt;", "1", "4,000", "2 -", "4,000"}) + kTableEnd))
      << html.toStdString();
}

// Every lap a driver drove is listed, a taken one under its reason in its place, and the list
// adds up to the total beside it as shown (each lap rounded once), also after a group race's
// earlier runs, whose laps count with the total's.
TEST_F(PrintoutTest, EveryLapIsListedAndTheListAddsUpToTheTotal) {
  ClearLapLog();
  const Ticks lap = SecondsToTicks(2.0006);  // 2,001 as shown
  AddToLapLog({1, 1, lap, 0});
  AddToLapLog({1, 2, lap, 0});
  AddToLapLog({1, 3, SecondsToTicks(1.9), 0, 0, LapKind::TankEmpty});
  AddToLapLog({1, 3, lap, 0});
  lane(1).iLaps = 3;
  lane(1).dTotalTime = 3 * 2.0006 + 1.9;  // 7,902 rounded once
  lane(1).dBestLap = 2.0006;
  lane(2).dEarlierTime = 20.0004;
  lane(2).iEarlierLaps = 3;
  for (int16_t k = 1; k <= 3; ++k) AddToLapLog({2, k, lap, 0});
  lane(2).dTotalTime = 20.0004 + 3 * 2.0006;  // 26,002 rounded once
  lane(2).dBestLap = 2.0006;
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains(Row({"1", "1", "Anna", "3", "7,903"}))) << html.toStdString();
  EXPECT_TRUE(html.contains("<br>Anna<br>" + Bold("[1.] 2,001") + Bold("[2.] 2,001") +
                            Taken("Tank leer", "1,900") + Bold("[3.] 2,001") + "<br><br>"))
      << html.toStdString();
  EXPECT_TRUE(html.contains(Row({"2", "2", "Ben", "6", "26,003"}))) << html.toStdString();
  EXPECT_TRUE(html.contains("<br>Ben<br>   " + Whole("[Durchläufe davor] 20,000") + "   " +
                            Bold("[1.] 2,001")))
      << html.toStdString();
}

// A group race's earlier runs show the total the grid and the records file showed when they
// ended (its laps as shown, added), not the running total rounded once.
TEST_F(PrintoutTest, EarlierRunsShowTheTotalTheRunEndedOn) {
  ClearLapLog();
  laps.log(1, {0, 7.0115, 8.011});  // 7,012 + 8,011 shown; 15,0225 in all
  lane(1).iLaps = 2;
  lane(1).dTotalTime = 7.0115 + 8.011;
  lane(1).dBestLap = 7.0115;
  const double ended = ShownTotal(1);
  ASSERT_EQ(ended, 15.023);

  s().iRaceMode = kModeGroupRace;
  s().iRaceType = 0;
  s().iGroupRunsLeft = 3;
  ResetLaneForStart(1);
  ClearLapLog();
  EXPECT_EQ(ShownTotal(1), ended);  // the grid before the run's first lap
  laps.log(1, {0, 7.5});
  lane(1).dTotalTime += 7.5;
  lane(1).iLaps = 1;
  lane(1).dBestLap = 7.5;
  lane(1).iPlace = 1;
  EXPECT_EQ(ShownTotal(1), 22.523);
  const QString html = RennenDrucken();
  EXPECT_TRUE(html.contains("<br>Anna<br>   " + Whole("[Durchläufe davor] 15,023") + "   "))
      << html.toStdString();
  // The best lap is the best of every run: the first run's, so this run's lap is not bold.
  EXPECT_TRUE(html.contains(Row({"1", "1", "Anna", "3", "22,523"}))) << html.toStdString();
  EXPECT_TRUE(html.contains(kTD + "7,012</td>")) << html.toStdString();
  EXPECT_TRUE(html.contains(Whole("[Durchläufe davor] 15,023") + "   " + Plain("[1.] 7,500")))
      << html.toStdString();
}

// A lap of the lists ("[10.] 4,248") is never broken over two lines, whatever the width of the
// page it is laid out on.
TEST_F(PrintoutTest, ALapIsNeverSplitOverTwoLines) {
  ClearLapLog();
  std::vector<double> times(1, 0.0);
  for (int k = 1; k <= 14; ++k) times.push_back(4.248);
  laps.log(1, times);
  lane(1).iLaps = 14;
  lane(1).dTotalTime = 14 * 4.248;
  lane(1).dBestLap = 4.248;
  QTextDocument doc;
  doc.setHtml(RennenDrucken());
  const QRegularExpression item(QStringLiteral("\\[\\d+\\.\\][\\s\\x{a0}]+4,248"));
  for (int width = 120; width <= 900; width += 3) {
    SCOPED_TRACE(width);
    doc.setTextWidth(width);
    ASSERT_GT(doc.size().height(), 0);  // laid out
    QString lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      QTextLayout* layout = b.layout();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        lines += b.text().mid(line.textStart(), line.textLength()) + QLatin1Char('\n');
      }
    }
    ASSERT_EQ(lines.count(item), 14) << lines.toStdString();
  }
}

}  // namespace

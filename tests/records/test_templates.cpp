/*
 * Checks how HTML templates are turned into printable race results. The text is read together with
 * its encoding, the placeholders are filled from lanes, lap log and driver register, and the
 * result is written back in the same encoding. The first tests take these steps singly; the last
 * one runs the whole path through HTML_RennenDrucken. Filling has two forms, one page per driver
 * or one text with numbered lanes, and the text itself decides which applies. The lanes and
 * register rows must be set before filling.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/cp1252.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "records/certificates.h"
#include "records/templateprint.h"
#include "records/templates.h"
#include "tests/records/documentstest.h"

namespace {

// Adds nothing to its base; it gives the tests that need no race data a suite name of their own.
class TemplateTest : public DocumentsTest {};

// Stands in front of every one-driver printout, even one without pages. Its style makes each empty
// h6 element start a new printed page.
const QString kHead = QStringLiteral(
    "<head>  <style type=\"text/css\">h6 {page-break-before: always;}  </style> </head>");

TEST(Placeholders, ReplaceEveryOccurrenceInRowOrderCaseSensitively) {
  struct Case {
    const char* text;
    PlaceholderRows rows;
    const char* expected;
  };
  const QString name = QStringLiteral("Driver_Name");
  const QString place = QStringLiteral("Driver_Place");
  // The rows are applied one after the other to the whole text, so their order counts. The last
  // case has an empty placeholder and must change nothing; QString::replace with an empty pattern
  // would insert the value between all characters.
  const std::vector<Case> cases = {
      {"Driver_Name ist Driver_Name, kurz Driver_Name",
       {{name, "Anna"}},
       "Anna ist Anna, kurz Anna"},
      {"driver_name DRIVER_NAME Driver_Name", {{name, "Anna"}}, "driver_name DRIVER_NAME Anna"},
      {"Driver_Name,Driver_Place", {{name, "Anna"}, {place, "3"}}, "Anna,3"},
      {"<img src=\"Driver_Name.png\" alt='x'>", {{name, "Anna"}}, "<img src=\"Anna.png\" alt='x'>"},
      // A value holding a later row's placeholder is replaced again.
      {"Driver_Name", {{name, "Platz Driver_Place"}, {place, "2"}}, "Platz 2"},
      // ... but not an earlier one's.
      {"Driver_Place", {{name, "Anna"}, {place, "Driver_Name"}}, "Driver_Name"},
      {"Driver_Name", {{QString(), "x"}}, "Driver_Name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaceholders(QString::fromUtf8(c.text), c.rows), QString::fromUtf8(c.expected))
        << c.text;
}

TEST(Placeholders, FileNamesAndEscaping) {
  // Path separators, reserved characters and control characters each become an underscore, and so
  // does a dot at the very start. For "../../etc" the slashes give ".._.._etc", then the first dot
  // gives "_._.._etc".
  const std::vector<std::pair<const char*, const char*>> names = {
      {"Anna Berg", "Anna Berg"},           {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"../../etc", "_._.._etc"},           {".hidden", "_hidden"},
      {"Tab\tNeu\nZeile", "Tab_Neu_Zeile"}, {"Jürgen", "Jürgen"},
  };
  for (const auto& [in, out] : names)
    EXPECT_EQ(SafeFileNamePart(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  // The single quote is escaped too, which QString::toHtmlEscaped does not do. Templates may put a
  // value into an attribute with single quotes.
  EXPECT_EQ(HtmlEscape(QStringLiteral("<b>Tom & \"Jerry\"'s</b>")),
            QStringLiteral("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&#39;s&lt;/b&gt;"));
}

TEST_F(TemplateTest, ReaderTakesUtf8OrTheCodePageAndEndsEveryLineWithCrLf) {
  TemplateEncoding enc{};
  // The literal is split before the "e", which the compiler would otherwise take as another hex
  // digit of the escape.
  const QString utf = put("u.htm",
                          "<p>Gr\xC3\xB6\xC3\x9F"
                          "e</p>\nzwei, \"drei\"");
  EXPECT_EQ(HTMLVorlageLesen(utf, &enc), QStringLiteral("<p>Größe</p>\r\nzwei, \"drei\"\r\n"));
  EXPECT_EQ(enc, TemplateEncoding::Utf8);
  const QString cp = put("c.htm",
                         "<p>Gr\xF6\xDF"
                         "e</p>\r\n\r\nEnde\r\n");
  // The bytes F6 DF are not valid UTF-8, so the code page is used. This file already ends with CR
  // LF and gets no second one, unlike the one above, whose last line had no end.
  EXPECT_EQ(HTMLVorlageLesen(cp, &enc), QStringLiteral("<p>Größe</p>\r\n\r\nEnde\r\n"));
  EXPECT_EQ(enc, TemplateEncoding::Cp1252);

  // A missing file gives an empty text and one message. The encoding argument can be left out.
  EXPECT_EQ(HTMLVorlageLesen(dataFolder() + "/fehlt.htm"), QString());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.contains("HTML_UrKunde_Erstellen"))
      << prompts->asked()[0].text.toStdString();
}

TEST_F(TemplateTest, OutputKeepsTheTemplatesEncoding) {
  const QString u = dataFolder() + "/out_u.htm";
  const QString c = dataFolder() + "/out_c.htm";
  ASSERT_TRUE(WriteTemplateOutput(u, QStringLiteral("Jürgen"), TemplateEncoding::Utf8));
  ASSERT_TRUE(WriteTemplateOutput(c, QStringLiteral("Jürgen"), TemplateEncoding::Cp1252));
  // The writer adds the final CR LF itself. The same letter takes two bytes in UTF-8 and one in
  // the code page.
  EXPECT_EQ(read(u), QByteArray("J\xC3\xBCrgen\r\n"));
  EXPECT_EQ(read(c), QByteArray("J\xFCrgen\r\n"));
}

// On a full disk the old output stays whole and the caller hears of it, in both encodings.
TEST_F(TemplateTest, OutputOntoAFullDiskKeepsTheOldFile) {
  FullTmpfs disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const QString u = disk.at("urkunde_u.htm");
  const QString c = disk.at("urkunde_c.htm");
  // Both old files are written while there is still room, so there is something to lose once the
  // disk is full.
  ASSERT_TRUE(WriteTemplateOutput(u, QStringLiteral("alt"), TemplateEncoding::Utf8));
  ASSERT_TRUE(WriteTemplateOutput(c, QStringLiteral("alt"), TemplateEncoding::Cp1252));
  disk.fill();
  EXPECT_FALSE(WriteTemplateOutput(u, QStringLiteral("Jürgen"), TemplateEncoding::Utf8));
  EXPECT_FALSE(WriteTemplateOutput(c, QStringLiteral("Jürgen"), TemplateEncoding::Cp1252));
  EXPECT_EQ(read(u), QByteArray("alt\r\n"));
  EXPECT_EQ(read(c), QByteArray("alt\r\n"));
}

TEST_F(TemplateTest, RunFoldersAreStampedToTheSecondAndNeverReused) {
  // January 11th and November 1st would both start with 2024111 if month and day were not padded
  // to two digits.
  const QString base = s().sCertificateFolder;
  EXPECT_EQ(NewRunFolder(base, QDateTime(QDate(2024, 1, 11), QTime(1, 2, 3))),
            base + "20240111010203/");
  EXPECT_EQ(NewRunFolder(base, QDateTime(QDate(2024, 11, 1), QTime(1, 2, 3))),
            base + "20241101010203/");
  // The plain name and the one ending in _2 are both taken, so the next free number is 3.
  QDir().mkpath(base + "20240111010203");
  QDir().mkpath(base + "20240111010203_2");
  EXPECT_EQ(NewRunFolder(base, QDateTime(QDate(2024, 1, 11), QTime(1, 2, 3))),
            base + "20240111010203_3/");
}

// Three lanes: Anna second, Ben first, Cleo without a place.
class RaceTemplateTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    s().iLaneCount = 3;
    // Lanes count from 1, so the first entry of both arrays is filler. The laps are lane number
    // plus 4, so 5, 6 and 7.
    const char* names[] = {"", "Anna", "Ben", "Cleo"};
    const int places[] = {0, 2, 1, 0};
    for (int i = 1; i <= 3; ++i) {
      lane(i).sDriverName = QString::fromUtf8(names[i]);
      lane(i).iPlace = static_cast<int16_t>(places[i]);
      lane(i).iLaps = static_cast<int16_t>(i + 4);
      lane(i).dBestLap = 3.25;
      lane(i).dTotalTime = 20.5;
    }
  }
};

TEST_F(RaceTemplateTest, OneDriverPerPageRepeatsThePageForEveryPlacedLane) {
  const QString page = QStringLiteral(
      "Race_Titel|Driver_Name|Driver_Place|Number_Of_Drivers|Driver_Points|Driver_Rounds|Race_Date "
      "Race_Time\r\n");
  // Pages follow the lanes, not the places, so Anna comes before the winner Ben. Cleo gets no page
  // but still counts among the 3 drivers, and the points stay a blank line to fill in. Ben's page
  // ends with a break because his lane 2 is not the last of 3.
  EXPECT_EQ(FillRaceTemplate(page), kHead + "Talmeko|Anna|2|3|___|5|03.03.2026 13:05\r\n<h6></h6>" +
                                        "Talmeko|Ben|1|3|___|6|03.03.2026 13:05\r\n<h6></h6>");
  // The break follows the lane number: none after the last lane's page.
  lane(1).iPlace = 0;
  lane(2).iPlace = 0;
  lane(3).iPlace = 1;
  EXPECT_EQ(FillRaceTemplate(QStringLiteral("Driver_Name")), kHead + "Cleo");
  lane(3).iPlace = 0;
  // Without any placed lane just the head is left.
  EXPECT_EQ(FillRaceTemplate(page), kHead);
}

TEST_F(RaceTemplateTest, SeveralDriversFormFillsLaneNumberedPlaceholders) {
  const QString t = QStringLiteral(
      "<p>Driver_Name#1 (Driver_Place#1), Driver_Name#2 (Driver_Place#2), Driver_Name#3</p> "
      "Race_Titel Driver_Points");
  // The text before the first name matters: this form is recognised only when the lane 1 name does
  // not open the template.
  ASSERT_TRUE(IsSeveralDriversTemplate(t));
  EXPECT_EQ(FillRaceTemplate(t),
            QStringLiteral("<p>Anna (2), Ben (1), Driver_Name#3</p> Talmeko ___"));
  // With no placed lane the text comes back untouched, even the race title.
  for (int i = 1; i <= 3; ++i) lane(i).iPlace = 0;
  EXPECT_EQ(FillRaceTemplate(t), t);
}

TEST_F(RaceTemplateTest, ATemplateBeginningWithTheLaneOneNameCountsAsOneDriverPerPage) {
  const QString t = QStringLiteral("Driver_Name#1 und Driver_Name#2");
  ASSERT_FALSE(IsSeveralDriversTemplate(t));
  // With all three lanes placed there are three pages and no break after the last. On each page
  // the bare name is replaced, so the "#1" and "#2" behind it stay as plain text.
  lane(3).iPlace = 3;
  EXPECT_EQ(FillRaceTemplate(t),
            kHead + "Anna#1 und Anna#2<h6></h6>Ben#1 und Ben#2<h6></h6>Cleo#1 und Cleo#2");
}

TEST_F(RaceTemplateTest, LapTablesPicturesRegisterColumnsAndHostileValues) {
  // The captions start with column 1, while a register row has the driver's number at index 0.
  // Column 2 is therefore "Bild", and index 2 of the row holds the picture's file.
  s().iDriverImageColumn = 2;
  reg.captions = {QStringLiteral("Verein"), QStringLiteral("Bild")};
  put("DriverImages/anna.jpg", "jpg");
  reg.rows[1] = {"1", "<b>MSC</b>", "/anna.jpg"};
  lane(1).lDriverIdNum = 1;
  lane(2).sDriverName = QStringLiteral("<script>x</script>");
  // Index 0 is filler and lap 3 has time 0, so the table shows laps 1, 2 and 4. Both laps of 3,25
  // s equal the best time and are set in bold.
  laps.log(1, {0, 3.5, 3.25, 0, 3.25});
  // A lap the empty tank took stays in the table with its reason; the total is what the
  // table adds up to.
  AddToLapLog({1, 4, SecondsToTicks(2.5), 0, 0, LapKind::TankEmpty});
  const QString t = QStringLiteral(
      "x Driver_Name#1 Driver_Name#2 Round_Times#1 Driver_Picture#1 Driver_Picture#2 "
      "Verein#1 Best_Round#1 Total_Time#1");
  // The total is 3,5 + 3,25 + 3,25 + 2,5 = 12,5 s and not the lane's own 20,5 s. The 2,5 s of the
  // empty tank count towards it, but they do not become the best lap. Lane 2 has no register row,
  // so its picture is empty.
  EXPECT_EQ(FillRaceTemplate(t),
            "x Anna &lt;script&gt;x&lt;/script&gt; "
            "<TABLE BORDER><TR><TD>Runde</TD><TD>Zeit</TD></TR>"
            "<TR><TD>1</TD><TD>3,500 sec.</TD></TR>"
            "<TR><TD>2</TD><TD> <span style=\"font-weight: bold;\">3,250</span> sec.</TD></TR>"
            "<TR><TD>4</TD><TD> <span style=\"font-weight: bold;\">3,250</span> sec.</TD></TR>"
            "<TR><TD>Tank leer</TD><TD><span style=\"color: red;\">2,500</span> sec.</TD></TR>"
            "</tbody></TABLE> " +
                reg.pictureFolder + "anna.jpg  &lt;b&gt;MSC&lt;/b&gt; 3,250 " +
                FormatSeconds(12.5) + " min:sec.");
  // In the one-driver form a column's placeholder is its caption and the lane number.
  EXPECT_EQ(FillRaceTemplate(QStringLiteral("Verein1|Verein")),
            kHead + "&lt;b&gt;MSC&lt;/b&gt;|Verein<h6></h6>Verein1|Verein<h6></h6>");
}

// The printout's total of an hour and more: minutes and seconds to the thousandth, as labelled.
TEST_F(RaceTemplateTest, ATotalOfAnHourKeepsMinutesAndThousandths) {
  // 1800,25 + 1809,269 = 3609,519 s, which is 60 minutes and 9,519 s. The minutes run past 59
  // instead of turning into hours.
  laps.log(2, {0, 1800.25, 1809.269});
  EXPECT_EQ(FillRaceTemplate(QStringLiteral("x Driver_Name#1 Driver_Name#2 Total_Time#2|")).toStdString(),
            "x Anna Ben 60:9,519 min:sec.|");
}

TEST_F(RaceTemplateTest, ALaneWithoutATimedLapHasAnEmptyBestRound) {
  // The marker for "no lap yet" must leave the field empty instead of printing its number.
  lane(2).dBestLap = kNoLaneBestLap;
  EXPECT_EQ(
      FillRaceTemplate(QStringLiteral("x Driver_Name#1 Best_Round#1|Driver_Name#2 Best_Round#2|"))
          .toStdString(),
      "x Anna 3,250|Ben |");
}

// A group race's best lap is the best of all its runs, as its laps and total are.
TEST_F(RaceTemplateTest, AGroupRacesBestRoundIsTheBestOfEveryRun) {
  // The smaller of the earlier and the current best lap counts. For Anna 1,143 beats the 3,25 from
  // SetUp; for Ben the 3,25 beats 3,5.
  lane(1).dEarlierBestLap = 1.143;
  lane(2).dEarlierBestLap = 3.5;
  EXPECT_EQ(
      FillRaceTemplate(QStringLiteral("x Driver_Name#1 Best_Round#1|Driver_Name#2 Best_Round#2|"))
          .toStdString(),
      "x Anna 1,143|Ben 3,250|");
}

TEST_F(RaceTemplateTest,
       WritesThePrintFileBesideTheTemplateInItsEncodingAndTheDatedCopyWhenSaving) {
  lane(1).sDriverName = QStringLiteral("Jürgen");
  const QString cp = put("urkunden/cp.htm", "x Driver_Name#2 Driver_Name#1 \xE4");
  TemplatePrintout out = HTML_RennenDrucken(cp, false);
  EXPECT_EQ(out.sShowFile, s().sCertificateFolder + "@Print_TK.htm");
  EXPECT_EQ(out.sSavedFile, QString());
  // Two line ends: the reader closes the last line with CR LF and the writer adds its own.
  EXPECT_EQ(read(out.sShowFile), QByteArray("x Ben J\xFCrgen \xE4\r\n\r\n"));

  const QString utf = put("urkunden/sub/u.htm", "x Driver_Name#2 Driver_Name#1 \xC3\xA4");
  out = HTML_RennenDrucken(utf, true);
  // A template in a subfolder gets its print file there, not in the certificate folder. The saved
  // copy has the date and time down to the second in its name.
  EXPECT_EQ(out.sShowFile, dataFolder() + "/urkunden/sub/@Print_TK.htm");
  EXPECT_EQ(out.sSavedFile, dataFolder() + "/urkunden/sub/Print_TK20260303130507.htm");
  EXPECT_EQ(read(out.sShowFile), QByteArray("x Ben J\xC3\xBCrgen \xC3\xA4\r\n\r\n"));
  EXPECT_EQ(read(out.sSavedFile), read(out.sShowFile));
  EXPECT_TRUE(prompts->asked().empty());
}

}  // namespace

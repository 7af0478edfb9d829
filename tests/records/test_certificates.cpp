/*
 * Checks the certificate run from end to end on real files in a data folder: a template and a
 * class of participants go in, and a time-stamped run folder with one HTML file per placed
 * participant and an images folder comes out. Prompts, the clock and the shell opener are
 * replaced, so each test queues its answers before the run and afterwards compares files,
 * questions and opened paths. The last test drives the same run through the panel's button.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QUrl>

#include "core/clock.h"
#include "core/fileutil.h"
#include "records/certificates.h"
#include "tests/records/documentstest.h"

namespace {

// Hands out a copy of c at each call, so a test can change c up to the moment the run or the panel
// asks for it.
class ClassSource : public CertificateSource {
 public:
  CertificateClass c;
  CertificateClass CurrentClass() override { return c; }
};

// Four participants on two lanes: Anna (register picture by the mark), Ben (picture by full
// path), Cleo without a place and a participant with a hostile name and no register row.
class CertificateTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    // The base set-up loads the settings defaults and creates the folders, so these values and
    // files have to come after it.
    s().iLaneCount = 2;
    s().iDriverImageColumn = 1;
    reg.captions = {QStringLiteral("Bild")};
    put("DriverImages/anna.jpg", "anna");
    benPicture = put("woanders/ben.png", "ben");
    // Cell 1 is the picture column chosen by iDriverImageColumn. Anna's "/" mark resolves below
    // the picture folder, while Ben's file lies outside it and is found by its absolute path.
    reg.rows[1] = {"1", "/anna.jpg"};
    reg.rows[2] = {"2", benPicture};
    templ = put("urkunden/urkunde.htm",
                "Race_Titel|Driver_Name|Driver_Place|Total_Time|Driver_Points|Best_Round|Number_Of_"
                "Drivers\n"
                "<img src=\"Driver_Picture\">, Round_Times");
    // Lies in the images folder beside the template; the run has to carry it over next to the
    // driver pictures.
    put("urkunden/images/logo.png", "logo");

    CertificateClass& k = source.c;
    k.sTitle = QStringLiteral("Pokal <2026>");
    // Index 0 stays unused, so five entries mean four participants. The values after the name are
    // register row, total time, best lap, place and points; place 0 means no certificate.
    k.aDrivers.resize(5);
    k.aDrivers[1] = {QStringLiteral("Anna"), 1, 65.5, 3.25, 1, 10};
    k.aDrivers[2] = {QStringLiteral("Ben"), 2, 70, 3.5, 2, 8};
    k.aDrivers[3] = {QStringLiteral("Cleo"), 0, 0, 0, 0, 0};
    k.aDrivers[4] = {QStringLiteral("<b>Dirk</b>/../x"), 0, 80, 4, 3, 6};
    k.aHeats.resize(4);
    k.aHeats[1].iStatus = -1;
    // A lane holds the participant's number and then the lap times by lap number. Entry 0 is
    // unused and a 0 means no lap, so Anna has laps 1 and 3 here.
    k.aHeats[1].aLanes[1] = {1, {0, 3.5, 0, 3.25}};
    k.aHeats[1].aLanes[2] = {2, {0, 4.0}};
    k.aHeats[2].aLanes[1] = {2, {0, 9.0}};  // open heat: not counted
    k.aHeats[3].iStatus = -1;
    k.aHeats[3].aLanes[2] = {1, {0, 3.0}};
    // The path is noted before the result is returned, so failed attempts show up in opened too.
    SetShellOpener([this](const QUrl& url) {
      opened << url.toLocalFile();
      return canOpen;
    });
  }

  QString benPicture, templ;
  ClassSource source;
  QStringList opened;
  bool canOpen = true;  // false: no program to open files and folders with
};

TEST_F(CertificateTest, AParticipantWithoutATimedLapHasAnEmptyBestRound) {
  // This huge value marks a missing best lap and must come out as an empty text, not as a number.
  source.c.aDrivers[2].dBestLap = 1E+33;
  const auto rows = CertificatePlaceholders(source.c, 2, QString());
  ASSERT_EQ(rows[5].first, "Best_Round");
  EXPECT_EQ(rows[5].second, "");
  EXPECT_EQ(CertificatePlaceholders(source.c, 1, QString())[5].second, "3,250");
}

// A total of an hour and more reads as the results window shows it: minutes and seconds to the
// thousandth, as its label says.
TEST_F(CertificateTest, TotalsOfAnHourAndMoreKeepMinutesAndThousandths) {
  // 3609.5194 s is 60 min and 9.5194 s, shown as 60:9,519 with no leading zero. 59.9996 s rounds
  // up to 60.000 s and has to carry into the minutes, giving 1:0,000 and not 0:60,000.
  const std::pair<double, const char*> cases[] = {
      {3609.5194, "60:9,519 min:sec."}, {3725.6, "62:5,600 min:sec."}, {59.9996, "1:0,000 min:sec."}};
  for (const auto& [total, shown] : cases) {
    source.c.aDrivers[1].dTotalTime = total;
    const auto rows = CertificatePlaceholders(source.c, 1, QString());
    ASSERT_EQ(rows[3].first, "Total_Time");
    EXPECT_EQ(rows[3].second, QString::fromUtf8(shown)) << total;
  }
}

TEST_F(CertificateTest, RunWritesOneFilePerPlacedParticipantWithPicturesAndOpensThem) {
  prompts->answer(6);
  QStringList progress;
  const CertificateRun run =
      HTML_UrKunde_Erstellen(templ, source.c, true, [&](const QString& t) { progress << t; });
  // The folder name is the fixture's clock, 3 March 2026 13:05:07, written as digits without
  // separators.
  const QString folder = s().sCertificateFolder + "20260303130507/";
  EXPECT_EQ(run.sRunFolder, folder);
  // The number in front is the participant's index, not the place: Dirk is fourth in the list but
  // placed third. The characters <, > and / of the name each become an underscore, so the name
  // cannot lead out of the folder.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            QStringList({"1Anna.html", "2Ben.html", "4_b_Dirk__b__.._x.html"}));
  EXPECT_EQ(QDir(folder + "images").entryList(QDir::Files, QDir::Name),
            QStringList({"anna.jpg", "ben.png", "logo.png"}));
  EXPECT_EQ(read(folder + "images/ben.png"), QByteArray("ben"));
  // Cleo has no place and is skipped, yet still counts in the total of 4. The final empty text
  // clears the progress display.
  EXPECT_EQ(progress, QStringList({"Anna (1/4)", "Ben (2/4)", "<b>Dirk</b>/../x (4/4)", ""}));

  const QString table = "<TABLE BORDER><TR><TD>Rennen</TD><TD>Runde</TD><TD>Zeit</TD></TR>";
  // Anna's unused lap 2 gives no row, so lap 3 follows lap 1, and her lap from heat 3 comes from
  // the other lane.
  EXPECT_EQ(QString::fromUtf8(read(folder + "1Anna.html")),
            "Pokal &lt;2026&gt;|Anna|1|" + FormatSeconds(65.5) +
                " min:sec.|10|3,250|4\r\n"
                "<img src=\"images/anna.jpg\">, " +
                table +
                "<TR><TD>1</TD><TD>1</TD><TD>3,500 sec.</TD></TR><TR><TD>1</TD><TD>3</TD><TD>3,250 "
                "sec.</TD></TR>"
                "<TR><TD>3</TD><TD>1</TD><TD>3,000 sec.</TD></TR></tbody></TABLE>\r\n\r\n");
  EXPECT_TRUE(
      QString::fromUtf8(read(folder + "2Ben.html")).contains("<img src=\"images/ben.png\">"));
  // No register row: no picture, even after one who had one; the name is escaped.
  const QString dirk = QString::fromUtf8(read(folder + "4_b_Dirk__b__.._x.html"));
  EXPECT_TRUE(dirk.contains("|&lt;b&gt;Dirk&lt;/b&gt;/../x|3|")) << dirk.toStdString();
  // Dirk drove in no heat, so the table consists of its header row alone.
  EXPECT_TRUE(dirk.contains("<img src=\"\">, " + table + "</tbody></TABLE>")) << dirk.toStdString();

  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::MsgBox2);
  EXPECT_EQ(prompts->asked()[0].style, 36);
  EXPECT_EQ(prompts->asked()[0].text,
            "Urkunden erstellt im Verzeichnis : " + folder + "\r\nVerzeichnis öffnen?");
  // The certificates open in list order during the run; the folder comes last because it waits for
  // answer 6 to the closing question.
  EXPECT_EQ(opened, QStringList({folder + "1Anna.html", folder + "2Ben.html",
                                 folder + "4_b_Dirk__b__.._x.html", folder}));
}

// Without a file manager "Ja" cannot show the folder: the user is told where it is.
TEST_F(CertificateTest, AFolderThatCannotBeOpenedIsNamedToTheUser) {
  canOpen = false;
  prompts->answer(6);
  const CertificateRun run = HTML_UrKunde_Erstellen(templ, source.c, false);
  // With opening switched off, the folder is the only path tried, and its failure brings up the
  // second message.
  EXPECT_EQ(opened, QStringList({run.sRunFolder}));
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[1].kind, PromptKind::MsgBox2);
  EXPECT_EQ(prompts->asked()[1].style, 48);
  EXPECT_EQ(prompts->asked()[1].text,
            "Das Verzeichnis kann nicht geöffnet werden: es ist kein Dateimanager eingerichtet.\r\n"
            "Die Urkunden liegen im Verzeichnis :\r\n" +
                QDir::toNativeSeparators(run.sRunFolder));
}

// No viewer for the certificates: tried once, said once, then the closing question.
TEST_F(CertificateTest, CertificatesThatCannotBeOpenedAreSaidOnce) {
  canOpen = false;
  // Answers are used in the order of asking: 0 goes to the message about the missing program, 7 to
  // the closing question, which leaves the folder unopened.
  prompts->answer(0);
  prompts->answer(7);
  const CertificateRun run = HTML_UrKunde_Erstellen(templ, source.c, true);
  EXPECT_EQ(run.files.size(), 3);
  // The first failure ends the attempts, although all three files have been written.
  EXPECT_EQ(opened, QStringList({run.sRunFolder + "1Anna.html"}));
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[0].style, 48);
  EXPECT_EQ(prompts->asked()[0].text,
            "Die Urkunden können nicht geöffnet werden: es ist kein Programm für HTML-Dateien "
            "eingerichtet.");
  EXPECT_TRUE(prompts->asked()[1].text.endsWith("Verzeichnis öffnen?"));
}

TEST_F(CertificateTest, ALaterRunInTheSameSecondGetsItsOwnFolderAndNoOpeningsWhenUnticked) {
  HTML_UrKunde_Erstellen(templ, source.c, false);
  prompts->answer(0);
  const CertificateRun second = HTML_UrKunde_Erstellen(templ, source.c, false);
  // The clock stands still, so the first run's folder already has this name and the second run
  // appends _2 instead of writing into it.
  EXPECT_EQ(second.sRunFolder, s().sCertificateFolder + "20260303130507_2/");
  EXPECT_EQ(second.files.size(), 3);
  EXPECT_TRUE(opened.isEmpty());
}

// An empty template still gives each placed participant a file and the closing question,
// so the button is never without an answer; a template that cannot be read gives neither.
TEST_F(CertificateTest, AnEmptyTemplateGivesEmptyCertificatesAnUnreadableOneNone) {
  const QString empty = put("urkunden/leer.htm", "");
  prompts->answer(7);
  const CertificateRun run = HTML_UrKunde_Erstellen(empty, source.c, false);
  ASSERT_EQ(run.files.size(), 3);
  EXPECT_EQ(read(run.files[0]), QByteArray("\r\n"));
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.endsWith("Verzeichnis öffnen?"));

  // Drops the question of the first run, so the count below covers the unreadable template alone.
  prompts->clear();
  const CertificateRun none =
      HTML_UrKunde_Erstellen(s().sCertificateFolder + "fehlt.htm", source.c, false);
  EXPECT_TRUE(none.files.isEmpty());
  ASSERT_EQ(prompts->asked().size(), 1u);  // the reader's error box
  EXPECT_FALSE(prompts->asked()[0].text.endsWith("Verzeichnis öffnen?"));
}

TEST_F(CertificateTest, NobodyPlacedWritesNoFileAndAsksNothing) {
  // The reference matters: it changes the places in the source itself, not in copies.
  for (auto& d : source.c.aDrivers) d.iPlace = 0;
  const CertificateRun run = HTML_UrKunde_Erstellen(templ, source.c, true);
  EXPECT_TRUE(run.files.isEmpty());
  // The run folder and its images folder are created even when no certificate follows.
  EXPECT_TRUE(QDir(run.sRunFolder + "images").exists());
  EXPECT_TRUE(QDir(run.sRunFolder).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CertificateTest, PanelAsksForTheTemplateRunsAndRestoresItsCaption) {
  CertificatePanel panel(&source);
  EXPECT_EQ(panel.cmdUrkunde->text(), "&Urkunden erstellen");
  EXPECT_EQ(panel.chkUrkunden->text(), "Urkunden öffnen");
  EXPECT_TRUE(panel.chkUrkunden->isChecked());
  panel.chkUrkunden->setChecked(false);

  prompts->answerText(QString(), false);  // cancelled
  panel.cmdUrkunde->click();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::OpenFile);
  EXPECT_EQ(prompts->asked()[0].title, "Urkunden Vorlage");
  EXPECT_EQ(prompts->asked()[0].folder, s().sCertificateFolder);
  // Cancelling must leave no folder behind; otherwise the run further down would get the _2 name
  // and miss the path checked there.
  EXPECT_FALSE(QDir(s().sCertificateFolder + "20260303130507").exists());

  // While the closing question is open the caption no longer shows the last participant.
  panel.setTitle(QStringLiteral("Urkunden"));
  QString captionAsked;
  prompts->onAsk = [&](const PromptRequest& r) {
    // The hook also fires for the template prompt, so only the message box may record the caption.
    if (r.kind == PromptKind::MsgBox2) captionAsked = panel.title();
  };
  // The file prompt comes first and takes the template path; the 0 then answers the closing
  // question without opening the folder.
  prompts->answerText(templ);
  prompts->answer(0);
  panel.cmdUrkunde->click();
  EXPECT_EQ(captionAsked, "Urkunden");
  EXPECT_TRUE(FileExists(s().sCertificateFolder + "20260303130507/1Anna.html"));
  EXPECT_EQ(panel.title(), "Urkunden");
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace

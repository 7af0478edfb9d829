/*
 * Drives the print window from the end of a race to copies, saved files and previews, with no real
 * printer involved. PdfPrinting stands in behind the print seam: it turns each copy into a
 * numbered PDF file and records the text of each preview. A test sets the window's boxes first and
 * then runs a race, because the end of the race acts on them: chkFenster prints at once,
 * chkFenster with chkOnlySave only saves, and neither box shows the window. Other tests click the
 * window's buttons directly.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "core/cp1252.h"
#include "race/roster.h"
#include "race/stop.h"
#include "records/printout.h"
#include "records/printwindow.h"
#include "tests/records/documentstest.h"

namespace {

// Copies go to numbered PDF files; previews are counted.
class PdfPrinting : public PrintSeam {
 public:
  // Each call that yields a printer starts another file, so the number of PDF files tells how many
  // copies were made. The null result plays a computer without a printer.
  std::unique_ptr<QPrinter> DefaultPrinter() override {
    if (noPrinter) return nullptr;
    auto p = std::make_unique<QPrinter>();
    p->setOutputFormat(QPrinter::PdfFormat);
    // The counter is raised before it is used, so the first copy is kopie1.pdf.
    p->setOutputFileName(QStringLiteral("%1/kopie%2.pdf").arg(folder_).arg(++printed));
    return p;
  }
  void Preview(QTextDocument& document, QWidget*) override {
    // Keeps the text and not the document, which belongs to the caller and can be filled anew
    // before the test looks at it.
    previews.push_back(document.toPlainText());
  }
  int printed = 0;
  bool noPrinter = false;
  std::vector<QString> previews;
  QString folder_;
};

// Owns the print seam for the length of a test and offers a short race that ends by itself.
class PrintWindowTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    pdfFolder = dataFolder() + "/pdf";
    // The folder has to exist before the first copy, since the printer writes its PDF straight
    // into it.
    QDir().mkpath(pdfFolder);
    printing.folder_ = pdfFolder;
    SetPrintSeam(&printing);
  }
  void TearDown() override {
    // The seam points to a member of this fixture, so it is taken out before the fixture goes
    // away.
    SetPrintSeam(nullptr);
    DocumentsTest::TearDown();
  }
  // A two-lane lap race that Anna (or `winner`) wins; the landed stop runs at its end.
  void driveRace(const QString& winner = QStringLiteral("Anna")) {
    // Two lanes and two laps to drive.
    setUpRace(2, 2);
    lane(1).sDriverName = winner;
    s().bEndAtFirstFinish = true;
    s().bPrintAtRaceEnd = true;
    // The race needs its screen before it starts; the fixture's lap helper takes that part.
    SetRaceScreen(&laps);
    startRace();
    cross(1);
    cross(2);
    lap(2, 9.75);
    lap(1, 10.5);
    // Lane 1 completes its second lap here while lane 2 has only one. As the race ends at the
    // first finish, this lap stops it and sets off the printing.
    lap(1, 10.25);
    // Makes sure that the race has really ended, because otherwise nothing would have been printed
    // or saved yet.
    ASSERT_FALSE(s().bRaceReleased);
  }
  // Sorted by name, so the list can be compared with a fixed one.
  QStringList pdfs() const { return QDir(pdfFolder).entryList({"*.pdf"}, QDir::Files, QDir::Name); }

  QString pdfFolder;
  PdfPrinting printing;
};

TEST_F(PrintWindowTest, PrintAtOnceMakesTheCopiesWithoutShowingTheWindow) {
  PrintWindow& w = records.printWindow();
  EXPECT_EQ(w.windowTitle(), "Drucken auf den Standarddrucker");
  // With this box alone ticked, the end of the race prints without showing the window.
  w.chkFenster->setChecked(true);
  w.txtAnzahl->setText("3");
  driveRace();
  EXPECT_EQ(pdfs(), QStringList({"kopie1.pdf", "kopie2.pdf", "kopie3.pdf"}));
  // A file of more than 500 bytes shows that the last copy was written out and is not just an
  // empty file.
  EXPECT_GT(QFileInfo(pdfFolder + "/kopie3.pdf").size(), 500);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.document()->toPlainText().contains("Bestzeit"));
}

TEST_F(PrintWindowTest, BothBoxesTickedOnlySaveTheStandardPrintout) {
  PrintWindow& w = records.printWindow();
  w.chkFenster->setChecked(true);
  w.chkOnlySave->setChecked(true);
  driveRace();
  EXPECT_TRUE(pdfs().isEmpty());
  EXPECT_FALSE(w.isVisible());
  // The standard printout is named after the year, month, day, hour and minute, here 3 March 2026,
  // 13:05.
  const QString file = s().sCertificateFolder + "202603031305.htm";
  EXPECT_EQ(w.printFile(), file);
  // The file holds the printout in code page 1252 with one line end added, so it is compared as
  // bytes.
  EXPECT_EQ(read(file), cp1252::Encode(RennenDrucken() + "\r\n"));
  EXPECT_TRUE(read(file).contains("Anna"));
}

// Races ending in the same minute (second) each keep their saved printout, the standard one
// and the template's; the same race saved again ("schließen") keeps to its own file.
TEST_F(PrintWindowTest, SavedPrintoutsOfRacesInTheSameMinuteNeverReplaceEachOther) {
  const QString templ = put("urkunden/sieger.htm", "<p>Sieger: Driver_Name</p>");
  PrintWindow& w = records.printWindow();
  w.chkFenster->setChecked(true);
  w.chkOnlySave->setChecked(true);
  const QString folder = s().sCertificateFolder;
  // Both kinds run through the same steps but differ in their names: the standard name stops at
  // the minute, the template's goes down to the second.
  for (bool fromTemplate : {false, true}) {
    SCOPED_TRACE(fromTemplate ? "template" : "standard");
    const QString first =
        folder + (fromTemplate ? "Print_TK20260303130507.htm" : "202603031305.htm");
    const QString second =
        folder + (fromTemplate ? "Print_TK20260303130507_2.htm" : "202603031305_2.htm");
    // The template path is set before opt1 is chosen, so the race finds both in place.
    w.txtHTMLVorlage->setText(fromTemplate ? templ : QString());
    w.opt1->setChecked(fromTemplate);
    w.opt0->setChecked(!fromTemplate);
    driveRace("Anna");
    EXPECT_EQ(w.printFile(), first);
    driveRace("Zoe");
    // The first name is taken by Anna's race, so Zoe's gets "_2" instead of writing over it.
    EXPECT_EQ(w.printFile(), second);
    w.cmdDruck->click();  // "schließen": saved once more
    // Saving the same race again must not lead to a "_3"; the window goes on using the file it
    // chose for this race.
    EXPECT_EQ(w.printFile(), second);
    EXPECT_TRUE(read(first).contains("Anna"));
    EXPECT_FALSE(read(first).contains("Zoe"));
    EXPECT_TRUE(read(second).contains("Zoe"));
  }
  // Two races for each of the two kinds make four files; a fifth would mean that the last click
  // had started a new one.
  EXPECT_EQ(QDir(folder).entryList({"2026*.htm", "Print_TK2026*.htm"}, QDir::Files).size(), 4);
  EXPECT_TRUE(pdfs().isEmpty());
}

TEST_F(PrintWindowTest, NeitherBoxShowsTheWindowWithThePrintout) {
  PrintWindow& w = records.printWindow();
  // Neither box is ticked, so the end of the race opens the window and leaves printing to the
  // user.
  driveRace();
  EXPECT_TRUE(pdfs().isEmpty());
  EXPECT_TRUE(w.isVisible());
  const QString text = w.document()->toPlainText();
  EXPECT_TRUE(text.contains("Platz")) << text.toStdString();
  EXPECT_TRUE(text.contains("[2.] 10,250")) << text.toStdString();
  // Closing only hides it.
  w.close();
  EXPECT_FALSE(w.isVisible());
  // The same object comes back after closing, so references to the window stay valid.
  EXPECT_EQ(&records.printWindow(), &w);
  // Escape closes it from wherever the focus stands.
  for (QWidget* at : std::initializer_list<QWidget*>{w.WebBrowser, w.txtAnzahl, w.cmdDruck, w.opt1}) {
    SCOPED_TRACE(at->metaObject()->className());
    w.show();
    QTest::keyClick(at, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  }
}

// A driver put on a lane between the race's end and the preview has not driven it: the
// standard printout and a template printout still name the drivers who did, with their
// register cells as they stood at the race's end.
TEST_F(PrintWindowTest, APreviewAfterANewDriverOnALaneNamesTheDriversWhoDroveTheRace) {
  reg.captions = {QStringLiteral("Name"), QStringLiteral("Verein")};
  reg.rows[1] = {"1", "Anna", "MSC Nord"};
  reg.rows[2] = {"2", "Zoe", "RC Sued"};
  PrintWindow& w = records.printWindow();
  // Links lane 1 to register row 1, so that the printout can show Anna's club beside her name.
  SetDriverName(1, QStringLiteral("Anna"), 1, 0);
  driveRace();
  ASSERT_TRUE(w.isVisible());
  const QString atRaceEnd = w.document()->toPlainText();
  ASSERT_TRUE(atRaceEnd.contains("MSC Nord")) << atRaceEnd.toStdString();

  // Changes both sources after the race: lane 1 now holds Zoe from register row 2, and row 1 has
  // another name and club.
  SetDriverName(1, QStringLiteral("Zoe"), 2, 0);
  reg.rows[1] = {"1", "Anna-Lena", "TV Ost"};  // the register edited meanwhile
  w.cmdAktualisieren->click();
  ASSERT_EQ(printing.previews.size(), 1u);
  // The whole text has to match, which covers laps and totals as well as the names.
  EXPECT_EQ(printing.previews[0], atRaceEnd);
  EXPECT_FALSE(printing.previews[0].contains("Zoe")) << printing.previews[0].toStdString();

  // The same race now goes through a template, where Verein1 is replaced with the driver's entry
  // from the register's "Verein" column.
  const QString templ = put("urkunden/sieger.htm", "<p>Driver_Place: Driver_Name Verein1</p>");
  w.opt1->setChecked(true);
  w.txtHTMLVorlage->setText(templ);
  w.cmdAktualisieren->click();
  ASSERT_EQ(printing.previews.size(), 2u);
  EXPECT_TRUE(printing.previews[1].contains("1: Anna MSC Nord"))
      << printing.previews[1].toStdString();
  // Ben has no register row, so only his name is expected.
  EXPECT_TRUE(printing.previews[1].contains("2: Ben")) << printing.previews[1].toStdString();
  EXPECT_FALSE(printing.previews[1].contains("Zoe")) << printing.previews[1].toStdString();
}

TEST_F(PrintWindowTest, PrintingWithoutAPrinterSaysSoAndKeepsTheWindow) {
  printing.noPrinter = true;
  PrintWindow& w = records.printWindow();
  w.chkFenster->setChecked(true);
  driveRace();
  EXPECT_EQ(prompts->texts(), QStringList({"Kein Drucker vorhanden!"}));
  // The failed print brings up the window even though chkFenster asked for printing without it, so
  // the printout is still at hand.
  EXPECT_TRUE(w.isVisible());
}

TEST_F(PrintWindowTest, CopyCountTakesDigitsOnly) {
  // Empty text, 0 and the too large 99999 all fall back to one copy, and leading zeros do not
  // matter: "007" is 7.
  const std::vector<std::pair<const char*, int>> counts = {{"", 1},  {"0", 1},   {"1", 1},
                                                           {"2", 2}, {"007", 7}, {"99999", 1}};
  for (const auto& [text, n] : counts) EXPECT_EQ(CopyCount(text), n) << text;
  PrintWindow& w = records.printWindow();
  EXPECT_EQ(w.txtAnzahl->text(), "1");
  w.txtAnzahl->clear();
  // Only the digits get through, leaving "23"; Backspace removes the 3, and the 4 then makes "24".
  QTest::keyClicks(w.txtAnzahl, "2a-,3 x");
  QTest::keyClick(w.txtAnzahl, Qt::Key_Backspace);
  QTest::keyClicks(w.txtAnzahl, "4");
  EXPECT_EQ(w.txtAnzahl->text(), "24");

  setUpRace(2);
  // An empty count is put right when printing starts: the field shows 1 again and one copy is
  // made.
  w.txtAnzahl->clear();
  w.cmdDruck->click();
  EXPECT_EQ(w.txtAnzahl->text(), "1");
  EXPECT_EQ(pdfs().size(), 1);
}

TEST_F(PrintWindowTest, RefreshWithAMissingTemplateReportsItAndStillPreviews) {
  setUpRace(2);
  PrintWindow& w = records.printWindow();
  w.opt1->setChecked(true);
  w.txtHTMLVorlage->setText(dataFolder() + "/fehlt.htm");
  w.cmdAktualisieren->click();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "HTML Vorlage nicht vorhanden!");
  EXPECT_EQ(prompts->asked()[0].style, vb::Critical);
  // The message does not end the refresh; a preview still follows it.
  EXPECT_EQ(printing.previews.size(), 1u);
}

TEST_F(PrintWindowTest, PickingATemplateSetsItAndPreviewsTheFilledTemplateWithItsPictures) {
  setUpRace(2);
  lane(1).iPlace = 1;
  PrintWindow& w = records.printWindow();
  // The picture's path is relative to the template's own folder, which is why the image is saved
  // below urkunden.
  const QString templ =
      put("urkunden/vorlage.htm", "<p>Sieger: Driver_Name</p><img src=\"images/flagge.png\">");
  QImage flag(8, 8, QImage::Format_RGB32);
  flag.fill(Qt::red);
  QDir().mkpath(dataFolder() + "/urkunden/images");
  ASSERT_TRUE(flag.save(dataFolder() + "/urkunden/images/flagge.png"));

  // The first answer cancels the file dialog: the standard printout stays chosen and no preview
  // opens.
  prompts->answerText(QString(), false);
  w.cmdUrkunde->click();
  EXPECT_TRUE(w.opt0->isChecked());
  EXPECT_TRUE(printing.previews.empty());

  prompts->answerText(templ);
  w.cmdUrkunde->click();
  EXPECT_EQ(prompts->asked()[0].title, "Urkunden Vorlage");
  EXPECT_EQ(w.txtHTMLVorlage->text(), templ);
  // The choice goes into the settings as well as into the text field, which lets a new window pick
  // it up.
  EXPECT_EQ(s().sPrintTemplate, templ);
  EXPECT_TRUE(w.opt1->isChecked());
  ASSERT_EQ(printing.previews.size(), 1u);
  EXPECT_TRUE(printing.previews[0].contains("Sieger: Anna")) << printing.previews[0].toStdString();
  // This preview is written under a fixed name without a time stamp, unlike the printouts saved at
  // the end of a race.
  EXPECT_EQ(w.printFile(), s().sCertificateFolder + "@Print_TK.htm");
  // The document is asked for the picture under the very address the template uses; a null result
  // would mean that the relative path was not resolved.
  const QVariant image =
      w.document()->resource(QTextDocument::ImageResource, QUrl("images/flagge.png"));
  EXPECT_FALSE(image.isNull());

  // A fresh window takes the saved template.
  PrintWindow other;
  EXPECT_EQ(other.txtHTMLVorlage->text(), templ);
  EXPECT_TRUE(other.opt1->isChecked());
}

// A driver without a picture leaves the template's picture empty: the preview and the print
// show nothing there, no sign of a broken picture.
TEST_F(PrintWindowTest, ADriverWithoutAPictureShowsNoBrokenPicture) {
  // Lane 1 gets a place but no picture, so Driver_Picture has nothing to put in. The second
  // picture names a file that does not exist.
  setUpRace(2);
  lane(1).iPlace = 1;
  const QString templ = put("urkunden/bild.htm",
                            "<p><img src=\"Driver_Picture\" width=\"120\" alt=\"\"></p>"
                            "<p><img src=\"images/fehlt.png\" width=\"60\"></p>");
  PrintWindow& w = records.printWindow();
  w.resize(700, 500);
  w.opt1->setChecked(true);
  w.txtHTMLVorlage->setText(templ);
  w.cmdAktualisieren->click();
  ASSERT_EQ(printing.previews.size(), 1u);

  // True if all pixels have the colour of the top left one, so even a thin frame or a small icon
  // makes it fail.
  const auto blank = [](const QImage& img) {
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != first) return false;
    return true;
  };
  // Grabs the viewport alone, because the browser's own border would break the single colour.
  EXPECT_TRUE(blank(w.WebBrowser->viewport()->grab().toImage()));
  // The print draws a copy of the document.
  std::unique_ptr<QTextDocument> copy(w.document()->clone(w.document()));
  copy->setTextWidth(500);
  QImage page(500, 400, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it has to be filled before drawing or the comparison
  // would mean nothing.
  page.fill(Qt::white);
  {
    // The inner block ends the painter before the page is examined.
    QPainter painter(&page);
    copy->drawContents(&painter);
  }
  EXPECT_TRUE(blank(page));
}

TEST_F(PrintWindowTest, OnlySaveSwitchesThePrintButtonToClose) {
  PrintWindow& w = records.printWindow();
  EXPECT_EQ(w.cmdDruck->text(), "&Drucken");
  EXPECT_FALSE(w.cmdDruck->icon().isNull());
  // With only saving left to do, the button closes the window, so its text changes and its icon
  // goes. Unticking the box has to bring both back.
  w.chkOnlySave->setChecked(true);
  EXPECT_EQ(w.cmdDruck->text(), "&schließen");
  EXPECT_TRUE(w.cmdDruck->icon().isNull());
  w.chkOnlySave->setChecked(false);
  EXPECT_EQ(w.cmdDruck->text(), "&Drucken");
  EXPECT_FALSE(w.cmdDruck->icon().isNull());
}

TEST_F(PrintWindowTest, OptionsWindowHooks) {
  // Called before this test has asked for the print window; it must work then too and must not
  // bring the window up.
  records.ClearPrintAtOnce();
  PrintWindow& w = records.printWindow();
  EXPECT_FALSE(w.isVisible());
  w.chkFenster->setChecked(true);
  records.ClearPrintAtOnce();
  // The hook clears the box on the window itself, so the next race would no longer print at once.
  EXPECT_FALSE(w.chkFenster->isChecked());
  records.ShowPrintWindow();
  EXPECT_TRUE(w.isVisible());
}

}  // namespace

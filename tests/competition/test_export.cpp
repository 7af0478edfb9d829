#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <map>

#include "competition/certificatesource.h"
#include "competition/export.h"
#include "competition/resultgrid.h"
#include "competition/results.h"
#include "competitiontest.h"
#include "core/fileutil.h"
#include "core/msgbox2.h"
#include "records/templates.h"
#include "tests/app/unwritable.h"

namespace {

const QString kOdd = QStringLiteral("<&;\"äß");

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of every element named `name`, with the element's attribute `attr` when given.
QList<QPair<QString, QString>> Elements(const QByteArray& xml, const QString& name,
                                        const QString& attr = QString()) {
  QList<QPair<QString, QString>> out;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name) {
      const QString a = attr.isEmpty() ? QString() : r.attributes().value(attr).toString();
      out << qMakePair(r.readElementText(QXmlStreamReader::IncludeChildElements), a);
    }
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return out;
}

// Class 1 "Pokal <A&B>": the odd name and Ben; heat 1 finished on both lanes, heat 2 open.
class ExportTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    setUpRace(2, 2);
    s().sTimeFormat = "###0.000";
    s().iLaneCount = 2;
    CompetitionClassRecord& c = gClasses[1];
    c.sTitle = "Pokal <A&B>";
    c.iDistributionKind = 1;
    c.iDriverCount = 2;
    c.aDrivers.resize(4);
    c.aDrivers[1].sDriverName = kOdd;
    c.aDrivers[1].lDriverIdNum = 7;
    c.aDrivers[2].sDriverName = "Ben";
    c.aDrivers[1].iPlace = 1;
    c.aDrivers[2].iPlace = 2;
    c.aDrivers[1].iLaps = 2;
    c.aDrivers[1].iPoints = 10;
    c.iHeatCount = 2;
    c.aHeats.resize(4);
    c.aHeats[1].iStatus = heat::kFinished;
    c.aHeats[1].aLanes[1] = {1, 21, 10.5, 2, 1, std::vector<double>{0, 10.5, 10.5}, 0};
    c.aHeats[1].aLanes[2] = {2, 12, 12, 1, 2, std::vector<double>{0, 12}, 0};
    c.aHeats[2].aLanes[1].iDriver = 2;  // open, never driven: no lap list
    gCurrentClass = 1;
    w().NewFillRace();
    SetShellOpener([this](const QUrl& url) {
      opened << url.toLocalFile();
      return true;
    });
  }
  void TearDown() override {
    SetShellOpener(nullptr);
    UnloadRace();
    CompetitionTest::TearDown();
  }
  FrmRace& w() { return frmRace(); }

  // "Export" on the tab with the combo text; the dialog answers `chosen`, the question `answer`.
  // `replace`: the file is there, and the question whether to replace it is answered "Ja".
  void exportTo(int tab, const QString& mode, const QString& chosen, int answer = mb2::kNo,
                bool replace = false) {
    prompts->clear();
    w().SSTab1->setCurrentIndex(tab);
    w().cmbExport->setEditText(mode);
    prompts->answerText(chosen);
    if (replace) prompts->answer(vb::Yes);
    prompts->answer(answer);
    w().cmd_Click(2);
  }
  QString out(const QString& name) { return JoinPath(dataFolder(), name); }

  QStringList opened;
};

// Every tab in every format goes to the file the user named, with the format's extension
// when the name lacks it; the dialog offers files of that format.
TEST_F(ExportTest, EveryTabInEveryFormatUnderTheChosenName) {
  ASSERT_EQ(w().cmbExport->count(), 4);
  EXPECT_EQ(w().cmbExport->currentText(), "HTML");
  const QStringList modes = {"HTML", "Excel", "XML", "ASCII"};
  const QStringList exts = {".htm", ".xlsx", ".xml", ".txt"};
  const QStringList filters = {"HTML (*.htm)", "Excel (*.xlsx)", "XML (*.xml)", "ASCII (*.txt)"};
  for (int tab = 0; tab < 3; ++tab) {
    for (int m = 0; m < 4; ++m) {
      const QString name = "Lauf" + QString::number(tab);
      exportTo(tab, modes[m], out(name));
      const QString file = out(name + exts[m]);
      EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
      ASSERT_EQ(prompts->asked().size(), 2u) << file.toStdString();
      EXPECT_EQ(prompts->asked()[0].filter, filters[m]);
      EXPECT_EQ(prompts->asked()[1].text,
                "Datei wurde gespeichert: \r\n" + QDir::toNativeSeparators(file) +
                    "\r\nSoll die Datei öffnen werden?");
    }
  }
  const PromptRequest& dialog = prompts->asked().front();
  EXPECT_EQ(dialog.kind, PromptKind::SaveFile);
  EXPECT_EQ(dialog.title, "Daten speichern");
  EXPECT_EQ(dialog.folder, s().sDataFolder);
  EXPECT_EQ(dialog.defaultText, "Pokal _A&B_");

  // A name with the extension keeps it as it is; a typed text that is no item is HTML.
  exportTo(0, "HTML", out("Rennen"));
  EXPECT_TRUE(QFileInfo(out("Rennen.htm")).isFile());
  exportTo(0, "HTML", out("Lauf.HTM"));
  EXPECT_TRUE(QFileInfo(out("Lauf.HTM")).isFile());
  EXPECT_FALSE(QFileInfo(out("Lauf.HTM.htm")).exists());
  exportTo(1, "Tabelle", out("Typed"));
  EXPECT_TRUE(QFileInfo(out("Typed.htm")).isFile());
  EXPECT_EQ(prompts->asked()[0].filter, "HTML (*.htm)");
  EXPECT_EQ(ExportFileName("Lauf.htm", kExportXml), "Lauf.htm.xml");
  EXPECT_TRUE(QDir(dataFolder()).entryList({"*0.*"}, QDir::Files).filter("Rennen").isEmpty());
  // Nothing but the files themselves and the logo: no temporary file is left behind.
  EXPECT_EQ(QDir(dataFolder()).entryList({"*.tmp", ".*.tmp"}, QDir::Files | QDir::Hidden).size(),
            0);
}

// The extension is added after the dialog, so the dialog cannot have asked about the file it
// names: a second page under the same name asks, and Return keeps the first file.
TEST_F(ExportTest, ASecondPageUnderTheSameNameAsksBeforeReplacing) {
  exportTo(0, "HTML", out("Rennen"));
  const QString file = out("Rennen.htm");
  ASSERT_TRUE(QFileInfo(file).isFile());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray first = f.readAll();
  f.close();
  for (const int answer : {int(vb::No), int(vb::Yes)}) {
    exportTo(1, "HTML", out("Rennen"), answer);  // then "Soll die Datei öffnen werden?": no
    ASSERT_GE(prompts->asked().size(), 2u);
    const PromptRequest& q = prompts->asked()[1];
    EXPECT_EQ(q.text, "Datei : " + QDir::toNativeSeparators(file) +
                          " schon vorhanden!\r\nSoll Datei ersetzt werden?");
    EXPECT_TRUE(q.style & vb::DefaultButton2) << q.style;
    EXPECT_EQ(prompts->asked().size(), answer == vb::Yes ? 3u : 2u);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll() == first, answer == vb::No);
    f.close();
  }
}

// The name offered is the title with its words: only what a file name cannot hold is replaced,
// so the dialog does not read a quoted part as the name.
TEST_F(ExportTest, TheOfferedNameKeepsTheTitlesWords) {
  gClasses[1].sTitle = "Jugend <A> & \"B\"";
  exportTo(0, "Excel", QString());
  ASSERT_FALSE(prompts->asked().empty());
  EXPECT_EQ(prompts->asked()[0].defaultText, "Jugend _A_ & _B_");
  EXPECT_EQ(SafeFileNamePart("a/b\\c:d*e?f|g"), "a_b_c_d_e_f_g");
}

TEST_F(ExportTest, EmptyTitleBecomesDatenAlsoWhenTheDialogIsCancelled) {
  gClasses[1].sTitle.clear();
  prompts->clear();
  w().cmd_Click(2);  // the script is empty: the dialog is cancelled
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].defaultText, "Daten");
  EXPECT_EQ(gClasses[1].sTitle, "Daten");
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(QDir(dataFolder()).entryList({"*0.*"}, QDir::Files).isEmpty());
}

TEST_F(ExportTest, HtmlPageEscapedWithHeaderAndTheLogoBesideIt) {
  const QString folder = out("seiten");
  QDir().mkpath(folder);
  QFile old(folder + "/tklogo.gif");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  exportTo(0, "HTML", folder + "/Lauf");
  const QString page = QString::fromUtf8(ReadAll(folder + "/Lauf.htm"));
  EXPECT_TRUE(page.contains("<title>Talmeko Race Liste</title>"));
  EXPECT_TRUE(page.contains("<h2>Pokal &lt;A&amp;B&gt;</h2>"));
  EXPECT_TRUE(page.contains(
      "<p><TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD><IMG SRC=\"tklogo.gif\"></TD>"
      "<TD WIDTH=15 NOWRAP>&nbsp;</TD><TD><FONT SIZE=+1><B><BR><FONT COLOR=RED></B>"
      "</FONT><BR><B></TD></TR></TABLE></P>"));
  EXPECT_EQ(w().sHtmlHeader, HtmlHeaderBlock());
  EXPECT_TRUE(page.contains("<th>Platz </th>"));
  EXPECT_TRUE(page.contains("<td>&lt;&amp;;&quot;äß</td>"));
  EXPECT_FALSE(page.contains(kOdd));
  // The logo is the program's, replacing the old one.
  const QByteArray logo = ReadAll(folder + "/tklogo.gif");
  EXPECT_TRUE(logo.startsWith("GIF89a"));
  EXPECT_EQ(logo, ReadAll(JoinPath(ProgramFolder(), "tklogo.gif")));
  EXPECT_EQ(prompts->asked().size(), 2u);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExportTest, TextFileSeparatedQuotedInTheCodePageWithCrLf) {
  const std::pair<const char*, const char*> fields[] = {
      {"plain", "plain"},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"", ""},
  };
  for (const auto& [in, want] : fields) EXPECT_EQ(TextField(in), want) << in;

  exportTo(0, "ASCII", out("Lauf"));
  const QByteArray rank = ReadAll(out("Lauf.txt"));
  EXPECT_TRUE(rank.startsWith("Platz ;Fahrer ;Runden ;Zeit ;Punkte ;Beste Rundenzeit\r\n"));
  EXPECT_TRUE(rank.contains("\r\n1;\"<&;\"\"\xE4\xDF\";2;"));
  EXPECT_TRUE(rank.endsWith("\r\n"));
  EXPECT_EQ(rank.count('\n'), rank.count("\r\n"));
  EXPECT_EQ(rank.count("\r\n"), 3);
  // The lap times carry their footer as the last line.
  exportTo(1, "ASCII", out("Lauf"), mb2::kNo, true);
  const QList<QByteArray> laps = ReadAll(out("Lauf.txt")).split('\n');
  ASSERT_GE(laps.size(), 2);
  EXPECT_TRUE(laps[laps.size() - 2].startsWith("SUMME:;"));
}

TEST_F(ExportTest, XmlReadsBackWithColumnCaptions) {
  exportTo(1, "XML", out("Lauf"));
  const QByteArray xml = ReadAll(out("Lauf.xml"));
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  QXmlStreamReader r(xml);
  r.readNextStartElement();
  EXPECT_EQ(r.name(), u"table");
  EXPECT_EQ(r.attributes().value("title"), u"Pokal <A&B>");
  const auto columns = Elements(xml, "column");
  ASSERT_EQ(columns.size(), 3);
  EXPECT_EQ(columns[1].first, kOdd);
  const auto cells = Elements(xml, "cell", "column");
  // Two lap rows and the footer, three cells each.
  ASSERT_EQ(cells.size(), 9);
  EXPECT_EQ(cells[1].second, kOdd);
  EXPECT_EQ(cells[0].first, "1");
  EXPECT_EQ(cells[6].first, "SUMME:");
  EXPECT_EQ(Elements(xml, "row").size(), 2);
  EXPECT_EQ(Elements(xml, "footer").size(), 1);
}

TEST_F(ExportTest, WorkbookIsARealXlsxWithTextsAsStringsAndNumbersAsNumbers) {
  const QString unzip = QStandardPaths::findExecutable("unzip");
  if (unzip.isEmpty()) GTEST_SKIP() << "unzip is not installed";
  exportTo(0, "Excel", out("Lauf"));
  const QString file = out("Lauf.xlsx");
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(unzip, args);
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
    return p.readAllStandardOutput();
  };
  const QList<QByteArray> entries = run({"-Z1", file}).split('\n');
  for (const char* e : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml",
                        "xl/sharedStrings.xml"})
    EXPECT_TRUE(entries.contains(e)) << e;
  QStringList strings;
  for (const auto& t : Elements(run({"-p", file, "xl/sharedStrings.xml"}), "t")) strings << t.first;
  for (const QString& s : {QString("Platz "), QString("Beste Rundenzeit"), kOdd, QString("Ben")})
    EXPECT_TRUE(strings.contains(s)) << s.toStdString();
  EXPECT_FALSE(strings.contains("1"));  // places are numbers
  // Cell A2 (the first place) is a number, B2 (its name) a shared string.
  std::map<QString, QString> type;
  QXmlStreamReader r(run({"-p", file, "xl/worksheets/sheet1.xml"}));
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"c")
      type[r.attributes().value("r").toString()] = r.attributes().value("t").toString();
  EXPECT_EQ(type["A2"], "");
  EXPECT_EQ(type["B2"], "s");
  EXPECT_EQ(type["F2"], "");  // the best lap
}

// HTML and the other formats alike: the file's name, and the offer to open it.
TEST_F(ExportTest, QuestionAfterEveryFormatOpensOnJaOnly) {
  for (const auto& [mode, name] : {std::pair{"XML", "Lauf.xml"}, std::pair{"HTML", "Lauf.htm"}}) {
    opened.clear();
    exportTo(2, mode, out("Lauf"), mb2::kYes);
    const QString file = out(name);
    ASSERT_EQ(prompts->asked().size(), 2u) << mode;
    const PromptRequest& q = prompts->asked()[1];
    EXPECT_EQ(q.kind, PromptKind::MsgBox2);
    EXPECT_EQ(q.text, "Datei wurde gespeichert: \r\n" + QDir::toNativeSeparators(file) +
                          "\r\nSoll die Datei öffnen werden?");
    EXPECT_EQ(q.style, 36);
    EXPECT_EQ(opened, QStringList{file}) << mode;
  }
  opened.clear();
  exportTo(2, "ASCII", out("Lauf"), mb2::kNo);
  EXPECT_EQ(prompts->asked().size(), 2u);
  EXPECT_TRUE(opened.isEmpty());
}

// In lane colours the fastest lap keeps its lane's colour beside its bold in every format; the
// screen's highlight of a cell without colour is not exported.
TEST_F(ExportTest, TheFastestLapKeepsItsLaneColour) {
  gClasses[1].aLaneColours = {0, 0x0000FF, 0x00FF00};
  for (bool colours : {true, false}) {
    SCOPED_TRACE(colours);
    w().chkSpurFarbe->setChecked(colours);
    w().NewFillRace();
    const ExportTable t = TableOfGrid(*w().sevAllRace);
    int bold = 0;
    for (const QList<ExportCell>& row : t.rows) {
      for (const ExportCell& cell : row) {
        if (!cell.bold) continue;
        ++bold;
        EXPECT_EQ(cell.background.isValid(), colours) << cell.text.toStdString();
      }
    }
    EXPECT_GT(bold, 0);
  }
}

// "Ja" with no program for the kind of file says so, as the certificates do.
TEST_F(ExportTest, JaWithoutAProgramToOpenTheFileSaysSo) {
  SetShellOpener([](const QUrl&) { return false; });
  const std::pair<const char*, const char*> cases[] = {
      {"Excel", "Excel"}, {"HTML", "HTML"}, {"XML", "XML"}, {"ASCII", "Text"}};
  for (const auto& [mode, kind] : cases) {
    exportTo(1, mode, out("Lauf"), mb2::kYes);
    ASSERT_EQ(prompts->asked().size(), 3u) << mode;
    const PromptRequest& q = prompts->asked()[2];
    EXPECT_EQ(q.text, QString("Die Datei kann nicht geöffnet werden: es ist kein Programm für ") +
                          kind + "-Dateien eingerichtet.");
    EXPECT_EQ(q.style, 48);
  }
}

TEST_F(ExportTest, FailedExportIsReportedAndLeavesNothing) {
  const QStringList modes = {"HTML", "Excel", "XML", "ASCII"};
  for (int m = 0; m < 4; ++m) {
    // The target is a folder, so no file can take its name.
    const QString file = ExportFileName(out("Weg"), m);
    ASSERT_TRUE(QDir().mkpath(file));
    exportTo(0, modes[m], out("Weg"), mb2::kYes);
    ASSERT_EQ(prompts->asked().size(), 2u) << m;
    EXPECT_EQ(prompts->asked()[1].text, "Export fehlgeschlagen: " + QDir::toNativeSeparators(file) +
                                            "\r\nUnter diesem Namen gibt es schon einen Ordner.");
    EXPECT_TRUE(QFileInfo(file).isDir());
  }
  exportTo(0, "XML", out("fehlt/Lauf"));
  EXPECT_EQ(prompts->asked().back().text,
            "Export fehlgeschlagen: " + QDir::toNativeSeparators(out("fehlt/Lauf.xml")) +
                "\r\nDer Ordner ist nicht vorhanden.");
  EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden).filter("Weg").isEmpty());
  EXPECT_FALSE(QFileInfo(JoinPath(dataFolder(), "tklogo.gif")).exists());
  EXPECT_TRUE(opened.isEmpty());
}

// A file or folder that cannot be written: the failure says which, and the old file stays.
TEST_F(ExportTest, FailedExportSaysWhy) {
  const QString old = out("Alt.txt");
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alt");
  }
  QDir().mkpath(out("zu"));
  struct Case {
    QString locked, name, file, reason;
  };
  for (const Case& c : {Case{old, out("Alt"), old, "Die Datei ist schreibgeschützt."},
                        Case{out("zu"), out("zu/Lauf"), out("zu/Lauf.txt"),
                             "Der Ordner kann nicht beschrieben werden."}}) {
    const Unwritable locked(c.locked);
    if (!locked.made()) GTEST_SKIP() << "no way to make a file unwritable here";
    const bool there = QFileInfo(c.file).isFile();
    exportTo(0, "ASCII", c.name, mb2::kNo, there);
    ASSERT_EQ(prompts->asked().size(), there ? 3u : 2u) << c.reason.toStdString();
    EXPECT_EQ(prompts->asked().back().text,
              "Export fehlgeschlagen: " + QDir::toNativeSeparators(c.file) + "\r\n" + c.reason);
    EXPECT_EQ(prompts->asked().back().style, 16);
  }
  EXPECT_EQ(ReadAll(old), "alt");
  EXPECT_FALSE(QFileInfo::exists(out("zu/Lauf.txt")));
}

TEST_F(ExportTest, KonfigurationRaisesTheCompetitionWindowOnlyWhenVisible) {
  w().cmd_Click(3);
  EXPECT_EQ(ExistingRaceConfig(), nullptr);  // nothing is made
  FrmRaceConfig& config = window();
  config.hide();
  w().cmd_Click(3);
  EXPECT_FALSE(config.isVisible());
  config.show();
  w().show();
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w(); }, 2000));
  w().cmd_Click(3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &config; }, 2000));
}

TEST_F(ExportTest, CertificatesTakeTheShownClass) {
  EXPECT_TRUE(w().SSTab1->widget(0)->isAncestorOf(w().fraUrkunden));
  CompetitionCertificates source;
  const CertificateClass c = source.CurrentClass();
  EXPECT_EQ(c.sTitle, "Pokal <A&B>");
  ASSERT_EQ(c.aDrivers.size(), 3u);  // participants 1..N, not the spare element
  EXPECT_EQ(c.aDrivers[1].sDriverName, kOdd);
  EXPECT_EQ(c.aDrivers[1].lDriverIdNum, 7);
  EXPECT_EQ(c.aDrivers[1].iPlace, 1);
  EXPECT_EQ(c.aDrivers[1].iPoints, 10);
  EXPECT_DOUBLE_EQ(c.aDrivers[1].dBestLap, 10.5);  // as the results window left it
  ASSERT_EQ(c.aHeats.size(), 3u);
  EXPECT_EQ(c.aHeats[1].iStatus, -1);
  EXPECT_EQ(c.aHeats[1].aLanes[2].iDriver, 2);
  EXPECT_EQ(c.aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 10.5, 10.5}));
  EXPECT_EQ(c.aHeats[2].iStatus, 0);
  EXPECT_TRUE(c.aHeats[2].aLanes[1].aLapTimes.empty());
  gCurrentClass = 11;
  const CertificateClass none = source.CurrentClass();
  EXPECT_EQ(none.aDrivers.size(), 1u);
  EXPECT_EQ(none.aHeats.size(), 1u);
}

}  // namespace

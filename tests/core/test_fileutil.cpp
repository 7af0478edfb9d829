/*
 * Checks the file helpers on real files below the test's data folder, and the question asked on
 * closing when data could not be written. Many helpers give up quietly, so the tests look at the
 * disk afterwards instead of at a result. Opening on the desktop goes to a recording function and
 * questions go to `prompts`, so nothing leaves the test. KeepUnwritten stores a retry under a key;
 * UnwrittenAllowClose runs the stored retries, asks about what still fails and tells whether the
 * program may end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "core/cp1252.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "testsupport.h"

namespace {
// A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Creates the folders on the way. If the open fails, the check leaves only this helper; the test
// itself runs on with the failure noted.
void Put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Hidden entries and folders are listed too, so one that was copied by mistake shows up. Sorting
// by name makes the list comparable with a fixed one.
QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class FileUtilTest : public TalmekoTest {
 protected:
  QString at(const QString& name) const { return JoinPath(dataFolder(), name); }
};

TEST_F(FileUtilTest, FileExistsTestsExactlyOneVisibleFile) {
  Put(at("a.txt"), "x");
  Put(at(".versteckt.txt"), "x");
  Put(at("stern/*.txt"), "x");  // a name that holds a star
  Put(at("stern2/b.txt"), "x");
  QDir().mkpath(at("ordner"));
  // A link counts by what it leads to: the first points to a file, the second to nothing.
  QFile::link(at("a.txt"), at("verweis.txt"));
  QFile::link(at("fehlt.txt"), at("kaputt.txt"));
  // The last two rows hold a name longer than file systems commonly allow and one with a zero
  // character inside. Both must simply give false.
  struct Case {
    QString name;
    bool exists;
  } cases[] = {
      {"", false},
      {at("a.txt"), true},
      {at("verweis.txt"), true},
      {at("kaputt.txt"), false},
      {at("fehlt.txt"), false},
      {at("ordner"), false},
      {at(".versteckt.txt"), false},
      {at("a.txt/"), false},
      {at("a.tx?"), false},
      {at("*.txt"), false},         // no wildcard search for a single file
      {at("stern2/*.txt"), false},  // though the folder holds a .txt file
      {at("stern/*.txt"), true},    // the literal name
      {at(QString(300, 'x')), false},
      {at(QString("a") + QChar(0) + "b"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name.toStdString();
}

TEST_F(FileUtilTest, FolderHasFilesAsksWhetherAnyFileMatches) {
  Put(at("u/urkunde.HTM"), "x");
  Put(at("u/liesmich"), "x");
  Put(at("u/.verborgen.txt"), "x");
  // A folder whose name looks like a text file. Together with the hidden .verborgen.txt it is the
  // only match for *.txt, and neither counts, so that row expects false.
  QDir().mkpath(at("u/images.txt"));
  Put(at("nur_versteckt/.x"), "x");
  QDir().mkpath(at("nur_ordner/sub"));
  QDir().mkpath(at("leer"));
  // Patterns ignore case, as *.HtM finds urkunde.HTM, and an empty pattern takes in what *.* does.
  // An empty folder name finds nothing instead of searching the current folder.
  struct Case {
    QString folder, pattern;
    bool has;
  } cases[] = {
      {at("u"), "*.*", true},           {at("u"), "", true},
      {at("u"), "*.htm", true},         {at("u"), "*.HtM", true},
      {at("u"), "liesm?ch", true},      {at("u"), "*.txt", false},
      {at("u"), "*.jpg", false},        {at("nur_versteckt"), "*.*", false},
      {at("nur_ordner"), "*.*", false}, {at("leer"), "*.*", false},
      {at("gibtsnicht"), "*.*", false}, {"", "*.*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FolderHasFiles(c.folder, c.pattern), c.has)
        << c.folder.toStdString() << " " << c.pattern.toStdString();
}

TEST_F(FileUtilTest, ShellOpenHandsAUrlToTheDesktopAndNeverACommand) {
  std::vector<QUrl> opened;
  SetShellOpener([&](const QUrl& url) {
    opened.push_back(url);
    // Reports a failure for each call. Since exactly one call is expected per target, a refusal
    // must not lead to a second try by another way.
    return false;
  });
  Put(at("druck.html"), "x");
  // Web addresses pass unchanged; the other targets become file URLs, relative ones from the
  // current folder. A semicolon or a foreign scheme such as javascript: is therefore just part of
  // a file name.
  struct Case {
    QString target;
    QUrl url;
  } cases[] = {
      {"https://www.talmeko.de/hilfe.html", QUrl("https://www.talmeko.de/hilfe.html")},
      {"http://www.talmeko.de/download", QUrl("http://www.talmeko.de/download")},
      {at("druck.html"), QUrl::fromLocalFile(at("druck.html"))},
      {dataFolder(), QUrl::fromLocalFile(dataFolder())},
      {"bericht.html", QUrl::fromLocalFile(QDir::current().absoluteFilePath("bericht.html"))},
      {at("x.html; rm -rf ~"), QUrl::fromLocalFile(at("x.html; rm -rf ~"))},
      {"javascript:alert(1)",
       QUrl::fromLocalFile(QDir::current().absoluteFilePath("javascript:alert(1)"))},
  };
  for (const Case& c : cases) {
    opened.clear();
    ShellOpen(c.target);
    ASSERT_EQ(opened.size(), 1u) << c.target.toStdString();
    EXPECT_EQ(opened[0], c.url) << c.target.toStdString();
  }
  opened.clear();
  ShellOpen("");
  EXPECT_TRUE(opened.empty());
  // The recording function holds a reference to the local `opened` and must not outlive this test.
  SetShellOpener(nullptr);
}

// The slash is added only where it is missing. An empty folder stays empty, as a lone slash would
// mean the root.
TEST_F(FileUtilTest, GetWindowsFolderIsTheDataFolderEndingWithASlash) {
  const std::pair<QString, QString> cases[] = {
      {"/srv/talmeko", "/srv/talmeko/"}, {"/srv/talmeko/", "/srv/talmeko/"}, {"", ""}};
  for (const auto& [folder, want] : cases) {
    Live().sDataFolder = folder;
    EXPECT_EQ(GetWindowsFolder(), want);
  }
}

TEST_F(FileUtilTest, WriteTextFileReplacesTheFileAndEndsWithCrLf) {
  // Longer than the texts that follow: if the file were not cut on writing, the rest of this would
  // remain behind them.
  Put(at("t.txt"), "eine viel längere alte Fassung\r\nmit zwei Zeilen\r\n");
  const std::pair<QString, QByteArray> cases[] = {{"Grüße",
                                                   "Gr\xFC\xDF"
                                                   "e\r\n"},
                                                  {"", "\r\n"},
                                                  {"a\r\nb", "a\r\nb\r\n"}};
  for (const auto& [text, bytes] : cases) {
    WriteTextFile(at("t.txt"), text);
    EXPECT_EQ(Bytes(at("t.txt")), bytes);
  }
  // The missing folder is not created either; CreateFolderPath is there for that.
  WriteTextFile(at("gibtsnicht/t.txt"), "x");  // skipped quietly
  EXPECT_FALSE(QFile::exists(at("gibtsnicht/t.txt")));
}

TEST_F(FileUtilTest, CreateFolderPathCreatesOnlyWhatIsMissing) {
  QDir().mkpath(at("a/b"));
  Put(at("a/b/bleibt.txt"), "x");
  CreateFolderPath(at("a/b/c/d"));
  EXPECT_TRUE(QFileInfo(at("a/b/c/d")).isDir());
  EXPECT_EQ(Bytes(at("a/b/bleibt.txt")), "x");
  CreateFolderPath(at("a/b"));
  // "c" comes from the earlier call. Calling it again for a folder that exists changes nothing.
  EXPECT_EQ(Names(at("a/b")), (QStringList{"bleibt.txt", "c"}));
  CreateFolderPath(at("a/b/bleibt.txt/e"));  // a level that is a file: passed over
  EXPECT_EQ(Bytes(at("a/b/bleibt.txt")), "x");
  // An empty path must simply return.
  CreateFolderPath("");
}

TEST_F(FileUtilTest, CopyFolderFilesCopiesTheVisibleFilesOfOneLevel) {
  const QString src = at("prog/urkunden/");
  Put(src + "urkunde.htm", "neu");
  Put(src + "logo.jpg", "bild");
  Put(src + ".versteckt", "x");
  Put(src + "images/foto.jpg", "x");
  struct Case {
    QString pattern;
    QStringList names;
  } cases[] = {
      {"", {"logo.jpg", "urkunde.htm"}},
      {"*.*", {"logo.jpg", "urkunde.htm"}},
      {"*.JPG", {"logo.jpg"}},
      {"*.txt", {}},
  };
  // Gives each pattern a target folder of its own, so files copied for one do not show up in the
  // next list.
  int n = 0;
  for (const Case& c : cases) {
    const QString target = at(QString("daten%1/urkunden/").arg(n++));
    // Placed only where the pattern copies this file; with *.JPG the old one would stay and spoil
    // the list. It is longer than the new content, so leftovers would be noticed.
    if (c.names.contains("urkunde.htm"))
      Put(target + "urkunde.htm", "alt, viel laenger");  // replaced
    // The second pass meets files that are already there and must end with the same result.
    for (int twice = 0; twice < 2; ++twice) {
      CopyFolderFiles(src, target, c.pattern);
      EXPECT_EQ(Names(target), c.names) << c.pattern.toStdString();
    }
    for (const QString& name : c.names)
      EXPECT_EQ(Bytes(target + name), Bytes(src + name)) << name.toStdString();
  }
  // A target that does not exist yet is created level by level, also from an empty source.
  CopyFolderFiles(at("leer/"), at("x/y/z/"), "");
  EXPECT_TRUE(QFileInfo(at("x/y/z")).isDir());
  // Copying a folder onto itself loses nothing.
  CopyFolderFiles(src, src, "");
  EXPECT_EQ(Bytes(src + "urkunde.htm"), "neu");
}

// Writes that failed wait for the close: "Wiederholen" tries again, "Abbrechen" (also Escape
// and the close box) keeps the program open, "Ignorieren" ends without them.
TEST_F(FileUtilTest, UnwrittenDataIsAskedAboutBeforeTheProgramEnds) {
  // With nothing waiting, closing is allowed without a question.
  EXPECT_TRUE(UnwrittenAllowClose());
  EXPECT_TRUE(prompts->asked().empty());
  bool room = false;
  int tries = 0;
  // The arguments are the key, the kind of data shown to the user, the file and the retry, which
  // returns whether the write succeeded.
  KeepUnwritten("Renndaten x", "Renndaten", "/daten/talmeko.lst", [&] {
    ++tries;
    return room;
  });
  EXPECT_EQ(UnwrittenList(), QStringList{"Renndaten: /daten/talmeko.lst"});
  // Closing the box without a choice counts like "Abbrechen", so the program stays open.
  prompts->dismiss();
  EXPECT_FALSE(UnwrittenAllowClose());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].style, vb::AbortRetryIgnore | vb::Exclamation | vb::DefaultButton2);
  EXPECT_TRUE(prompts->asked()[0].text.contains("\r\nRenndaten: /daten/talmeko.lst\r\n"))
      << prompts->asked()[0].text.toStdString();
  prompts->answer(vb::Retry);
  prompts->answer(vb::Abort);
  EXPECT_FALSE(UnwrittenAllowClose());
  // One try came with the first close. The second close tried once before asking and once more
  // after "Wiederholen", which makes three.
  EXPECT_EQ(tries, 3);
  // Room again: the retry writes it, nothing more is asked.
  prompts->clear();
  room = true;
  EXPECT_TRUE(UnwrittenAllowClose());
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(UnwrittenList().isEmpty());
  // Two writes of one file name it once; each file says why it cannot be written.
  QTemporaryDir dir;
  const QString ini = QDir(dir.path()).filePath("talmeko.ini");
  ASSERT_TRUE(WriteTextFile(ini, "[SET]"));
  // Read-only, so the question can name the write protection as the reason; for /daten it names
  // the missing folder.
  QFile::setPermissions(ini, QFileDevice::ReadOwner);
  KeepUnwritten("Optionen", "Einstellungen", ini, [] { return false; });
  // Another key but the same kind and file: the list shows one line for both, while the two
  // retries stay separate.
  KeepUnwritten("Einstellungen beim Beenden", "Einstellungen", ini, [] { return false; });
  KeepUnwritten("Renndaten y", "Renndaten", "/daten/talmeko.lst", [] { return false; });
  EXPECT_EQ(UnwrittenList(), (QStringList{"Einstellungen: " + QDir::toNativeSeparators(ini),
                                          "Renndaten: /daten/talmeko.lst"}));
  prompts->clear();
  prompts->answer(vb::Abort);
  EXPECT_FALSE(UnwrittenAllowClose());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Noch nicht gespeichert:\r\nEinstellungen: " + QDir::toNativeSeparators(ini) +
                "\r\nDie Datei ist schreibgeschützt.\r\nRenndaten: /daten/talmeko.lst\r\n"
                "Der Ordner ist nicht vorhanden.\r\n\r\nBitte das beheben und „Wiederholen“ "
                "wählen.\r\n„Abbrechen“: das Programm bleibt offen, nichts geht verloren.\r\n"
                "„Ignorieren“: beenden, diese Daten gehen verloren.");
  QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Entries are taken off by key, so the two that share one line need a call each.
  UnwrittenDone("Optionen");
  UnwrittenDone("Einstellungen beim Beenden");
  UnwrittenDone("Renndaten y");
  // "Ignorieren": the program ends without what could not be written.
  KeepUnwritten("Einstellungen", "Einstellungen", "/daten/talmeko.ini", [] { return false; });
  prompts->clear();
  prompts->answer(vb::Ignore);
  EXPECT_TRUE(UnwrittenAllowClose());
}

/*
 * Checks what an error entry leaves behind: the line in the log file of the data folder and, with
 * the flag set, a message box before it. WriteLogFile writes place, number and description;
 * WriteLogFileEx adds user and version and asks nothing. An entry equal to the last one is counted
 * into its line instead of adding another. The tests read the file back through the fixture, which
 * checks and cuts off the time stamp so that the rest can be compared as fixed text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/paths.h"
#include "core/settings.h"
#include "testsupport.h"

namespace {
// Sets environment values for one test and puts the old ones back.
class EnvGuard {
 public:
  void set(const char* name, const QByteArray& value) {
    // qgetenv gives an empty value both for a variable that is empty and for one that is not set,
    // so the difference is stored separately.
    saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv(name, value);
  }
  ~EnvGuard() {
    // Restored backwards: if a name was set twice, the value saved first is put back last and
    // stands.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wasSet)
        qputenv(it->name, it->value);
      else
        qunsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool wasSet;
  };
  std::vector<Saved> saved_;
};

// The tab belongs to the match, so cutting off its length leaves the line from "Fehler" on. The
// captured part is the date and time alone.
const QRegularExpression kStamp(
    QStringLiteral("^Zeit:(\\d\\d\\.\\d\\d\\.\\d{4}; \\d\\d:\\d\\d:\\d\\d)\\t"));
}  // namespace

class ErrorLogTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    Live().sDataFolder = dataFolder();
  }
  QString logPath() const { return JoinPath(dataFolder(), "talmeko-error.txt"); }
  // A file that cannot be opened reads as empty.
  QByteArray logBytes() const {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList logLines() const {
    QStringList lines;
    cp1252::ReadLines(logPath(), &lines);
    return lines;
  }
  // The part after the time stamp, which must be the current date and time.
  static QString AfterStamp(const QString& line) {
    const auto m = kStamp.match(line);
    // The fatal form of this check cannot be used in a function that returns a value, so a line
    // without a stamp is reported and then returned whole.
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    if (!m.hasMatch()) return line;
    const QDateTime at =
        QDateTime::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy; HH:mm:ss"));
    // A few seconds are allowed between writing the line and reading it.
    EXPECT_LE(qAbs(at.secsTo(QDateTime::currentDateTime())), 5) << line.toStdString();
    return line.mid(m.capturedLength());
  }
};

TEST_F(ErrorLogTest, WithTheFlagTheCriticalBoxComesFirstThenTheLine) {
  bool logEmptyWhileBoxOpen = false;
  // Called while the box is being asked. The log file must not exist yet at that moment, which
  // proves the order of box and line.
  prompts->onAsk = [&](const PromptRequest&) { logEmptyWhileBoxOpen = !QFile::exists(logPath()); };
  EXPECT_EQ(WriteLogFile("CarEvent(3)", err::kOverflow, true), 0);

  ASSERT_EQ(prompts->asked().size(), 1u);
  const PromptRequest& box = prompts->asked()[0];
  EXPECT_EQ(box.kind, PromptKind::MsgBox);
  // The box separates its parts with carriage returns, the line in the file with tabs.
  EXPECT_EQ(box.text,
            "Fehler im Unterprogramm: CarEvent(3)\rFehlernummer: 6\rFehlerbeschreibung: Überlauf");
  EXPECT_EQ(box.style, vb::Critical | vb::OKOnly);
  EXPECT_EQ(box.title, "Talmeko");
  EXPECT_TRUE(logEmptyWhileBoxOpen);

  const QByteArray bytes = logBytes();
  // The log is stored in code page 1252, where DC is the capital U with dots. The literal is split
  // because the b after it would count as a hex digit.
  EXPECT_TRUE(
      bytes.endsWith("Fehlerbeschreibung: \xDC"
                     "berlauf\r\n"))
      << bytes.toStdString();
  ASSERT_EQ(logLines().size(), 1);
  EXPECT_EQ(AfterStamp(logLines()[0]),
            "Fehler im Unterprogramm: CarEvent(3)\tFehlernummer: 6\tFehlerbeschreibung: Überlauf");
}

TEST_F(ErrorLogTest, WithoutTheFlagOnlyTheLineIsWritten) {
  // A number without a text of its own gets the general description.
  WriteLogFile("RennenStopp", -5, false);
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_EQ(logLines().size(), 1);
  EXPECT_EQ(AfterStamp(logLines()[0]),
            "Fehler im Unterprogramm: RennenStopp\tFehlernummer: -5\t"
            "Fehlerbeschreibung: Anwendungs- oder objektdefinierter Fehler");
}

TEST_F(ErrorLogTest, EntriesAreAppendedToWhatIsThere) {
  cp1252::WriteFileAtomic(logPath(), "alte Zeile\r\n");
  WriteLogFile("A", err::kDivisionByZero, false);
  WriteLogFile("B", err::kFileNotFound, false);
  const QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "alte Zeile");
  EXPECT_TRUE(lines[1].endsWith("A\tFehlernummer: 11\tFehlerbeschreibung: Division durch Null"));
  EXPECT_TRUE(lines[2].endsWith("B\tFehlernummer: 53\tFehlerbeschreibung: Datei nicht gefunden"));
  // Number 0 stands for no error and has an empty description.
  EXPECT_EQ(ErrorDescription(0), "");
}

TEST_F(ErrorLogTest, TheLogIsNamedAfterTheProgramFileAndCreatedWhenMissing) {
  // The log's name is made when an entry is written, so the new program name counts from the next
  // entry on.
  SetProgramFileName("rennen");
  const QString path = JoinPath(dataFolder(), "rennen-error.txt");
  ASSERT_FALSE(QFile::exists(path));
  WriteLogFile("X", 13, false);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(ErrorLogTest, AFileTheCallerHasOpenStaysOpenAtItsPosition) {
  QFile mine(JoinPath(dataFolder(), "rennen.lst"));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("abc");
  WriteLogFile("X", 5, false);
  WriteLogFileEx("Y", 5);
  EXPECT_TRUE(mine.isOpen());
  // Both writers have run while this file was open. Its position must still be 3, so that the next
  // write follows "abc" instead of overwriting it.
  EXPECT_EQ(mine.pos(), 3);
  mine.write("def");
  mine.close();
  QFile check(mine.fileName());
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "abcdef");
  EXPECT_EQ(logLines().size(), 2);
}

TEST_F(ErrorLogTest, AnEntryThatCannotBeWrittenIsLostQuietly) {
  cp1252::WriteFileAtomic(JoinPath(dataFolder(), "datei"), "x");
  // "datei" is a file, so no folder can exist below it and the log cannot be created. Both calls
  // still return 0, as an error handler must not fail itself.
  Live().sDataFolder = JoinPath(dataFolder(), "datei/unter");  // a folder below a file
  EXPECT_EQ(WriteLogFile("X", 5, false), 0);
  EXPECT_EQ(WriteLogFileEx("X", 5), 0);
}

TEST_F(ErrorLogTest, TheUsbBoxLineCarriesUserAndVersionAfterATab) {
  EnvGuard env;
  env.set("USERDOMAIN", "RENNBAHN");
  env.set("COMPUTERNAME", "PC1");
  env.set("USERNAME", "fahrer");
  struct Case {
    // An empty application version falls back to 4.2.0. In 2.07.3 the parts are taken as numbers,
    // so the leading zero is dropped.
    QString appVersion;
    QString version;
  } cases[] = {{"", "4.2.0"}, {"2.07.3", "2.7.3"}};
  const QString before = QCoreApplication::applicationVersion();
  for (const Case& c : cases) {
    // Without the removal the second case would find the line of the first and the count of one
    // line would not hold.
    QFile::remove(logPath());
    QCoreApplication::setApplicationVersion(c.appVersion);
    EXPECT_EQ(WriteLogFileEx("TK_USBAuswerten", err::kTypeMismatch), 0);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_EQ(AfterStamp(logLines()[0]),
              "Fehler im Unterprogramm: TK_USBAuswerten\tFehlernummer: 13\tFehlerbeschreibung: "
              "Typen unverträglich"
              "\tRENNBAHN\\PC1\\fahrer\\\tVersion " +
                  c.version);
    EXPECT_TRUE(logBytes().endsWith("Version " + c.version.toLatin1() + "\r\n"));
  }
  // The application version is global to the process and is put back by hand; the environment
  // follows when `env` is destroyed.
  QCoreApplication::setApplicationVersion(before);
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(ErrorLogTest, ARepeatedEntryIsCountedIntoItsLine) {
  static const QRegularExpression kCount(
      QStringLiteral("\\tAnzahl: (\\d+), zuletzt: \\d\\d:\\d\\d:\\d\\d$"));
  auto count = [](const QString& line) {
    const auto m = kCount.match(line);
    // A line without the suffix stands for a single entry.
    return m.hasMatch() ? m.captured(1).toInt() : 1;
  };
  for (int i = 0; i < 1500; ++i) WriteLogFile("TK_USBAuswerten", err::kOverflow, false);
  QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(count(lines[0]), 1500);
  EXPECT_TRUE(AfterStamp(lines[0]).startsWith(
      "Fehler im Unterprogramm: TK_USBAuswerten\tFehlernummer: 6\tFehlerbeschreibung: Überlauf\t"
      "Anzahl: 1500"));

  // Another place or number is a line of its own; the same kind after it starts a new count.
  WriteLogFile("TK_USBAuswerten", err::kTypeMismatch, false);
  WriteLogFile("SetStatusBar", err::kOverflow, false);
  WriteLogFile("SetStatusBar", err::kOverflow, false);
  // The same entry as in the first line, but others have come between. Only the last entry is
  // counted on, so this starts a fourth line and the 1500 stays as it is.
  WriteLogFile("TK_USBAuswerten", err::kOverflow, false);
  lines = logLines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(count(lines[0]), 1500);
  EXPECT_EQ(count(lines[1]), 1);
  EXPECT_EQ(count(lines[2]), 2);
  EXPECT_EQ(count(lines[3]), 1);
  EXPECT_TRUE(lines[3].endsWith("Überlauf"));

  // Something else wrote to the file meanwhile: the next entry is a line of its own.
  cp1252::AppendFile(logPath(), "von Hand\r\n");
  // This repeats the last entry logged, yet the file no longer ends with that entry's line.
  // Counting on would have to overwrite text that came from elsewhere.
  WriteLogFile("TK_USBAuswerten", err::kOverflow, false);
  lines = logLines();
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[4], "von Hand");
  EXPECT_EQ(count(lines[5]), 1);

  // The USB box's variant counts in its own lines, with user and version before the count.
  QFile::remove(logPath());
  for (int i = 0; i < 3; ++i) WriteLogFileEx("TK_USBAuswerten", err::kOverflow);
  lines = logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(count(lines[0]), 3);
  // The count is added after the version, so the fixed part of the line stays in front of it.
  EXPECT_TRUE(lines[0].contains("\tVersion 4.2.0\tAnzahl: 3, zuletzt: "));
  EXPECT_TRUE(logBytes().endsWith("\r\n"));
}

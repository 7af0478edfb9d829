#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>

#include "core/inifile.h"
#include "testsupport.h"

namespace {

class IniFileTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    path = tempPath("t.ini");
  }
  void put(const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray bytes() const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QString path;
};

}  // namespace

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions) {
  put("; comment\r\n"
      "top=outside\r\n"
      "[SET]\r\n"
      "  SpurAnzahl =  4  \r\n"
      "Leer=\r\n"
      "Ohne Gleich\r\n"
      "Doppelt=erster\r\n"
      "Doppelt=zweiter\r\n"
      "[ sound ]\r\n"
      "Start = C:\\Sounds\\a b.wav\r\n"
      "[set]\r\n"
      "Spieler1=im zweiten Abschnitt\r\n"
      "Doppelt=dritter\r\n");
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "4");
  EXPECT_EQ(IniReadValue("set", "spuranzahl", path), "4");
  EXPECT_EQ(IniReadValue("SOUND", "start", path), "C:\\Sounds\\a b.wav");
  // The first section and the first key of that name win.
  EXPECT_EQ(IniReadValue("SET", "Doppelt", path), "erster");
  EXPECT_EQ(IniReadValue("SET", "Spieler1", path), "");
  // Missing or empty reads as "".
  EXPECT_EQ(IniReadValue("SET", "Leer", path), "");
  EXPECT_EQ(IniReadValue("SET", "Ohne Gleich", path), "");
  EXPECT_EQ(IniReadValue("SET", "fehlt", path), "");
  EXPECT_EQ(IniReadValue("AGENT", "AN", path), "");
  EXPECT_EQ(IniReadValue("SET", "top", path), "");
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", tempPath("fehlt.ini")), "");
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", temp->path()), "");  // a folder is no file
}

TEST_F(IniFileTest, ReadsWindows1252AndCutsAt254Characters) {
  const QByteArray longValue(300, 'x');
  put("[SET]\r\nMa\xDFStab=24\r\nSpieler1=J\xFCrgen \x80\r\nlang=" + longValue + "\r\n");
  EXPECT_EQ(IniReadValue("SET", QString::fromUtf8("MaßStab"), path), "24");
  EXPECT_EQ(IniReadValue("SET", "Spieler1", path), QString::fromUtf8("Jürgen €"));
  EXPECT_EQ(IniReadValue("SET", "lang", path), QString(254, 'x'));
}

TEST_F(IniFileTest, ReplacingAValueKeepsEveryOtherLineByteForByte) {
  const QByteArray before =
      "; Einstellungen\r\n"
      "[SET]\r\n"
      "Spieler1=J\xFCrgen\r\n"
      "  spuranzahl = 2 \r\n"
      "Ma\xDFStab=32\n"
      "\r\n"
      "[SOUND]\r\n"
      "Start=\r\n";
  put(before);
  ASSERT_TRUE(IniWriteValue("SET", "SpurAnzahl", "4", path));
  QByteArray expected = before;
  expected.replace("  spuranzahl = 2 \r\n", "spuranzahl=4\r\n");
  EXPECT_EQ(bytes(), expected);

  ASSERT_TRUE(
      IniWriteValue("set", QString::fromUtf8("MAßSTAB"), QString::fromUtf8("1:24 für €"), path));
  expected.replace("Ma\xDFStab=32\n", "Ma\xDFStab=1:24 f\xFCr \x80\n");
  EXPECT_EQ(bytes(), expected);
  EXPECT_EQ(IniReadValue("SET", QString::fromUtf8("MaßStab"), path),
            QString::fromUtf8("1:24 für €"));
}

TEST_F(IniFileTest, CrLfWindows1252FileRoundTripsUnchanged) {
  QByteArray all = "[SET]\r\nSpieler1=";
  for (int b = 0xA0; b <= 0xFF; ++b) all += static_cast<char>(b);
  all += "\x80\x8A\x9F\r\nSpieler2=x\r\n";
  put(all);
  const QString value = IniReadValue("SET", "Spieler1", path);
  ASSERT_TRUE(IniWriteValue("SET", "Spieler2", "anders", path));
  ASSERT_TRUE(IniWriteValue("SET", "Spieler2", "x", path));
  ASSERT_TRUE(IniWriteValue("SET", "Spieler1", value, path));
  EXPECT_EQ(bytes(), all);
}

TEST_F(IniFileTest, NewKeysGoToTheEndOfTheirSectionAndNewSectionsToTheEndOfTheFile) {
  put("[SET]\r\nA=1\r\n\r\n[SOUND]\r\nStart=x");  // no line end at the very end
  ASSERT_TRUE(IniWriteValue("SET", "B", "2", path));
  ASSERT_TRUE(IniWriteValue("SOUND", "REnd", "", path));
  ASSERT_TRUE(IniWriteValue("AGENT", "AN", "True", path));
  EXPECT_EQ(bytes(),
            "[SET]\r\nA=1\r\nB=2\r\n\r\n[SOUND]\r\nStart=x\r\nREnd=\r\n[AGENT]\r\nAN=True\r\n");
}

TEST_F(IniFileTest, AMissingFileIsCreated) {
  ASSERT_TRUE(IniWriteValue("SET", "ZeitFormat", "###0.000", path));
  EXPECT_EQ(bytes(), "[SET]\r\nZeitFormat=###0.000\r\n");
}

TEST_F(IniFileTest, RefusedWritesChangeNothing) {
  const QByteArray before = "[SET]\r\nSpieler1=Anna\r\n";
  put(before);
  // Line breaks or brackets would let a typed entry add keys or sections of its own.
  EXPECT_FALSE(IniWriteValue("SET", "Spieler1", "Eva\r\n[AGENT]\r\nAN=True", path));
  EXPECT_FALSE(IniWriteValue("SET", "a=b", "1", path));
  EXPECT_FALSE(IniWriteValue("SE]T", "x", "1", path));
  EXPECT_FALSE(IniWriteValue("", "x", "1", path));
  EXPECT_FALSE(IniWriteValue("SET", "", "1", path));
  EXPECT_EQ(bytes(), before);

  QFile::setPermissions(path, QFileDevice::ReadOwner);
  EXPECT_FALSE(IniWriteValue("SET", "Spieler1", "Eva", path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(bytes(), before);

  EXPECT_FALSE(IniWriteValue("SET", "x", "1", tempPath("kein/ordner/t.ini")));
}

// A read-only file that already holds a value (as a read gives it back) needs no write: that
// is no failure, so nothing waits to be written at the close. A value it does not hold fails.
TEST_F(IniFileTest, AReadOnlyFileHoldingTheValueIsNoFailedWrite) {
  const QByteArray before = "[SET]\r\nSpieler1 = Anna \r\nSpieler2=\r\n";
  put(before);
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  EXPECT_TRUE(IniWriteValue("SET", "Spieler1", "Anna", path));
  EXPECT_TRUE(IniWriteValue("set", "spieler2", "", path));
  EXPECT_TRUE(IniWriteValue("SET", "Spieler3", "", path));  // missing: reads as empty
  EXPECT_TRUE(IniWriteValue("NEU", "x", "", path));
  EXPECT_FALSE(IniWriteValue("SET", "Spieler1", "Ben", path));
  EXPECT_FALSE(IniWriteValue("SET", "Spieler2", "Ben", path));
  EXPECT_FALSE(IniWriteValue("SET", "Spieler3", "Cleo", path));
  EXPECT_FALSE(IniWriteValue("NEU", "x", "1", path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(bytes(), before);
}

// Windows editors save Unicode led by a byte-order mark. The first section must still be
// found, and a write keeps the mark and the form, so nothing is added a second time and the
// editor finds its file as it left it.
TEST_F(IniFileTest, AByteOrderMarkIsSkippedAndKeptOnWrite) {
  const QString before = QString::fromUtf8(
      "[SET]\r\nMaßStab=24\r\nSpieler1=Jürgen Łukasz\r\n\r\n[SOUND]\r\nStart=a.wav\r\n");
  const QString after = QString::fromUtf8(
      "[SET]\r\nMaßStab=32\r\nSpieler1=Jürgen Łukasz\r\nSpieler2=Zoë\r\n\r\n"
      "[SOUND]\r\nStart=a.wav\r\n");
  auto utf16 = [](const QString& s, QStringConverter::Encoding e) {
    QStringEncoder encoder(e);
    return QByteArray(encoder.encode(s));
  };
  struct Case {
    const char* name;
    QByteArray file, written;
    QString driver;  // Spieler1 as read
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" + before.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8(),
       QString::fromUtf8("Jürgen Łukasz")},
      {"UTF-16 LE", "\xFF\xFE" + utf16(before, QStringConverter::Utf16LE),
       "\xFF\xFE" + utf16(after, QStringConverter::Utf16LE), QString::fromUtf8("Jürgen Łukasz")},
      {"UTF-16 BE", "\xFE\xFF" + utf16(before, QStringConverter::Utf16BE),
       "\xFE\xFF" + utf16(after, QStringConverter::Utf16BE), QString::fromUtf8("Jürgen Łukasz")},
      // What a program without marks wrote into such a file (code-page lines after a UTF-8
      // mark) reads right and is stored as UTF-8 from the next write on.
      {"UTF-8 mark, code-page lines",
       "\xEF\xBB\xBF[SET]\r\nMa\xDFStab=24\r\nSpieler1=J\xFCrgen\r\n\r\n[SOUND]\r\nStart=a.wav\r\n",
       "\xEF\xBB\xBF" + QString(after).remove(QString::fromUtf8(" Łukasz")).toUtf8(),
       QString::fromUtf8("Jürgen")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.file);
    EXPECT_EQ(IniReadValue("set", QString::fromUtf8("MaßStab"), path), "24");
    EXPECT_EQ(IniReadValue("SET", "Spieler1", path), c.driver);
    EXPECT_EQ(IniReadValue("SOUND", "Start", path), "a.wav");
    ASSERT_TRUE(IniWriteValue("SET", QString::fromUtf8("MaßStab"), "32", path));
    ASSERT_TRUE(IniWriteValue("SET", "Spieler2", QString::fromUtf8("Zoë"), path));
    EXPECT_EQ(bytes(), c.written);
    EXPECT_EQ(IniReadValue("SET", "Spieler2", path), QString::fromUtf8("Zoë"));
  }
  // A mark alone is an empty file in that form.
  put("\xEF\xBB\xBF");
  ASSERT_TRUE(IniWriteValue("SET", "A", "1", path));
  EXPECT_EQ(bytes(), "\xEF\xBB\xBF[SET]\r\nA=1\r\n");
}

// Reads in a batch share one reading of the file, yet never give a value the file no longer
// holds: not after a write of their own, not after another program rewrote the file (a
// different length, or the same length with a later time), nor once the file is gone.
TEST_F(IniFileTest, ABatchFollowsEveryChangeOfTheFile) {
  put("[SET]\r\nSpurAnzahl=4\r\n");
  IniReadBatch batch;
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "4");
  ASSERT_TRUE(IniWriteValue("SET", "SpurAnzahl", "6", path));
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "6");
  put("[SET]\r\nSpurAnzahl=8\r\nDebug=1\r\n");
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "8");
  EXPECT_EQ(IniReadValue("SET", "Debug", path), "1");
  put("[SET]\r\nSpurAnzahl=2\r\nDebug=0\r\n");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(
      f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "2");
  {
    IniReadBatch inner;  // batches nest; the outer one still follows the file afterwards
    EXPECT_EQ(IniReadValue("SET", "Debug", path), "0");
  }
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(IniReadValue("SET", "SpurAnzahl", path), "");
}

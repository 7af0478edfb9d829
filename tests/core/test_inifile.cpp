#include <gtest/gtest.h>

#include <QFile>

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

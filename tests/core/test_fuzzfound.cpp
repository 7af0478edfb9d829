// Faults the fuzzers found in core's decoders (their inputs stay in fuzz/corpus/ as well).
#include <gtest/gtest.h>

#include <QFile>

#include "core/cp1252.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "testsupport.h"

namespace {

class FuzzFoundCore : public TalmekoTest {};

// The settings file is read once per key at start-up: a file far beyond any real size would
// make that take minutes, so it is refused with one log line and never rewritten.
TEST_F(FuzzFoundCore, OversizedIniFileIsRefusedAndLoggedOnce) {
  const QString path = tempPath("huge.ini");
  QByteArray big = "[Rennen]\r\nRunden=20\r\n";
  big += QByteArray(kIniMaxFileBytes, ';');
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
  }
  EXPECT_EQ(IniReadValue("Rennen", "Runden", path), QString());
  EXPECT_EQ(IniReadValue("Rennen", "Runden", path), QString());
  EXPECT_FALSE(IniWriteValue("Rennen", "Runden", "30", path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), big);

  QStringList log;
  ASSERT_TRUE(cp1252::ReadLines(JoinPath(dataFolder(), "talmeko-error.txt"), &log));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("huge.ini"));

  // Just under the limit still reads.
  QFile g(path);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
  g.write(big.left(kIniMaxFileBytes));
  g.close();
  EXPECT_EQ(IniReadValue("Rennen", "Runden", path), QStringLiteral("20"));
}

}  // namespace

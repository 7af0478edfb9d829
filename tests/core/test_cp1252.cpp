#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/cp1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp1252::Encode(cp1252::Decode(all)), all);
}

TEST(Cp1252, GermanLettersAndTheEuroSign) {
  EXPECT_EQ(cp1252::Encode(QStringLiteral("MaßStab")), QByteArray("Ma\xDFStab"));
  EXPECT_EQ(cp1252::Decode(QByteArray("\x80 \xE4\xF6\xFC\xC4")), QString::fromUtf8("€ äöüÄ"));
  EXPECT_EQ(cp1252::Encode(QString::fromUtf8("Ω")), QByteArray("?"));
}

TEST(Cp1252, LinesSplitOnAnyEndAndJoinWithCrLf) {
  EXPECT_EQ(cp1252::SplitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(cp1252::SplitLines("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
  EXPECT_EQ(cp1252::JoinLines({"x", "y"}), "x\r\ny\r\n");
}

TEST(Cp1252, FilesRoundTripByteForByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  const QString text = QString::fromUtf8("[SET]\r\nMaßStab=32\r\nFahrer=Jürgen\r\n");
  ASSERT_TRUE(cp1252::WriteFileAtomic(path, text));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("[SET]\r\nMa\xDFStab=32\r\nFahrer=J\xFCrgen\r\n"));
  QString back;
  ASSERT_TRUE(cp1252::ReadFile(path, &back));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(cp1252::AppendFile(path, "x\r\n"));
  ASSERT_TRUE(cp1252::ReadFile(path, &back));
  EXPECT_TRUE(back.endsWith("x\r\n"));
  EXPECT_FALSE(cp1252::ReadFile(dir.filePath("missing.txt"), &back));
}

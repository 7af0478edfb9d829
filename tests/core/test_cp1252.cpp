/*
 * Checks the text layer for code page 1252: encoding, splitting and joining lines, files, and byte
 * order marks. Expected bytes are spelled out as escapes, so they do not depend on the encoding of
 * this source. DecodeMarked reports the form it found, and EncodeMarked must be given that form to
 * store the text the same way again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/cp1252.h"

// Windows-1252 leaves a few byte values without a character. They must survive as well, or
// rewriting a file would damage bytes nobody touched.
TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp1252::Encode(cp1252::Decode(all)), all);
}

TEST(Cp1252, GermanLettersAndTheEuroSign) {
  EXPECT_EQ(cp1252::Encode(QStringLiteral("MaßStab")), QByteArray("Ma\xDFStab"));
  EXPECT_EQ(cp1252::Decode(QByteArray("\x80 \xE4\xF6\xFC\xC4")), QString::fromUtf8("€ äöüÄ"));
  // A letter outside the code page becomes a question mark, so this direction can lose text.
  EXPECT_EQ(cp1252::Encode(QString::fromUtf8("Ω")), QByteArray("?"));
}

TEST(Cp1252, LinesSplitOnAnyEndAndJoinWithCrLf) {
  // CR LF counts as one line end, not two. An empty line in the middle is kept, but the end of the
  // last line adds no empty one.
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
  // Read with QFile directly, so that an error made alike in writing and reading cannot hide.
  EXPECT_EQ(f.readAll(), QByteArray("[SET]\r\nMa\xDFStab=32\r\nFahrer=J\xFCrgen\r\n"));
  QString back;
  ASSERT_TRUE(cp1252::ReadFile(path, &back));
  EXPECT_EQ(back, text);
  ASSERT_TRUE(cp1252::AppendFile(path, "x\r\n"));
  ASSERT_TRUE(cp1252::ReadFile(path, &back));
  EXPECT_TRUE(back.endsWith("x\r\n"));
  EXPECT_FALSE(cp1252::ReadFile(dir.filePath("missing.txt"), &back));
}

TEST(Cp1252, AByteOrderMarkDecidesTheFormAndTheTextStaysOnRewriting) {
  using cp1252::TextForm;
  // The literals are broken after some escapes because a hex escape takes in the hex digits that
  // follow, and A and B are such digits. The UTF-16 rows give their length because zero bytes
  // would end the text early.
  struct Case {
    const char* name;
    QByteArray bytes;
    TextForm form;
    QString text;
    QByteArray rewritten;  // empty: the same bytes
  } cases[] = {
      {"no mark", "A=J\xFCrgen", TextForm::CodePage, QString::fromUtf8("A=Jürgen"), {}},
      {"UTF-8",
       "\xEF\xBB\xBF"
       "A=J\xC3\xBCrgen",
       TextForm::Utf8,
       QString::fromUtf8("A=Jürgen"),
       {}},
      // Lines that a program without marks added in the code page read as such and are
      // stored as UTF-8 with the next write.
      {"UTF-8 with a code-page line",
       "\xEF\xBB\xBF"
       "A=\xC3\xBC\r\nB=J\xFCrgen\r\n",
       TextForm::Utf8, QString::fromUtf8("A=ü\r\nB=Jürgen\r\n"),
       "\xEF\xBB\xBF"
       "A=\xC3\xBC\r\nB=J\xC3\xBCrgen\r\n"},
      {"a second mark is text",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "A",
       TextForm::Utf8,
       QString(QChar(0xFEFF)) + "A",
       {}},
      {"UTF-16 LE",
       QByteArray("\xFF\xFE"
                  "A\0\xFC\0",
                  6),
       TextForm::Utf16Le,
       QString::fromUtf8("Aü"),
       {}},
      {"UTF-16 BE",
       QByteArray("\xFE\xFF\0A\0\xFC", 6),
       TextForm::Utf16Be,
       QString::fromUtf8("Aü"),
       {}},
      {"half a UTF-16 character at the end",
       QByteArray("\xFF\xFE"
                  "A\0B",
                  5),
       TextForm::Utf16Le, QString("A") + QChar(0xFFFD),
       QByteArray("\xFF\xFE"
                  "A\0\xFD\xFF",
                  6)},
      {"a mark alone", "\xEF\xBB\xBF", TextForm::Utf8, QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextForm form = TextForm::CodePage;
    EXPECT_EQ(cp1252::DecodeMarked(c.bytes, &form), c.text);
    EXPECT_EQ(form, c.form);
    const QByteArray again = cp1252::EncodeMarked(c.text, form);
    EXPECT_EQ(again, c.rewritten.isEmpty() ? c.bytes : c.rewritten);
    // The rewritten bytes may differ from the first ones, but the text must not change again: the
    // half character is read as U+FFFD, stored as FD FF and read back as U+FFFD.
    EXPECT_EQ(cp1252::DecodeMarked(again, &form), c.text);
    EXPECT_EQ(form, c.form);
  }
}

/*
 * Looks for LCDfont.ttf in a temporary folder, missing and then as junk, and last beside the test
 * program: the configured name is the fallback until a family is registered.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>

#include "core/paths.h"
#include "core/settings.h"
#include "testsupport.h"
#include "ui/lcdfont.h"

class LcdFontTest : public TalmekoTest {
 protected:
  void TearDown() override {
    // Runs after a failed ASSERT or a skip too, so a folder set in the test does not leak into the
    // next.
    SetProgramFolder(QString());
    TalmekoTest::TearDown();
  }
};

TEST_F(LcdFontTest, LcdFontIsRegisteredFromTheProgramFolderAndAMissingFileIsSkipped) {
  // Taken before the folder is switched below, because afterwards ProgramFolder() no longer leads
  // to the shipped file.
  const QString shipped = JoinPath(ProgramFolder(), "LCDfont.ttf");
  Live().sLcdFontName = "LCDfont";

  // No file, and a file that is no font: nothing registered, nothing said.
  SetProgramFolder(temp->path());
  EXPECT_TRUE(RegisterLcdFont().isEmpty());
  QFile junk(tempPath("LCDfont.ttf"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("no font");
  junk.close();
  EXPECT_TRUE(RegisterLcdFont().isEmpty());
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(LcdFontFamily(), "LCDfont");

  SetProgramFolder(QString());
  if (!QFile::exists(shipped)) GTEST_SKIP() << "no LCDfont.ttf beside the test program";
  const QStringList families = RegisterLcdFont();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_TRUE(QFontDatabase::families().contains(families.first()));
  EXPECT_EQ(LcdFontFamily(), families.first());
  EXPECT_EQ(LcdFont(50).family(), families.first());
  EXPECT_EQ(Live().sLcdFontName, "LCDfont");
}

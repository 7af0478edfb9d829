/*
 * Checks the look-ups that lead from a picture cell to a file, from a name to a picture, and from
 * a group and name to a row. A picture cell holds text: a leading mark stands for the picture
 * folder, otherwise the text has to be an absolute path. The picture look-ups return "" when no
 * usable file exists, and the row look-ups count from 1 and return 0 for no match. Most tests
 * share one driver table of six rows, loaded from a file in the setup.
 */
#include <gtest/gtest.h>

#include "registerfixture.h"

namespace {

// A driver register with pictures in the picture folder, below it, elsewhere and missing.
class LookupTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    // The base setup has just set this folder, so it cannot be read any earlier.
    folder = Live().sDriverImageFolder;
    put(folder + "anna.jpg", "a");
    put(folder + "sub/berta.jpg", "b");
    // This file exists, yet the look-up has to refuse it because its name begins with a dot.
    put(folder + ".versteckt.jpg", "h");
    put(folder + "Carl.jpg", "c");
    elsewhere = tempPath("woanders/dora.jpg");
    put(elsewhere, "d");
    const QString dat = QStringLiteral(
                            "ID\tGruppe\tName\tBild\tInfo\r\n"
                            "1\tPrivat\tAnna\t/anna.jpg\t\r\n"
                            "2\tPrivat\tBerta\t/sub/berta.jpg\t\r\n"
                            "3\tVerein\tCarl\t\t\r\n"
                            "4\tVerein\tDora\t%1\t\r\n"
                            "5\tVerein\tCarl\t/Carl.jpg\t\r\n"
                            "6\tPrivat\tEmil\t/fehlt.jpg\t\r\n")
                            .arg(elsewhere);
    put(data("driver.dat"), cp1252::Encode(dat));
    DriverTable().DataOpen();
    // The IDs 1 to 6 equal the row numbers here; the expected numbers below rely on all six rows
    // being loaded.
    ASSERT_EQ(DriverTable().GetRowCount(), 6);
  }
  QString folder;
  QString elsewhere;
};

TEST_F(LookupTest, PicturePathsResolve) {
  struct Case {
    QString cell;
    QString file;
  };
  const QString missing = tempPath("woanders/fehlt.jpg");
  // A bare mark would name the folder itself, so it gives nothing. "anna.jpg" has no mark and is
  // no absolute path, so it is not searched for in the folder although a file of that name lies
  // there.
  const Case cases[] = {
      {"/anna.jpg", folder + "anna.jpg"},
      {"/sub/berta.jpg", folder + "sub/berta.jpg"},
      {"/sub\\berta.jpg", folder + "sub/berta.jpg"},  // a cell written on Windows
      {elsewhere, elsewhere},                         // absolute, begins with the mark too
      {missing, ""},
      {"/fehlt.jpg", ""},
      {"/.versteckt.jpg", ""},
      {"/ANNA.jpg", ""},
      {"", ""},
      {"/", ""},
      {"anna.jpg", ""},
      {"C:\\Bilder\\anna.jpg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.toStdString());
    EXPECT_EQ(DriverPicFilenameCheck(c.cell), c.file);
  }
}

TEST_F(LookupTest, PictureOfADriverOnALane) {
  struct Case {
    QString name;
    long idnum;
    QString file;
  };
  // With 0 or a negative number the name alone decides, and the first match is final: "Carl" stops
  // at row 3 with its empty cell and does not go on to row 5. A positive number has to lead to a
  // row that holds the name, so 99 gives nothing although Berta exists.
  const Case cases[] = {
      {"Anna", 0, folder + "anna.jpg"},
      {"Anna", 1, folder + "anna.jpg"},
      {"anna", 0, ""},  // letter case counts
      {"Carl", 0, ""},  // first Carl has no picture
      {"Carl", 5, folder + "Carl.jpg"},
      {"Carl", 3, ""},
      {"Dora", 0, elsewhere},
      {"Dora", 3, ""},  // a stale row number: row 3 holds Carl
      {"Berta", 99, ""},
      {"Berta", -1, folder + "sub/berta.jpg"},
      {"Emil", 6, ""},
      {"Niemand", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.name).arg(c.idnum).toStdString());
    EXPECT_EQ(SetFahrerBild(c.name, c.idnum), c.file);
  }
}

TEST_F(LookupTest, RowOfAPickedDriver) {
  struct Case {
    QString group, name, pic;
    long row;
  };
  // Group and name have to match exactly. An empty picture text sets no condition: Anna is found
  // although her cell holds "/anna.jpg".
  const Case cases[] = {
      {"Privat", "Anna", "", 1},
      {"Verein", "Carl", "", 3},                   // equal names: the first without a picture
      {"Verein", "Carl", "/Carl.jpg", 5},          // the picture text as stored picks the second
      {"Verein", "Carl", folder + "Carl.jpg", 0},  // not resolved
      {"Privat", "Carl", "", 0},
      {"privat", "Anna", "", 0},
      {"Privat", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.group + "/" + c.name + "/" + c.pic).toStdString());
    EXPECT_EQ(DriverIDNum_Search(c.group, c.name, c.pic), c.row);
  }
}

TEST_F(LookupTest, StoredFormOfAChosenPicture) {
  const RegisterTable& t = DriverTable();
  // The folder part is replaced by the mark, so folder + "sub/berta.jpg" becomes "/sub/berta.jpg".
  // A path outside the folder is stored whole.
  EXPECT_EQ(t.StoredPicturePath(folder + "anna.jpg"), "/anna.jpg");
  EXPECT_EQ(t.StoredPicturePath(folder + "sub/berta.jpg"), "/sub/berta.jpg");
  EXPECT_EQ(t.StoredPicturePath(elsewhere), elsewhere);
  // The folder is compared with letter case, so its upper-case spelling counts as another place
  // and the path stays whole.
  EXPECT_EQ(t.StoredPicturePath(folder.toUpper() + "anna.jpg"), folder.toUpper() + "anna.jpg");
  EXPECT_EQ(DriverPicFilenameCheck(t.StoredPicturePath(folder + "sub/berta.jpg")),
            folder + "sub/berta.jpg");
}

TEST_F(LookupTest, DetailListAndPicture) {
  RegisterTable& t = DriverTable();
  // There is one line for each column after the ID, empty cells included: five columns give four
  // lines.
  EXPECT_EQ(t.DetailLines(2), QStringList({"Gruppe\t: Privat", "Name\t: Berta",
                                           "Bild\t: /sub/berta.jpg", "Info\t: "}));
  EXPECT_EQ(t.DetailPicture(2), folder + "sub/berta.jpg");
  EXPECT_EQ(t.DetailPicture(6), "");  // a missing file: no picture, the list stays whole
  EXPECT_EQ(t.DetailLines(6).size(), 4);
  EXPECT_TRUE(t.DetailLines(0).isEmpty());
  // The empty entry stands for the password type. Such a column is masked in the detail list and
  // in the display role, and only the edit role gives the real text.
  t.AddUserColumn("Kennwort", TypeNameForEntry(""), "0");
  t.SetCellText(1, 5, "geheim");
  EXPECT_EQ(t.DetailLines(1).last(), "Kennwort\t: ******");
  // Model indexes count rows from 0 and SetCellText counts from 1, so index(0, 5) is the cell that
  // was just set in row 1.
  EXPECT_EQ(t.data(t.index(0, 5)).toString(), "******");
  EXPECT_EQ(t.data(t.index(0, 5), Qt::EditRole).toString(), "geheim");
}

TEST_F(LookupTest, CarTwinsUseTheCarFolderAndColumn) {
  put(Live().sCarImageFolder + "ferrari.jpg", "f");
  // Both cars have the ID 0, so the 2 passed to SetCarBild below can only be a row number. The
  // rows are also shorter than the header.
  put(data("car.dat"),
      "ID\tGruppe\tAuto\tBild\tInfo\tFuel\tBreak\tSpeed\r\n"
      "0\tF1\tMc Laren\t\t\t100\r\n"
      "0\tF1\tFerrari\t/ferrari.jpg\t\t100\r\n");
  // The car register loads with its first use.
  EXPECT_EQ(SetCarBild("Ferrari", 2), Live().sCarImageFolder + "ferrari.jpg");
  EXPECT_EQ(Live().iCarImageColumn, 3);
  EXPECT_EQ(CarPicFilenameCheck("/ferrari.jpg"), Live().sCarImageFolder + "ferrari.jpg");
  EXPECT_EQ(CarPicFilenameCheck("/anna.jpg"), "");
  EXPECT_EQ(CarIDNum_Search("F1", "Ferrari"), 2);
  EXPECT_EQ(SetCarBild("Ferrari", 1), "");
  // The driver folder is not the car folder.
  EXPECT_EQ(DriverPicFilenameCheck("/ferrari.jpg"), "");
}

// This test has no fixture, so it drops the tables itself before and after.
TEST(LookupEmpty, AnEmptyTableFindsNothing) {
  ResetRegisterTables();
  EXPECT_EQ(SetFahrerBild("Anna", 0), "");
  EXPECT_EQ(SetFahrerBild("", 0), "");
  EXPECT_EQ(DriverIDNum_Search("", ""), 0);
  ResetRegisterTables();
}

}  // namespace

/*
 * Follows a register table from its two files into memory and back. The data file holds a header
 * line and rows split by tabs, the definition file an ini section for a column's type, order and
 * caption. DataOpen writes missing files with defaults and then loads them, edits come in through
 * setData or SetCellText, and Save writes the rows back only after a complete load. Tests put
 * their files in place before DataOpen and call ResetRegisterTables to load afresh. Table rows
 * count from 1, model rows from 0.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <csignal>
#include <sys/resource.h>

#include "core/inifile.h"
#include "registerfixture.h"

namespace {

const QByteArray kDriverDat =
    "ID\tGruppe\tName\tBild\tInfo\r\n"
    "1\tPrivat\tDriver 1\t\t\r\n"
    "2\tPrivat\tDriver 2\t\t\r\n"
    "3\tPrivat\tDriver 3\t\t\r\n"
    "4\tPrivat\tDriver 4\t\t\r\n";

// Builds the section expected for a column by its place, not its name: column 0 is fixed, column 1
// a combo box and column 3 an image.
QByteArray DefSection(const QByteArray& name, int i) {
  QByteArray s = "[" + name + "]\r\n";
  if (i == 1) s += "Type=TYPE_COMBOBOX\r\n";
  if (i == 3) s += "Type=TYPE_IMAGE\r\n";
  // Some keys have blanks around "=" and some have none. The files are compared byte for byte, so
  // this mixture has to stay.
  s += "InputType=0\r\nSortType = SORT_NUMERIC\r\nVisibel = True\r\nLockEdit = False\r\n";
  if (i == 0) s += "FixCol = True\r\n";
  return s + "Bezeichnung = " + name + "\r\n";
}

QByteArray DefaultDef(const QList<QByteArray>& header) {
  QByteArray out;
  for (int i = 0; i < header.size(); ++i) out += DefSection(header[i], i);
  return out;
}

class RegisterFilesTest : public RegisterTest {
 protected:
  RegisterTable& driverLoaded() {
    DriverTable().DataOpen();
    return DriverTable();
  }
  // Loads a driver table from the given files.
  RegisterTable& load(const QByteArray& dat, const QByteArray& def) {
    put(data("driver.dat"), dat);
    // A null definition means that no file is put, so DataOpen writes a default or keeps the one
    // already there. An empty but non-null one would be put as an empty file.
    if (!def.isNull()) put(data("driver.def"), def);
    return driverLoaded();
  }
  QStringList row(const RegisterTable& t, long r) const {
    QStringList out;
    // GetColumnCount() is the highest column number, 4 for five columns, so the loop includes it.
    for (long c = 0; c <= t.GetColumnCount(); ++c) out << t.GetCellText(r, c);
    return out;
  }
};

TEST_F(RegisterFilesTest, FirstStartWritesTheDefaultFilesByteForByte) {
  RegisterTable& d = driverLoaded();
  EXPECT_EQ(bytes(data("driver.dat")), kDriverDat);
  EXPECT_EQ(bytes(data("driver.def")), DefaultDef({"ID", "Gruppe", "Name", "Bild", "Info"}));
  ASSERT_EQ(d.GetRowCount(), 4);
  EXPECT_EQ(d.GetColumnCount(), 4);
  EXPECT_EQ(row(d, 2), QStringList({"2", "Privat", "Driver 2", "", ""}));
  EXPECT_EQ(d.Groups(), QStringList({"Privat"}));
  EXPECT_FALSE(d.DataChanged());
  EXPECT_TRUE(d.LoadComplete());
  EXPECT_EQ(Live().iDriverImageColumn, 3);

  // The default definitions read back.
  EXPECT_EQ(d.column(0)->caption, "ID");
  // The combo box type reads as 32, the image type as 513, and a column without a type as 0.
  const int types[] = {0, 32, 0, 513, 0};
  for (int c = 0; c <= 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(d.ColumnType(c), types[c]);
    // The value SORT_NUMERIC from the file is kept as the code "1", still as text.
    EXPECT_EQ(d.gColumnDefs[c].sSortType, "1");
    EXPECT_EQ(d.gColumnDefs[c].sInputType, "0");
    EXPECT_EQ(d.gColumnDefs[c].iPosition, c);
    EXPECT_TRUE(d.gColumnDefs[c].bVisible);
    EXPECT_FALSE(d.gColumnDefs[c].bLockEdit);
  }
  EXPECT_EQ(d.gGroupColumn, 1);
  EXPECT_EQ(d.gImageColumn, 3);
  EXPECT_EQ(d.gNameColumn, 2);
  EXPECT_TRUE(prompts->asked().empty());

  RegisterTable& car = CarTable();
  car.DataOpen();
  EXPECT_EQ(bytes(data("car.dat")),
            "ID\tGruppe\tAuto\tBild\tInfo\tFuel\tBreak\tSpeed\r\n"
            "0\tF1\tMc Laren\t\t\t100\r\n"
            "0\tF1\tFerrari\t\t\t100\r\n"
            "0\tF1\tMercedes\t\t\t100\r\n"
            "0\tDTM\tFord\t\t\t100\r\n"
            "0\tDTM\tAudi A4\t\t\t100\r\n"
            "0\tDTM\tBMW X4\t\t\t100\r\n"
            "0\tDTM\tPorsche\t\t\t100\r\n");
  EXPECT_EQ(bytes(data("car.def")),
            DefaultDef({"ID", "Gruppe", "Auto", "Bild", "Info", "Fuel", "Break", "Speed"}));
  EXPECT_EQ(car.Groups(), QStringList({"F1", "DTM"}));
  EXPECT_EQ(car.GetCellText(3, 2), "Mercedes");
  // The default car rows have six fields under eight headings. The missing ones read as empty
  // text.
  EXPECT_EQ(car.GetCellText(1, 7), "");
  EXPECT_EQ(Live().iCarImageColumn, 3);
  EXPECT_FALSE(car.DataChanged());

  // The car's first save gives every row its eight fields; the header stays.
  ASSERT_TRUE(car.Save());
  const QStringList lines = cp1252::SplitLines(cp1252::Decode(bytes(data("car.dat"))));
  EXPECT_EQ(lines[0], "ID\tGruppe\tAuto\tBild\tInfo\tFuel\tBreak\tSpeed");
  EXPECT_EQ(lines[1], "0\tF1\tMc Laren\t\t\t100\t\t");
}

TEST_F(RegisterFilesTest, AnUnchangedTableSavesByteIdentical) {
  // The file is in code page 1252, where \xfc is ü and \x80 is the euro sign. The literal is split
  // after \xe4 because the letters "fe" that follow would otherwise be read as part of the hex
  // escape.
  const QByteArray dat =
      "Nr\tGruppe\tName\tBild\tInfo\tGeburtstag\r\n"
      "1\tPrivat\tJ\xfcrgen M\xfcller\t/j.jpg\tSch\xe4"
      "fer \x80\t01.02.1970\r\n"
      "7\tVerein\tAnna\t\t\t\r\n"
      "\tVerein\t\t\t\t\r\n";
  RegisterTable& d = load(dat, QByteArray());
  EXPECT_EQ(d.GetCellText(1, 2), QString::fromUtf8("Jürgen Müller"));
  EXPECT_EQ(d.GetCellText(1, 4), QString::fromUtf8("Schäfer €"));
  ASSERT_TRUE(d.Save());
  EXPECT_EQ(bytes(data("driver.dat")), dat);

  // The first load also wrote a definition file, so this second pass proves the same bytes with
  // definitions present.
  ResetRegisterTables();
  driverLoaded();
  ASSERT_TRUE(DriverTable().Save());
  EXPECT_EQ(bytes(data("driver.dat")), dat);
}

TEST_F(RegisterFilesTest, DefinitionsReadAsTheKeyTableSays) {
  struct Case {
    const char* name;
    QByteArray section;  // the section of column 2 ("Name")
    int type, sortType, inputType;
    bool visible, lockEdit;
    QString caption;
  };
  // Without a key a column is plain, visible and unlocked, with the header text as caption.
  // Section and key names ignore letter case, code names do not: "sort_numeric" gives 0 while
  // "SORT_NUMERIC" gives 1. Truth values may be words or numbers, where 0 is false and -1 is true.
  const Case cases[] = {
      {"no section", "", 0, 0, 0, true, false, "Name"},
      {"blanks around =", "[Name]\r\nSortType = SORT_NUMERIC\r\n", 0, 1, 0, true, false, "Name"},
      {"no blanks", "[Name]\r\nSortType=SORT_DATE\r\n", 0, 2, 0, true, false, "Name"},
      {"case of section and key", "[NAME]\r\nsorttype=SORT_CURRENCY\r\n", 0, 4, 0, true, false,
       "Name"},
      {"code names case counts", "[Name]\r\nSortType=sort_numeric\r\nType=type_text\r\n", 0, 0, 0,
       true, false, "Name"},
      {"512 is no type name", "[Name]\r\nType=512\r\n", 0, 0, 0, true, false, "Name"},
      {"type image", "[Name]\r\nType=TYPE_IMAGE\r\n", 513, 0, 0, true, false, "Name"},
      {"password", "[Name]\r\nType=TYPE_PASSWORD\r\n", 128, 0, 0, true, false, "Name"},
      {"input type", "[Name]\r\nInputType=INPUT_UPPERCASE\r\n", 0, 0, 5, true, false, "Name"},
      {"input type 0 text", "[Name]\r\nInputType=3\r\n", 0, 0, 0, true, false, "Name"},
      {"Visible is not read", "[Name]\r\nVisible=False\r\n", 0, 0, 0, true, false, "Name"},
      {"Visibel false word", "[Name]\r\nVisibel = FALSE\r\n", 0, 0, 0, false, false, "Name"},
      {"Visibel number", "[Name]\r\nVisibel=0\r\nLockEdit=-1\r\n", 0, 0, 0, false, true, "Name"},
      {"caption", "[Name]\r\nBezeichnung = Fahrername\r\n", 0, 0, 0, true, false, "Fahrername"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRegisterTables();
    RegisterTable& t =
        load("ID\tGruppe\tName\r\n1\tA\tB\r\n", "[ID]\r\nFixCol=True\r\n" + c.section);
    ASSERT_TRUE(t.LoadComplete());
    ASSERT_EQ(t.GetColumnCount(), 2);
    const RegisterTable::Column* col = t.column(2);
    EXPECT_EQ(col->typeCode, c.type);
    EXPECT_EQ(col->sortType, c.sortType);
    EXPECT_EQ(col->inputType, c.inputType);
    EXPECT_EQ(col->visible, c.visible);
    EXPECT_EQ(col->lockEdit, c.lockEdit);
    EXPECT_EQ(col->caption, c.caption);
    // The key comes from the heading in lower case and does not follow a changed caption.
    EXPECT_EQ(col->key, "name");
  }
}

TEST_F(RegisterFilesTest, GroupImageAndFixedColumns) {
  // A Group key on column 0 leaves the group column to the end of the load (1); "False"
  // on column 2 still makes it the group column; the picture type on column 5 moves the
  // look-ups' column, not gImageColumn; only the first column is fixed.
  struct Case {
    const char* name;
    QByteArray def;
    long group, image, pictureSetting;
  };
  const QByteArray dat = "ID\tA\tB\tC\tD\tE\r\n1\ta\tb\tc\td\te\r\n";
  const Case cases[] = {
      {"group on column 0", "[ID]\r\nGroup=True\r\n", 1, 0, 0},
      {"group False on 2", "[B]\r\nGroup=False\r\n[C]\r\nGroup=True\r\n", 2, 0, 0},
      {"image on 5", "[E]\r\nType=TYPE_IMAGE\r\n", 1, 3, 5},
      {"fix col elsewhere", "[B]\r\nFixCol=True\r\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRegisterTables();
    // The setting does not belong to the table. Without this line the 5 from the image case would
    // still stand in the case after it, which expects 0.
    Live().iDriverImageColumn = 0;
    RegisterTable& t = load(dat, c.def);
    EXPECT_EQ(t.gGroupColumn, c.group);
    EXPECT_EQ(t.gImageColumn, c.image);
    EXPECT_EQ(Live().iDriverImageColumn, c.pictureSetting);
    EXPECT_EQ(t.GetColumnCount(), 5);
    EXPECT_EQ(t.GetCellText(1, 2), "b");
  }
}

TEST_F(RegisterFilesTest, AMissingDefinitionFileIsWrittenFromAnyHeader) {
  // None of these headings but "Team" hints at a type, and none needs to: the combo box goes to
  // column 1 and the image to column 3 by position.
  RegisterTable& t = load("Nr\tKlasse\tFahrer\tFoto\tTeam\tOrt\r\n1\tA\tB\t\t\t\r\n", QByteArray());
  EXPECT_EQ(bytes(data("driver.def")),
            DefaultDef({"Nr", "Klasse", "Fahrer", "Foto", "Team", "Ort"}));
  EXPECT_EQ(t.ColumnType(1), 32);
  EXPECT_EQ(t.ColumnType(3), 513);
  EXPECT_EQ(t.column(0)->caption, "Nr");
  // An existing definition file is kept, also when the data file is written new.
  ResetRegisterTables();
  // With the data file gone and a definition file in place, DataOpen has to write the first and
  // leave the second alone.
  QFile::remove(data("car.dat"));
  put(data("car.def"), "[ID]\r\nFixCol=True\r\n");
  CarTable().DataOpen();
  EXPECT_EQ(bytes(data("car.def")), "[ID]\r\nFixCol=True\r\n");
}

TEST_F(RegisterFilesTest, LinesEndAtCrLfCrOrLfAndEmptyLinesAreSkipped) {
  // The second file ends without a line break, and its last row still has to be read.
  const QByteArray files[] = {
      "ID\tGruppe\tName\r\n1\tA\tAnna\r\n\r\n2\tA\tBerta\r\n",
      "ID\tGruppe\tName\n1\tA\tAnna\n\n\n2\tA\tBerta",
      "ID\tGruppe\tName\r1\tA\tAnna\r\r2\tA\tBerta\r",
  };
  for (const QByteArray& f : files) {
    SCOPED_TRACE(f.toStdString());
    ResetRegisterTables();
    RegisterTable& t = load(f, "[ID]\r\nFixCol=True\r\n");
    ASSERT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.GetCellText(1, 2), "Anna");
    EXPECT_EQ(t.GetCellText(2, 2), "Berta");
  }
  // Short rows fill the first columns, surplus fields are dropped.
  ResetRegisterTables();
  RegisterTable& t =
      load("ID\tGruppe\tName\tBild\r\n1\tA\r\n2\tB\tC\tD\tE\tF\r\n", "[ID]\r\nFixCol=True\r\n");
  EXPECT_EQ(row(t, 1), QStringList({"1", "A", "", ""}));
  EXPECT_EQ(row(t, 2), QStringList({"2", "B", "C", "D"}));
  // Rows 0 and 3 and column 9 lie outside the table; reading there gives empty text and no
  // failure.
  EXPECT_EQ(t.GetCellText(0, 1), "");
  EXPECT_EQ(t.GetCellText(3, 1), "");
  EXPECT_EQ(t.GetCellText(1, 9), "");
  ASSERT_TRUE(t.Save());
  // The save evens the rows out to the four headings: the short row gains its tabs, and the
  // surplus E and F are gone for good.
  EXPECT_EQ(bytes(data("driver.dat")), "ID\tGruppe\tName\tBild\r\n1\tA\t\t\r\n2\tB\tC\tD\r\n");
}

TEST_F(RegisterFilesTest, NewRowNumbers) {
  struct Case {
    QStringList ids;
    long expected;
    bool logged;
  };
  // The new number is the largest ID plus one: 1, 7, 0 and -3 give 8. The comma is the decimal
  // sign, and fractions are rounded first, so 2,5 becomes 2 and gives 3, while 7,6 becomes 8 and
  // gives 9.
  const Case cases[] = {
      {{"1", "7", "0", "-3"}, 8, false},
      {{}, 1, false},
      {{"", ""}, 1, false},
      {{"2,5"}, 3, false},  // halves to the even number
      {{"7,6", "8"}, 9, false},
      // A cell that is no number (a file edited by hand) numbers nothing; the new row still
      // gets its number.
      {{"1", "7", "", "sieben"}, 8, false},
      {{"x7"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.join('|').toStdString());
    ResetRegisterTables();
    // The log is removed so that an entry found below belongs to this case.
    QFile::remove(data("talmeko-error.txt"));
    RegisterTable& t = load("ID\tName\r\n", "[ID]\r\nFixCol=True\r\n");
    // SetCellText takes any text, so it can place "x7" in the ID column, which an edit through
    // setData would refuse.
    for (const QString& id : c.ids) t.SetCellText(t.AddRow(), 0, id);
    const long last = t.AddRow();
    // Asked after AddRow, it still gives the number in the new row's cell and not the one after
    // it: 8 in the first case, not 9.
    EXPECT_EQ(t.NeueZeilenNummer(), c.expected);
    EXPECT_EQ(t.GetCellText(last, 0), c.expected ? QString::number(c.expected) : QString());
    EXPECT_EQ(errorLog().contains("NeueZeilenNummer"), c.logged);
  }
}

// The ID column and a column defined as "Zahlen" (an empty Type) take numbers only: an edit
// that is none is refused with a message naming the column, and the cell keeps its text. A
// column without a Type is text.
TEST_F(RegisterFilesTest, NumberColumnsRefuseWhatIsNoNumber) {
  RegisterTable& t = load("ID\tName\tStart\r\n1\tAnna\t12\r\n",
                          "[ID]\r\nFixCol=True\r\n[Start]\r\nType=\r\nBezeichnung=Startnr.\r\n");
  struct Case {
    long col;
    const char* text;
    const char* kept;
    const char* column;  // named by the message; none when taken
  };
  // The cases share one table and build on each other: "7" replaces the ID 1, "zwölf" leaves the
  // 12, then "12,5" replaces it. Empty text is accepted in a number column, so a cell can be
  // cleared.
  const Case cases[] = {
      {0, "x7", "1", "ID"},     {0, "7", "7", nullptr},       {2, "zwölf", "12", "Startnr."},
      {2, "12,5", "12,5", nullptr}, {2, "", "", nullptr},      {1, "7 Ben", "7 Ben", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    prompts->clear();
    const bool taken = t.setData(t.index(0, static_cast<int>(c.col)), QString::fromUtf8(c.text));
    EXPECT_EQ(taken, c.column == nullptr);
    EXPECT_EQ(t.GetCellText(1, c.col), QString::fromUtf8(c.kept));
    EXPECT_EQ(t.GetRowCount(), 1);
    if (!c.column) {
      EXPECT_TRUE(prompts->asked().empty());
      continue;
    }
    ASSERT_EQ(prompts->asked().size(), 1u);
    // The message uses the caption "Startnr." from the definitions, not the heading "Start" of the
    // data file.
    EXPECT_EQ(prompts->asked()[0].text,
              QStringLiteral("Die Spalte „") + c.column + "“ nimmt nur Zahlen auf: „" +
                  QString::fromUtf8(c.text) + "“ ist keine Zahl.\r\n\r\nDer Eintrag bleibt, wie er war.");
  }

  // A column the user adds as "Zahlen" takes numbers only, also after a save and a reload.
  const long laps = t.AddUserColumn("Runden", TypeNameForEntry("Zahlen"), "0");
  // Saved before the loop, so that the second pass finds the new column in the data file.
  ASSERT_TRUE(t.Save());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Pass 0 uses the table as it stands, pass 1 drops it and loads it again, so the number rule
    // has to come from the definition file.
    RegisterTable& r = pass == 0 ? t : (ResetRegisterTables(), driverLoaded());
    EXPECT_FALSE(r.setData(r.index(0, static_cast<int>(laps)), "viele"));
    EXPECT_TRUE(r.setData(r.index(0, static_cast<int>(laps)), "40"));
    EXPECT_TRUE(r.setData(r.index(0, 1), "Anna B."));
  }
}

TEST_F(RegisterFilesTest, GroupListsInOrderOfFirstAppearance) {
  struct Case {
    const char* type;
    QStringList cells;
    QStringList groups;
  };
  // Only the two combo types collect groups; other types give an empty list. Repeats are dropped,
  // letter case tells groups apart, and an empty cell counts as a group of its own.
  const Case cases[] = {
      {"TYPE_COMBOBOX", {"Privat", "Verein", "Privat", ""}, {"Privat", "Verein", ""}},
      {"TYPE_COMBOLIST", {"b", "B", "b"}, {"b", "B"}},
      {"TYPE_TEXT", {"Privat", "Verein"}, {}},
      {"", {"Privat"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ResetRegisterTables();
    RegisterTable& t = load(
        "ID\tGruppe\r\n", QByteArray("[ID]\r\nFixCol=True\r\n[Gruppe]\r\nType=") + c.type + "\r\n");
    for (const QString& g : c.cells) t.SetCellText(t.AddRow(), 1, g);
    EXPECT_EQ(t.Groups(), c.groups);
  }
}

TEST_F(RegisterFilesTest, ANewColumnKeepsItsTypeAfterSaveAndReload) {
  RegisterTable& t = driverLoaded();
  EXPECT_EQ(TypeNameForEntry("Bild"), "TYPE_IMAGE");
  EXPECT_EQ(TypeNameForEntry("Text"), "TYPE_TEXT");
  EXPECT_EQ(TypeNameForEntry("Zahlen"), "");
  // The empty entry means a password column, while an empty type name means numbers. An unknown
  // entry such as "Foto" also ends up as numbers.
  EXPECT_EQ(TypeNameForEntry(""), "TYPE_PASSWORD");
  EXPECT_EQ(TypeNameForEntry("Foto"), "");

  // The five default columns are 0 to 4, so the first added column gets number 5.
  EXPECT_EQ(t.AddUserColumn("Helm", "TYPE_IMAGE", "0"), 5);
  EXPECT_EQ(t.AddUserColumn("Verein", "TYPE_TEXT", "0"), 6);
  // An added column's key is its number as text, and that key names its section in the definition
  // file.
  EXPECT_EQ(t.column(5)->key, "5");
  EXPECT_EQ(t.ColumnType(5), 513);
  EXPECT_EQ(t.gColumnDefs.size(), 7);
  EXPECT_EQ(t.gColumnDefs[6].sTypeCode, "1");
  const QString def = data("driver.def");
  // The definition is on disk before any Save; the heading in driver.dat follows only with the
  // save below.
  EXPECT_EQ(IniReadValue("6", "Bezeichnung", def), "Verein");
  EXPECT_EQ(IniReadValue("6", "Type", def), "TYPE_TEXT");
  EXPECT_EQ(IniReadValue("6", "InputType", def), "0");
  t.SetCellText(2, 5, "/helm.jpg");
  ASSERT_TRUE(t.Save());
  EXPECT_TRUE(
      bytes(data("driver.dat")).startsWith("ID\tGruppe\tName\tBild\tInfo\tHelm\tVerein\r\n"));

  ResetRegisterTables();
  RegisterTable& again = driverLoaded();
  EXPECT_EQ(again.GetColumnCaption(5), "Helm");
  EXPECT_EQ(again.ColumnType(5), 513);
  EXPECT_EQ(again.ColumnType(6), 1);
  EXPECT_EQ(again.GetCellText(2, 5), "/helm.jpg");
}

TEST_F(RegisterFilesTest, AFailedSaveKeepsTheOldFileAndTheChangedFlag) {
  RegisterTable& t = driverLoaded();
  t.SetCellText(1, 2, "Neu");
  t.SetDataChanged(true);
  // A folder that cannot hold files: its path runs through a plain file.
  put(tempPath("plain"), "x");
  EXPECT_FALSE(t.SpeichernGrid(tempPath("plain/driver.dat"), "\t"));
  EXPECT_TRUE(t.DataChanged());
  EXPECT_TRUE(errorLog().contains("Fehler im Unterprogramm: SpeichernGrid"));
  ASSERT_FALSE(prompts->asked().empty());
  EXPECT_EQ(prompts->asked().back().style & vb::Critical, vb::Critical);

  // A write that breaks off (the file size limit stands for a full disk, also for root).
  t.SetCellText(1, 4, QString(400, QLatin1Char('x')));
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process. Ignored, it turns the write past the limit into an
  // ordinary error.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered; it can be raised again without special rights.
  small.rlim_cur = 200;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = t.Save();
  // Limit and handler are restored before any check, because log and test output are subject to
  // the same limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  // The old file is whole although writing had begun, so the table may not be written straight
  // over it.
  EXPECT_EQ(bytes(data("driver.dat")), kDriverDat);
  EXPECT_TRUE(t.DataChanged());
}

TEST_F(RegisterFilesTest, AHalfLoadedRegisterIsNeverWritten) {
  const QByteArray dat = "ID\tGruppe\tName\r\n1\tA\tAnna\r\n";
  struct Case {
    const char* name;
    QByteArray def;
  };
  // A value that cannot be read stops the load and leaves no columns. Saving such a table would
  // replace the user's rows with nothing.
  for (const Case& c : {Case{"bad truth value", "[Name]\r\nVisibel = vielleicht\r\n"},
                        Case{"bad position", "[Gruppe]\r\nPosition = links\r\n"}}) {
    SCOPED_TRACE(c.name);
    ResetRegisterTables();
    QFile::remove(data("talmeko-error.txt"));
    RegisterTable& t = load(dat, c.def);
    EXPECT_TRUE(errorLog().contains("Fehler im Unterprogramm: FeldLesen"));
    EXPECT_FALSE(t.LoadComplete());
    EXPECT_EQ(t.GetColumnCount(), 0);
    // The flag is set so that Save has changes to write; it has to refuse because of the broken
    // load alone.
    t.SetDataChanged(true);
    EXPECT_FALSE(t.Save());
    EXPECT_EQ(bytes(data("driver.dat")), dat);
  }
  // An empty data file: the notice, no columns, nothing written.
  ResetRegisterTables();
  prompts->clear();
  RegisterTable& t = load("", "[ID]\r\nFixCol=True\r\n");
  EXPECT_EQ(prompts->texts(), QStringList({"Keine Daten vorhanden!"}));
  EXPECT_FALSE(t.Save());
  EXPECT_EQ(bytes(data("driver.dat")), "");
  // A data file that cannot be read (a folder of that name).
  ResetRegisterTables();
  QFile::remove(data("driver.dat"));
  // A folder of that name exists but cannot be opened as a file, so the load fails and no default
  // file is written.
  QDir().mkpath(data("driver.dat"));
  RegisterTable& u = driverLoaded();
  EXPECT_FALSE(u.LoadComplete());
  EXPECT_FALSE(u.Save());
  EXPECT_TRUE(errorLog().contains("SevGrid_Save_Load"));
}

TEST_F(RegisterFilesTest, TypedTabsAndLineBreaksBecomeBlanks) {
  RegisterTable& t = driverLoaded();
  const QModelIndex i = t.index(0, 4);
  // Each tab, carriage return and line feed turns into one blank, so "\r\n" leaves two between d
  // and e.
  ASSERT_TRUE(t.setData(i, QStringLiteral("a\tb\rc\nd\r\ne")));
  EXPECT_EQ(t.GetCellText(1, 4), "a b c d  e");
  EXPECT_TRUE(t.DataChanged());
  // A tab left in a cell would be read back as the start of another field and shift the rest of
  // the row. The saved line below shows it as a blank.
  t.SetCellText(2, 2, "x\ty");
  ASSERT_TRUE(t.Save());
  const QStringList lines = cp1252::SplitLines(cp1252::Decode(bytes(data("driver.dat"))));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[1], "1\tPrivat\tDriver 1\t\ta b c d  e");
  EXPECT_EQ(lines[2], "2\tPrivat\tx y\t\t");
}

TEST_F(RegisterFilesTest, ColumnPositionsComeFromAndGoToTheDefinitions) {
  RegisterTable& t =
      load("ID\tGruppe\tName\tBild\r\n", "[ID]\r\nFixCol=True\r\n[Bild]\r\nPosition=1\r\n");
  // The list gives the column number at each place. Position 1 moves column 3 to the second place
  // and the others keep their order behind it.
  EXPECT_EQ(t.DisplayOrder(), QVector<int>({0, 3, 1, 2}));
  // The second place now shows column 2 and the third column 1, so Name is stored with position 1
  // and Gruppe with 2.
  t.SetDisplayOrder({0, 2, 1, 3});
  t.SaveColumnPositions();
  EXPECT_EQ(IniReadValue("Gruppe", "Position", data("driver.def")), "2");
  EXPECT_EQ(IniReadValue("Name", "Position", data("driver.def")), "1");
  EXPECT_EQ(IniReadValue("Bild", "Position", data("driver.def")), "3");
  ResetRegisterTables();
  EXPECT_EQ(driverLoaded().DisplayOrder(), QVector<int>({0, 2, 1, 3}));
}

TEST_F(RegisterFilesTest, EachRegisterKeepsItsOwnDefinitionsAndFlag) {
  RegisterTable& d = driverLoaded();
  // The edit comes before the car register is loaded, so that loading it could be seen to clear
  // the driver flag or mix the definitions.
  d.setData(d.index(0, 2), QStringLiteral("Anna"));
  CarTable().DataOpen();
  EXPECT_TRUE(d.DataChanged());
  EXPECT_FALSE(CarTable().DataChanged());
  EXPECT_EQ(d.gColumnDefs.size(), 5);
  EXPECT_EQ(CarTable().gColumnDefs.size(), 8);
}

TEST_F(RegisterFilesTest, RandomBytesLoadWithoutCrash) {
  // The fixed seed gives the same bytes on every run, so a crash can be repeated.
  QRandomGenerator rng(20261214);
  for (int round = 0; round < 40; ++round) {
    ResetRegisterTables();
    QByteArray dat(static_cast<int>(rng.bounded(1, 600)), Qt::Uninitialized);
    QByteArray def(static_cast<int>(rng.bounded(0, 600)), Qt::Uninitialized);
    for (char& ch : dat) ch = static_cast<char>(rng.bounded(256));
    for (char& ch : def) ch = static_cast<char>(rng.bounded(256));
    // Pure noise would seldom get past the header, so every third round gets a proper heading and
    // every fourth a proper section.
    if (round % 3 == 0) dat.prepend("ID\tGruppe\tName\tBild\r\n");
    if (round % 4 == 0) def.prepend("[Name]\r\nType=TYPE_IMAGE\r\n");
    // A null definition leaves the file of the round before in place; only round 0 starts without
    // one and gets the default.
    RegisterTable& t = load(dat, round % 5 == 0 ? QByteArray() : def);
    // The loops go one step beyond the last row and column, and begin at row 0 and column -1, to
    // cover reads outside the table.
    for (long r = 0; r <= t.GetRowCount() + 1; ++r)
      for (long c = -1; c <= t.GetColumnCount() + 1; ++c) (void)t.GetCellText(r, c);
    (void)t.Groups();
    (void)t.DetailLines(1);
    (void)t.DetailPicture(1);
    (void)SetFahrerBild("Anna", 1);
    // The result is ignored, since a refused save is as good as a written one here.
    t.Save();
  }
  SUCCEED();
}

}  // namespace

/*
 * Checks the participants page of the competition window: editing the name list, saving and
 * loading it as text, and turning it into a class record. Some tests call the window's handlers
 * directly, such as cmd_Click(7) for "&weiter", while others send real mouse and key events where
 * focus or clicks matter. Results are read back through listed() and selected(), the global
 * classes in gClasses, gCurrentClass and gDistributionKind. Dialogs are answered by the fixture's
 * prompts, so an answer has to be queued before the action that asks, and the questions asked stay
 * in a record that the tests inspect.
 */
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "competitiontest.h"
#include "core/cp1252.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "core/random.h"

namespace {

using ParticipantsTest = CompetitionTest;

// Runs one table of list edits on a single window. The loop sets the list and the selection for
// each row, so no row inherits the list of the one before it.
TEST_F(ParticipantsTest, ListOperations) {
  struct Case {
    const char* what;
    QStringList before;
    QList<int> sel;
    std::function<void(ParticipantsTest*)> act;
    QStringList after;
    QList<int> selAfter;
  };
  // A register entry carries the driver's number as well as the name, so it differs from the same
  // name typed by hand. That is why the "all thumbs" row still adds reg1 to a list that already
  // holds a plain "Driver 1", while reg2 is skipped as present.
  const QString reg1 = RegisterEntry("Driver 1", 1), reg2 = RegisterEntry("Driver 2", 2),
                reg3 = RegisterEntry("Driver 3", 3), reg4 = RegisterEntry("Driver 4", 4);
  // The helpers return closures that run later from the table, so they capture their arguments by
  // value; a reference to i would be dangling by then.
  auto click = [](int i) { return [i](ParticipantsTest* t) { t->window().cmd_Click(i); }; };
  auto typed = [](const char* n) {
    return [n](ParticipantsTest* t) { t->type(QString::fromUtf8(n)); };
  };
  // Earlier marks are cleared first, so exactly the given rows are marked. Marking order does not
  // count: rows {1, 0} are added as reg1, reg2, in the order of the register view.
  auto thumbs = [](QList<int> rows, int button) {
    return [rows, button](ParticipantsTest* t) {
      QTreeWidget* l = t->window().lstthumbs;
      l->clearSelection();
      for (int r : rows) l->topLevelItem(r)->setSelected(true);
      t->window().cmd_Click(button);
    };
  };
  // Selections are row numbers before and after the action. Added names move the selection to the
  // last one added if something was selected, and otherwise leave none: with row 3 of A..F
  // selected, three thumbs land in rows 4 to 6 and row 6 is selected.
  const std::vector<Case> cases = {
      {"trimmed", {}, {}, typed("  Anna  "), {"Anna"}, {}},
      {"duplicate refused", {"Anna"}, {}, typed(" Anna"), {"Anna"}, {}},
      {"other case is another name", {"Anna"}, {}, typed("anna"), {"Anna", "anna"}, {}},
      {"empty name adds nothing", {"Anna"}, {}, typed("   "), {"Anna"}, {}},
      {"typed after the last selected",
       {"A", "B", "C"},
       {0, 1},
       typed("X"),
       {"A", "B", "X", "C"},
       {2}},
      {"marked thumbs after the last selected",
       {"A", "B", "C", "D", "E", "F"},
       {3},
       thumbs({0, 2, 3}, 15),
       {"A", "B", "C", "D", reg1, reg3, reg4, "E", "F"},
       {6}},
      {"marked thumbs appended without selection",
       {"A"},
       {},
       thumbs({1, 0}, 15),
       {"A", reg1, reg2},
       {}},
      {"all thumbs, only the missing",
       {reg2, "Driver 1"},
       {},
       thumbs({}, 16),
       {reg2, "Driver 1", reg1, reg3, reg4},
       {}},
      {"header click takes the marked",
       {},
       {},
       [](ParticipantsTest* t) {
         // Unlike the thumbs helper, this clears no earlier marks, and the loop resets only the
         // name list. The row before it ran the helper with no rows to mark, so keep the two in
         // this order or clear the selection here.
         t->window().lstthumbs->topLevelItem(1)->setSelected(true);
         t->window().lstthumbs_ColumnClick();
       },
       {reg2},
       {}},
      {"delete 3 and 4 selects 2",
       {"A", "B", "C", "D", "E"},
       {3, 4},
       click(6),
       {"A", "B", "C"},
       {2}},
      {"delete 0 and 1 selects none", {"A", "B", "C"}, {0, 1}, click(6), {"C"}, {}},
      {"delete 1 selects none", {"A", "B", "C"}, {1}, click(6), {"A", "C"}, {}},
      {"MIX by the random numbers",
       {"A", "B", "C", "D"},
       {1},
       [](ParticipantsTest* t) {
         // Each number is scaled by the names left. Of A B C D, 0.99 * 4 gives 3 and takes D; 0.0
         // takes A from A B C; 0.5 * 2 gives 1 and takes C from B C; B is left. The numbers must
         // be scripted before the click that draws them.
         ScriptRandom({0.99, 0.0, 0.5, 0.0});  // indexes 3, 0, 1, 0 of what is left
         t->window().cmd_Click(10);
       },
       {"D", "A", "C", "B"},
       {}},
      {"MIX on an empty list", {}, {}, click(10), {}, {}},
      {"A-Z ignores case, keeps numbers",
       {"cleo", reg2, "Anna", "ben"},
       {},
       click(8),
       {"Anna", "ben", "cleo", reg2},
       {}},
      {"A-Z on an empty list", {}, {}, click(8), {}, {}},
      {"hoch moves the block",
       {"A", "B", "C", "D"},
       {2, 3},
       click(9),
       {"A", "C", "D", "B"},
       {1, 2}},
      {"runter moves the block",
       {"A", "B", "C", "D"},
       {0, 1},
       click(11),
       {"C", "A", "B", "D"},
       {1, 2}},
      {"hoch at the top stays", {"A", "B"}, {0}, click(9), {"A", "B"}, {}},
  };
  window();
  // The table marks thumbs by index 0 to 3. Stopping here when the group or the count differs
  // keeps topLevelItem from returning null inside a row's action.
  ASSERT_EQ(window().CmbAuswahl->currentText(), "Privat");
  ASSERT_EQ(window().lstthumbs->topLevelItemCount(), 4);
  for (const Case& c : cases) {
    SetEntries(window().lstDriver, c.before);
    // Selected after the list is filled, since the numbers refer to rows of the new list.
    select(c.sel);
    c.act(this);
    EXPECT_EQ(listed(), c.after) << c.what;
    EXPECT_EQ(selected(), c.selAfter) << c.what;
  }
  // A register entry shows its name only.
  SetEntries(window().lstDriver, {reg3});
  EXPECT_EQ(window().lstDriver->item(0)->text(), "Driver 3");
}

// A register row without a name is listed under its picture's file name ("tk.jpg"), which is
// nobody's name: neither "->" with everything marked nor "=>" takes it.
TEST_F(ParticipantsTest, ARegisterRowWithoutANameIsNoParticipant) {
  FrmRaceConfig& w = window();
  RegisterTable& t = DriverTable();
  const long row = t.AddRow();
  // The new row gets the group that the view is showing, and the refill below then lists it.
  // Without the group it would not be among the thumbs, and the test would prove nothing.
  t.SetCellText(row, t.gGroupColumn, "Privat");
  w.show();
  w.CmbAuswahl_Change();
  QTreeWidget* thumbs = w.lstthumbs;
  // Four named drivers plus the nameless row. This confirms that the row really is on offer before
  // the two buttons are expected to pass over it.
  ASSERT_EQ(thumbs->topLevelItemCount(), 5);
  ASSERT_EQ(thumbs->topLevelItem(4)->text(0), "tk.jpg");
  const QStringList drivers = {RegisterEntry("Driver 1", 1), RegisterEntry("Driver 2", 2),
                               RegisterEntry("Driver 3", 3), RegisterEntry("Driver 4", 4)};
  thumbs->setFocus();
  QTest::keyClick(thumbs, Qt::Key_A, Qt::ControlModifier);
  QTest::mouseClick(w.cmd[15], Qt::LeftButton);
  EXPECT_EQ(listed(), drivers);
  // Emptied so that the second button has to add the four drivers itself; otherwise the entries
  // from the first click would satisfy the check.
  w.lstDriver->clear();
  QTest::mouseClick(w.cmd[16], Qt::LeftButton);
  EXPECT_EQ(listed(), drivers);
}

// Names entered are never dropped by a class number typed after them: the class number only
// says which class they are for; a stored class replaces them only after "Ja". "&weiter"
// with too few names says so and the page stays.
TEST_F(ParticipantsTest, NamesEnteredStayWhenAClassNumberIsTypedAfterThem) {
  FrmRaceConfig& w = window();
  w.show();
  QApplication::setActiveWindow(&w);
  // The steps below depend on the keyboard focus moving between fields, which needs an active
  // window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const auto typeName = [&](const QString& name) {
    QTest::mouseClick(w.txtDriver, Qt::LeftButton);
    QTest::keyClicks(w.txtDriver, name);
    QTest::keyClick(w.txtDriver, Qt::Key_Return);
  };
  const auto typeClass = [&](const QString& number) {
    QLineEdit* e = w.cmbKlasse->lineEdit();
    QTest::mouseClick(e, Qt::LeftButton);
    // Selects the old number so that the typed one replaces it; otherwise "3" typed after "4"
    // could end up as "43".
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, number);
  };
  // Clicking the title takes the focus out of the class box. The checks on gCurrentClass come
  // after this step, when the typed number must have taken effect.
  const auto toTitle = [&] { QTest::mouseClick(w.txtRennTitel, Qt::LeftButton); };
  const QStringList names = {"Eva", "Fritz", "Gina"};
  for (const QString& n : names) typeName(n);
  typeClass("4");
  toTitle();
  EXPECT_EQ(gCurrentClass, 4);
  EXPECT_EQ(listed(), names);
  EXPECT_EQ(w.txtRennTitel->text(), "Rennen der Klasse 4");  // the page's own title follows
  // A title the user typed stays too.
  QTest::keyClick(w.txtRennTitel, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w.txtRennTitel, "Pokal");
  typeClass("3");
  toTitle();
  EXPECT_EQ(gCurrentClass, 3);
  EXPECT_EQ(listed(), names);
  EXPECT_EQ(w.txtRennTitel->text(), "Pokal");
  // None of the classes chosen so far holds participants, so there was nothing to replace the
  // names with and no reason to ask.
  EXPECT_TRUE(prompts->asked().empty());

  // "&weiter" right after the number: the class is built from the names.
  typeClass("5");
  QTest::mouseClick(w.cmd[7], Qt::LeftButton);
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(gClasses[5].iDriverCount, 3);
  EXPECT_EQ(gClasses[5].sTitle, "Pokal");

  // A stored class chosen under entered names: asked; "Nein" keeps the names, "Ja" loads it.
  w.ShowParticipantsPage();
  w.lstDriver->clear();
  typeName("Ida");
  // Class 5 was the last one built, so the page first goes to the empty class 4. Typing 5
  // afterwards is then a real change of class, and the step through 4 asks nothing.
  typeClass("4");
  toTitle();
  prompts->answer(vb::No);
  typeClass("5");
  toTitle();
  ASSERT_EQ(prompts->asked().size(), 1u);
  // The question names the class number, 5, and the three drivers stored in it, not the single
  // name now in the list.
  EXPECT_EQ(prompts->asked()[0].text, QString::fromUtf8(kReplaceListQuestion).arg(5).arg(3));
  EXPECT_EQ(listed(), QStringList{"Ida"});
  // Leaves class 5 again, so that typing its number a second time repeats the choice, this time
  // answered with yes.
  typeClass("4");
  toTitle();
  prompts->answer(vb::Yes);
  typeClass("5");
  toTitle();
  EXPECT_EQ(listed(), names);
  EXPECT_EQ(w.txtRennTitel->text(), "Pokal");

  // Too few names for a heat: one driver for "Jeder gegen Jeden".
  SetEntries(w.lstDriver, {"Ida"});
  // The combo counts from 0 and the kinds from 1, so index 3 is kind 4.
  w.cmbAufteilung->setCurrentIndex(3);
  w.cmbAufteilung_Click();
  typeClass("6");
  prompts->clear();
  QTest::mouseClick(w.cmd[7], Qt::LeftButton);
  // The number in the notice is the minimum this kind needs, two, not the one name entered.
  EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(kTooFewDriversNotice).arg(2)});
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(gClasses[6].iDriverCount, 0);
  // No names at all build nothing either, without a word: the heat page, where "laden" is.
  w.lstDriver->clear();
  prompts->clear();
  QTest::mouseClick(w.cmd[7], Qt::LeftButton);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(gClasses[6].iDriverCount, 0);
}

TEST_F(ParticipantsTest, AllDeletedOnlyAfterYes) {
  SetEntries(window().lstDriver, {"A", "B"});
  prompts->answer(vb::No);
  window().cmd_Click(12);
  EXPECT_EQ(listed().size(), 2);
  prompts->answer(vb::Yes);
  window().cmd_Click(12);
  EXPECT_TRUE(listed().isEmpty());
  // One question per click: the first was refused and kept both names, the second was accepted.
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[0].text, "Alle LÖSCHEN?");
  // Return answers "Nein", as on every question that destroys.
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
}

TEST_F(ParticipantsTest, NameListsSavedAndLoaded) {
  const QString file = tempPath("liste.txt");
  // Covers a name outside ASCII with a register number, a plain name and an empty one, so the
  // saved bytes below show how each is written.
  SetEntries(window().lstDriver, {RegisterEntry("Strauß", 2), "Ben", ""});
  prompts->answerText(file);
  window().cmd_Click(13);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // One line per entry, each ended by CR LF, in the 8-bit code page where "ß" is the single byte
  // DF. The register number 2 is not written, and the empty name becomes an empty line.
  EXPECT_EQ(f.readAll(), QByteArray("Strau\xDF\r\nBen\r\n\r\n"));
  f.close();
  ASSERT_EQ(prompts->asked().back().title, "Fahrerliste speichern");
  EXPECT_EQ(prompts->asked().back().defaultText, "driver");
  // Name lists are kept in the data folder, not wherever the program was started.
  EXPECT_EQ(prompts->asked().back().folder, dataFolder());

  // Loading appends every line unchanged.
  SetEntries(window().lstDriver, {"Ben"});
  QFile w(file);
  ASSERT_TRUE(w.open(QIODevice::WriteOnly));
  w.write("Strau\xDF\r\n Ben \r\n\r\nBen\r\n");
  w.close();
  prompts->answerText(file);
  window().cmd_Click(14);
  // Loading skips the checks made on typed names: " Ben " keeps its blanks, the empty line becomes
  // an entry, and the second "Ben" is accepted beside the one already there. The final line break
  // starts no further entry, so one name plus four lines make five.
  EXPECT_EQ(listed(), (QStringList{"Ben", "Strauß", " Ben ", "", "Ben"}));
  EXPECT_EQ(prompts->asked().back().title, "Fahrerliste öffnen");
  EXPECT_EQ(prompts->asked().back().folder, dataFolder());
  EXPECT_EQ(prompts->asked().back().defaultText, "");  // the name box starts empty

  // An unreadable file or a cancelled dialog leaves the list as it was; an empty list is not saved.
  prompts->answerText(tempPath("fehlt.txt"));
  window().cmd_Click(14);
  // The path is a readable file, so the cancelled dialog alone accounts for the list staying at
  // five.
  prompts->answerText(file, false);
  window().cmd_Click(14);
  EXPECT_EQ(listed().size(), 5);
  window().lstDriver->clear();
  // Counted before the click: with an empty list not even the file dialog may open.
  const size_t asked = prompts->asked().size();
  window().cmd_Click(13);
  EXPECT_EQ(prompts->asked().size(), asked);
}

// The proposed name "driver" (no extension typed) is saved as a text file, so the load
// dialog, which lists text files, finds it; a name with its own extension keeps it.
TEST_F(ParticipantsTest, NameListSavedWithoutAnExtensionBecomesATextFile) {
  SetEntries(window().lstDriver, {"Anna"});
  struct Case {
    QString typed, written;
  };
  for (const Case& c : {Case{"driver", "driver.txt"}, Case{"liste.lst", "liste.lst"}}) {
    prompts->answerText(tempPath(c.typed));
    window().cmd_Click(13);
    EXPECT_TRUE(QFile::exists(tempPath(c.written))) << c.typed.toStdString();
    // For "driver" no file may exist under the bare name, only "driver.txt". For "liste.lst" both
    // names are the same, so the file must exist.
    EXPECT_EQ(QFile::exists(tempPath(c.typed)), c.typed == c.written) << c.typed.toStdString();
  }
}

// A list written on this system's editors (UTF-8, with or without a byte-order mark) loads
// with its umlauts, as a list in the 8-bit code page does.
TEST_F(ParticipantsTest, NameListInUtf8Loaded) {
  for (const QByteArray& bom : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
    const QString file = tempPath("utf8.txt");
    QFile w(file);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    // Lines end in a bare LF here, unlike the CR LF of the saved lists. With the mark, the three
    // leading bytes must not become part of the first name.
    w.write(bom + QStringLiteral("Jürgen Müller\nZoë\n").toUtf8());
    w.close();
    // Loading appends, so the second round would otherwise also show the names of the first.
    window().lstDriver->clear();
    prompts->answerText(file);
    window().cmd_Click(14);
    EXPECT_EQ(listed(), (QStringList{"Jürgen Müller", "Zoë"})) << bom.size();
  }
}

// A save onto a full disk keeps the old list and says so.
TEST_F(ParticipantsTest, ANameListSavedOntoAFullDiskKeepsTheOldList) {
  FullTmpfs disk;
  // The test needs a small disk of its own to fill up; where that cannot be mounted it is skipped
  // with the reason.
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const QString file = disk.at("liste.txt");
  // The old list has to be written while there is still room. Only then is the disk filled, so the
  // second write fails and the file can be compared byte for byte with the first.
  ASSERT_TRUE(WriteNameList(file, {"Anna"}));
  disk.fill();
  EXPECT_FALSE(WriteNameList(file, {"Ben", "Cleo"}));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("Anna\r\n"));
  ASSERT_FALSE(prompts->texts().isEmpty());
  EXPECT_TRUE(prompts->texts().back().contains("DriverList"))
      << prompts->texts().back().toStdString();
}

// The name ends at the first tab, and the rest is read as the number with further tabs dropped:
// "1", tab, "2" gives 12. A rest that is empty or no number gives 0. The value 2.5 gives 2, which
// does not tell cutting off from rounding half to even.
TEST_F(ParticipantsTest, EntriesDecoded) {
  struct Case {
    QString entry, name;
    int32_t id;
  };
  for (const Case& c : std::vector<Case>{{"Anna", "Anna", 0},
                                         {RegisterEntry("Anna", 12), "Anna", 12},
                                         {"Anna\t", "Anna", 0},
                                         {"Anna\t\t\tx", "Anna", 0},
                                         {"Anna\t1\t2", "Anna", 12},
                                         {"Anna\t\t\t2.5", "Anna", 2}}) {
    QString name;
    // Starts at a value no row expects, so a row with id 0 passes only if the function really
    // writes the 0.
    int32_t id = -1;
    DecodeEntry(c.entry, &name, &id);
    EXPECT_EQ(name, c.name) << c.entry.toStdString();
    EXPECT_EQ(id, c.id) << c.entry.toStdString();
  }
}

TEST_F(ParticipantsTest, WeiterBuildsFreshAndAdds) {
  s().iLaneCount = 2;
  // Set before "&weiter", because building a class copies the lane colours into the classes
  // checked below, with lane n at index n and 0 at index 0.
  lane(1).lBackColor = 0x0000FF;
  lane(2).lBackColor = 0x00FF00;
  FrmRaceConfig& w = window();
  SetEntries(w.lstDriver, {RegisterEntry("Driver 1", 1), "Ben", "Cleo"});
  w.txtRennTitel->setText("Pokal");
  w.cmbKlasse->setEditText("3");
  w.cmd_Click(7);
  EXPECT_EQ(gCurrentClass, 3);
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(heats.calls, (QStringList{"ShowResults", "InitRaceConfig", "RennAufstellung"}));
  // A reference, so the checks after the second "&weiter" see the same class as it then stands.
  const CompetitionClassRecord& c = gClasses[3];
  EXPECT_EQ(c.iDriverCount, 3);
  EXPECT_EQ(c.iHeatCount, 0);
  // Three drivers plus two: drivers are numbered from 1, index 0 stays unused and one slot is
  // spare. The heats start out with the same size.
  EXPECT_EQ(c.aDrivers.size(), 5u);
  EXPECT_EQ(c.aHeats.size(), 5u);
  EXPECT_EQ(c.aDrivers[1].sDriverName, "Driver 1");
  EXPECT_EQ(c.aDrivers[1].lDriverIdNum, 1);
  EXPECT_EQ(c.aDrivers[3].sDriverName, "Cleo");
  EXPECT_EQ(c.sTitle, "Pokal");
  // The colours in every class.
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(gClasses[static_cast<size_t>(k)].aLaneColours,
              (std::vector<int32_t>{0, 0x0000FF, 0x00FF00}))
        << k;

  // A class with finished heats takes more participants in adding mode.
  gClasses[3].iHeatCount = 2;
  gClasses[3].aHeats[1].iStatus = heat::kFinished;
  gClasses[3].aHeats[1].aLanes[1] =
      HeatLaneRecord{2, 30.5, 9.0, 3, 1, std::vector<double>{0, 9, 10, 11.5}, 0};
  gClasses[3].aDrivers[2].iLaps = 3;
  gClasses[3].iCurrentHeat = 1;
  prompts->answer(mb2::kYes);
  w.cmdRace_Click(5);
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_TRUE(w.AddingMode());
  EXPECT_TRUE(listed().isEmpty());
  type("Dora");
  type("Emil");
  w.cmd_Click(7);
  EXPECT_FALSE(w.AddingMode());
  // Two drivers join the three already there and take numbers 4 and 5. The earlier numbers must
  // not shift, because the heats refer to drivers by number: heat 1 still means driver 2, "Ben",
  // with his three laps.
  EXPECT_EQ(c.iDriverCount, 5);
  EXPECT_EQ(c.iHeatCount, 2);
  EXPECT_EQ(c.aDrivers[4].sDriverName, "Dora");
  EXPECT_EQ(c.aDrivers[5].sDriverName, "Emil");
  EXPECT_EQ(c.aDrivers[2].sDriverName, "Ben");
  EXPECT_EQ(c.aDrivers[2].iLaps, 3);
  EXPECT_EQ(c.aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(c.aHeats[1].aLanes[1].iDriver, 2);
  EXPECT_EQ(*c.aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 9, 10, 11.5}));
  // Five drivers plus two, so the heats grow with the participants while the driven one is kept.
  EXPECT_GE(c.aHeats.size(), 7u);

  // Adding mode with an empty list: only the page and the mode change.
  heats.calls.clear();
  prompts->answer(mb2::kYes);
  w.cmdRace_Click(5);
  w.cmd_Click(7);
  EXPECT_FALSE(w.AddingMode());
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(c.iDriverCount, 5);
  EXPECT_TRUE(heats.calls.isEmpty());
}

TEST_F(ParticipantsTest, ClassNumbers) {
  FrmRaceConfig& w = window();
  SetEntries(w.lstDriver, {"Anna"});
  // Text that is no number counts as class 1, and the box is corrected to show it.
  w.cmbKlasse->setEditText("abc");
  w.cmd_Click(7);
  EXPECT_EQ(w.cmbKlasse->currentText(), "1");
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(gClasses[1].iDriverCount, 1);

  // Outside 0..10: a notice, and nothing changes.
  for (const char* text : {"11", "-1", "10.6"}) {
    prompts->clear();
    w.ShowParticipantsPage();
    SetEntries(w.lstDriver, {"X", "Y"});
    // The value 10.6 is refused because it rounds to 11, not because it has a fraction; 2.5 is
    // accepted further down.
    w.cmbKlasse->setEditText(text);
    w.cmd_Click(7);
    EXPECT_EQ(gCurrentClass, 1) << text;
    EXPECT_TRUE(w.ParticipantsPageShown()) << text;
    ASSERT_EQ(prompts->asked().size(), 1u) << text;
    EXPECT_EQ(prompts->asked()[0].text, QString::fromUtf8(kClassRangeNotice));
    // Choosing the class through the box with the same text must not load anything over the two
    // names either.
    w.cmbKlasse_Click();
    EXPECT_EQ(listed().size(), 2) << text;
  }
  for (const auto& c : gClasses)
    if (&c != &gClasses[1]) {
      EXPECT_EQ(c.iDriverCount, 0);
    }
  // 0 and 10 are classes; 2.5 rounds half to even.
  for (auto [text, number] :
       std::vector<std::pair<const char*, int>>{{"0", 0}, {"10", 10}, {"2.5", 2}}) {
    w.ShowParticipantsPage();
    w.cmbKlasse->setEditText(text);
    w.cmd_Click(7);
    // Rounding half up would give 3 for "2.5".
    EXPECT_EQ(gCurrentClass, number) << text;
  }
}

TEST_F(ParticipantsTest, ClassLoadedIntoThePage) {
  FrmRaceConfig& w = window();
  // Filled by hand without a title, so that choosing the class has to supply the default one, both
  // in the record and on the page.
  CompetitionClassRecord& c = gClasses[4];
  c.iDriverCount = 2;
  c.aDrivers.resize(4);
  c.aDrivers[1].sDriverName = "Driver 2";
  c.aDrivers[1].lDriverIdNum = 2;
  c.aDrivers[2].sDriverName = "Ben";
  c.iDistributionKind = 3;
  w.cmbKlasse->setEditText("4");
  w.cmbKlasse_Click();
  EXPECT_EQ(c.sTitle, "Rennen der Klasse 4");
  EXPECT_EQ(w.txtRennTitel->text(), "Rennen der Klasse 4");
  // Register drivers stay register drivers.
  EXPECT_EQ(listed(), (QStringList{RegisterEntry("Driver 2", 2), "Ben"}));
  EXPECT_EQ(w.cmbAufteilung->currentText(), "Meisterschaft");
  EXPECT_EQ(gDistributionKind, 3);
  // Builds the class again from the list it was loaded into, which shows that the register number
  // 2 survives the way through the list entry and back.
  w.cmd_Click(7);
  EXPECT_EQ(c.aDrivers[1].lDriverIdNum, 2);
  EXPECT_EQ(c.aDrivers[2].lDriverIdNum, 0);

  // A class without participants leaves the kind.
  w.cmbKlasse->setEditText("5");
  w.cmbKlasse_Click();
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_EQ(w.cmbAufteilung->currentText(), "Meisterschaft");
}

TEST_F(ParticipantsTest, DistributionTextsInBothWordings) {
  const QStringList lanes = {
      "Fahrer werden auf die Spuren nacheinander aufgeteilt (ohne Spurwechsel )",
      "Fahrer werden auf die Spuren  nacheinander aufgeteilt (mit Spurwechsel )",
      "Feste Gruppe mit Spurwechsel. Anzahl der Spuren ist gleich der Gruppengrösse.",
      "Jeder fährt gegen Jeden, nur Bahn mit 2 Spuren!"};
  const QStringList cars = {
      "Fahrer werden auf die Auto IDs nacheinander aufgeteilt (ohne Autowechsel )",
      "Fahrer werden auf die Auto IDs  nacheinander aufgeteilt (mit Autowechsel )",
      "Feste Gruppe mit Autowechsel. Anzahl der Auto IDs ist gleich der Gruppengrösse.",
      "Jeder fährt gegen Jeden, nur Bahn mit 2 Spuren!"};
  // One sensor mode, one mode of USB box 1 and the four texts expected. Either setting alone can
  // switch to the car wording: sensor mode 5 does so, as do box modes 1 and 3, while box mode 4
  // keeps the lane wording.
  struct Case {
    int sensor, usb;
    QStringList texts;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0, lanes}, {5, 0, cars}, {0, 4, lanes}, {0, 1, cars}, {0, 3, cars}}) {
    s().iSensorMode = static_cast<int16_t>(c.sensor);
    gUsbBox[1].iMode = static_cast<int16_t>(c.usb);
    window().InitAufteilung();
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(gDistributionTexts[static_cast<size_t>(k)], c.texts[k - 1])
          << c.sensor << c.usb << k;
    EXPECT_EQ(gDistributionNames[1], "Kurzes Rennen");
    EXPECT_EQ(gDistributionNames[4], "Jeder gegen Jeden");
    // Kinds run from 1 to 4; the entries on either side of them stay empty.
    EXPECT_TRUE(gDistributionNames[0].isEmpty() && gDistributionNames[5].isEmpty());
  }
  FrmRaceConfig& w = window();
  // Relies on the last row of the table having left the car wording in place; a lane row added at
  // the end would change the text expected here.
  EXPECT_EQ(w.lblAufteilung->text(), cars[0]);
  w.cmbAufteilung->setCurrentIndex(1);
  w.cmbAufteilung_Click();
  EXPECT_EQ(gDistributionKind, 2);
  EXPECT_EQ(w.lblAufteilung->text(), cars[1]);
  // Made editable so that the box can hold a text that names no kind. The handler then finds no
  // match and keeps kind 2.
  w.cmbAufteilung->setEditable(true);
  w.cmbAufteilung->setEditText("nichts");
  w.cmbAufteilung_Click();
  EXPECT_EQ(gDistributionKind, 2);
}

}  // namespace

/*
 * Checks what a mouse press on the race grid leads to, first as bare decisions and then through
 * the main window. The decision tests call gridmenus directly; the window tests send mouse events
 * to GridMore, trigger menu actions and read back the lane and column globals, the grid items and
 * the stored settings. Grid row 0 is the header and row n belongs to lane n. A press leaves its
 * row in Live().iClickedRow, and the lane colour actions work on that row, so the press has to
 * come first. Dialogs and messages go through prompts: with no answer queued a dialog counts as
 * cancelled, and asked() keeps growing until clear().
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "core/paths.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/userstore.h"
#include "race/grouprace.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/services.h"
#include "screen/chartmodel.h"
#include "screen/gridmenus.h"
#include "tests/screen/screentest.h"

namespace {

using gridmenus::PressAction;

// ---- the press decisions ----

TEST(GridPress, WhatAPressOpens) {
  // Has to run before the table below is built, because the cases copy their column numbers out of
  // g.
  InitGridLayouts();
  const GridColumnsRecord& g = gGridColumns;
  // One press with its expected outcome. The text in what only labels a failure, and row -1 means
  // the press hit no row.
  struct Case {
    const char* what;
    bool left, right;
    int y, row, col;
    bool autoSize;
    int16_t mode;
    PressAction action;
    bool clickedRow;
  };
  // The cases also fix which rule wins. A left press on the name header with automatic size off
  // arms the column menu even in mode 4 and leaves the clicked row alone; with automatic size on,
  // the same press opens nothing but does set the clicked row. The lap times column opens its menu
  // even at row 0.
  const Case cases[] = {
      {"header, automatic size off", true, false, 100, 0, g.iColName, false, 0,
       PressAction::ArmColumnMenu, false},
      {"header in competition still arms", true, false, 100, 0, g.iColName, false, 4,
       PressAction::ArmColumnMenu, false},
      {"header with automatic size is row 0", true, false, 100, 0, g.iColName, true, 0,
       PressAction::None, true},
      {"header, right button, automatic size", false, true, 100, 0, g.iColName, true, 0,
       PressAction::LaneMenu, true},
      {"competition: nothing", false, true, 600, 2, g.iColName, true, 4, PressAction::None, false},
      {"right on a lane", false, true, 600, 2, g.iColTotalTime, true, 0, PressAction::LaneMenu,
       true},
      {"lap times, even on the header", true, false, 100, 0, g.iColLapTimes, true, 0,
       PressAction::LapTimesMenu, true},
      {"lap times", true, false, 600, 3, g.iColLapTimes, true, 0, PressAction::LapTimesMenu, true},
      {"name", true, false, 600, 3, g.iColName, true, 0, PressAction::DriverWindow, true},
      {"car", true, false, 600, 3, g.iColCar, true, 0, PressAction::CarAndDriverWindows, true},
      {"below the last row", true, false, 6000, -1, g.iColName, true, 0, PressAction::None, true},
      {"another column", true, false, 600, 3, g.iColTotalTime, true, 0, PressAction::None, true},
      {"middle button", false, false, 600, 3, g.iColName, true, 0, PressAction::None, true},
  };
  for (const Case& c : cases) {
    gridmenus::Press p;
    p.left = c.left;
    p.right = c.right;
    p.yTwips = c.y;
    p.row = c.row;
    p.column = c.col;
    // The decision depends only on these arguments, so no window is needed. The action and the
    // clicked row are checked apart, since a press that opens nothing may still move the clicked
    // row.
    const auto out = gridmenus::OnPress(p, c.autoSize, c.mode, g);
    EXPECT_EQ(out.action, c.action) << c.what;
    EXPECT_EQ(out.setsClickedRow, c.clickedRow) << c.what;
  }
}

TEST(GridPress, FontStartsAndLaneMenu) {
  int16_t size = 0;
  // The size is passed by reference and corrected in place: 0 comes back as 8, and the empty name
  // becomes Arial.
  QFont f = gridmenus::ClassFontStart(QString(), size);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(f.family(), "Arial");
  EXPECT_EQ(f.pointSize(), 8);
  size = 12;
  f = gridmenus::ClassFontStart("Courier", size);
  EXPECT_EQ(f.family(), "Courier");
  // Qt gives a font without a size a default one, so pointSize() could not show that the 12 was
  // left out. The resolve mask records what was set explicitly.
  EXPECT_FALSE(f.resolveMask() & QFont::SizeResolved) << "a named font starts without a size";
  EXPECT_EQ(gridmenus::ColumnFontStart("Times", 14).pointSize(), 14);
  // With size 0 the column has no font of its own, so the name is ignored too.
  EXPECT_FALSE(gridmenus::ColumnFontStart("Times", 0).resolveMask() & QFont::FamiliesResolved);
  QFont chosen;
  chosen.setPointSizeF(10.5);
  // 10.5 points become 10; the half is not rounded up.
  EXPECT_EQ(gridmenus::ChosenSize(chosen), 10);
  // Index 0 belongs to no lane. Starting with all entries true makes the clearing visible: for 3
  // lanes, entries 1 to 3 stay true while 0 and 4 to 8 turn false.
  std::array<bool, kMaxLanes + 1> on{};
  on.fill(true);
  gridmenus::PrepareLaneMenu(3, on);
  EXPECT_EQ(on, (std::array<bool, kMaxLanes + 1>{false, true, true, true, false, false, false,
                                                 false, false}));
}

// ---- the main window's handlers ----

class RecordingRegisters : public Registers {
 public:
  // The flags are written as 1 or 0, so showing the driver window for lane 2 alone reads
  // "Fahrer(1,0,2)".
  void ShowMe(bool v, bool all, int16_t lane) override {
    calls << QStringLiteral("Fahrer(%1,%2,%3)").arg(v).arg(all).arg(lane);
  }
  void CarShowMe(bool v, bool all, int16_t lane) override {
    calls << QStringLiteral("Auto(%1,%2,%3)").arg(v).arg(all).arg(lane);
  }
  // Both kinds of call share one list, which keeps their order relative to each other for the car
  // column test.
  QStringList calls;
};

// The main window over a race on four lanes, with the register windows replaced by a recorder. The
// recorder and the race are in place before window() is called.
class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetRegisters(&registers);
    setUpRace(4);
    window();
  }
  void TearDown() override {
    // The menus pop up without blocking, so a test can end with one still open; they are hidden
    // while main still exists.
    for (QMenu* m : {main->mnuMorePlayer(), main->mnuRoundTimeV(), main->mnuCol()}) m->hide();
    // The global pointer refers to a member of this fixture and must be cleared before the fixture
    // is destroyed.
    SetRegisters(nullptr);
    ScreenTest::TearDown();
  }
  // visualRect() gives viewport coordinates, which is why press() sends its events to the viewport
  // and not to the table itself.
  QPoint at(int row, int col) const {
    return main->GridMore()->visualRect(main->GridMore()->model()->index(row, col)).center();
  }
  void press(Qt::MouseButton b, int row, int col) {
    QTest::mousePress(main->GridMore()->viewport(), b, {}, at(row, col));
    QTest::mouseRelease(main->GridMore()->viewport(), b, {}, at(row, col));
  }
  // The default "<fehlt>" tells a key that was never saved from one saved as empty or "0".
  QString stored(const QString& section, const QString& key) {
    return GetUserSetting(ProgramFileName(), section, key, "<fehlt>");
  }
  QColor cellBack(int row, int col) const {
    return main->GridMore()->item(row, col)->background().color();
  }
  // A reference, not a copy: it is bound before SetUp() runs and still shows later changes to the
  // global record.
  const GridColumnsRecord& g = gGridColumns;
  RecordingRegisters registers;
};

TEST_F(MenuTest, RightButtonOpensTheLaneMenuForTheLanesInUse) {
  press(Qt::RightButton, 3, g.iColTotalTime);
  EXPECT_EQ(Live().iClickedRow, 3);
  EXPECT_TRUE(main->mnuMorePlayer()->isVisible());
  // The menu has eight lane entries, but only the four lanes of this race can be switched.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(main->mnuAktiv(i)->isEnabled(), i <= 4) << i;
  EXPECT_EQ(main->mnuAktiv(2)->text(), "&2 aktivieren");
  QStringList subs;
  for (QAction* a : main->mnuMorePlayer()->actions()) subs << a->text();
  // actions() would list separators as well, so the equality also fixes that there are none.
  EXPECT_EQ(subs, QStringList({"Spur aktivieren", "Farbe setzen", "Schriftart",
                               "Fahrer-/Autobild anzeigen", "Anzeige"}));
  // As designed: pictures shown, not stretched; every lane ticked.
  EXPECT_TRUE(main->mnuFahrerBildAnzeigenGrid()->isChecked());
  EXPECT_FALSE(main->mnuFahrerBildAnzeigenGridMaximieren()->isChecked());
  EXPECT_TRUE(main->mnuAktiv(4)->isChecked());
  // Switching a lane off goes through the engine's lane switch.
  main->mnuAktiv(2)->trigger();
  // The flag is the reverse of the tick: an unticked lane is inactive, and its grid row collapses
  // to height 0.
  EXPECT_TRUE(gLanes[2].bInactive);
  EXPECT_FALSE(main->mnuAktiv(2)->isChecked());
  EXPECT_EQ(main->GridMore()->rowHeight(2), 0);
  main->mnuAktiv(2)->trigger();
  EXPECT_FALSE(gLanes[2].bInactive);
  EXPECT_TRUE(main->mnuAktiv(2)->isChecked());
}

TEST_F(MenuTest, NameAndCarColumnsOpenTheRegistersForTheLane) {
  // The car column: the car window behind, the driver window last, so it is in front.
  press(Qt::LeftButton, 2, g.iColCar);
  EXPECT_EQ(registers.calls, QStringList({"Auto(1,0,2)", "Fahrer(1,0,2)"}));
  registers.calls.clear();
  press(Qt::LeftButton, 4, g.iColName);
  EXPECT_EQ(registers.calls, QStringList({"Fahrer(1,0,4)"}));
  registers.calls.clear();
  // The header row opens no register, and the competition opens nothing.
  press(Qt::LeftButton, 0, g.iColName);
  press(Qt::LeftButton, 0, g.iColCar);
  // Mode 4 is the competition; it is set directly, so the next two presses meet it without a race
  // being run.
  Live().iRaceMode = 4;
  press(Qt::LeftButton, 2, g.iColName);
  press(Qt::RightButton, 2, g.iColName);
  EXPECT_TRUE(registers.calls.isEmpty());
  EXPECT_FALSE(main->mnuMorePlayer()->isVisible());
}

// While the group race's run message is open the drivers are still to rotate: the name and
// car cells open no register, so nobody takes over a lane with another driver's times.
TEST_F(MenuTest, NameAndCarCellsWaitForTheGroupRunsMessage) {
  Live().iRaceMode = kModeGroupRace;
  Live().iGroupRunsLeft = 4;
  bool asked = false;
  // Runs while the message is open, so both presses arrive before the drivers rotate.
  prompts->onAsk = [&](const PromptRequest&) {
    asked = true;
    press(Qt::LeftButton, 2, g.iColName);
    press(Qt::LeftButton, 3, g.iColCar);
  };
  GruppenRennenNachLauf(false);
  // The handler refers to a local variable and would press again on a later prompt.
  prompts->onAsk = nullptr;
  // Without this check the empty call list would also pass if the message never appeared.
  ASSERT_TRUE(asked);
  EXPECT_TRUE(registers.calls.isEmpty());
  EXPECT_EQ(gLanes[1].sDriverName, "Ben");  // rotated once, after the message
  press(Qt::LeftButton, 2, g.iColName);
  // The same press that was ignored during the message now opens the register, so the block ends
  // with it.
  EXPECT_EQ(registers.calls, QStringList({"Fahrer(1,0,2)"}));
}

TEST_F(MenuTest, LapTimesColumnChoosesTimesOrSpeeds) {
  press(Qt::LeftButton, 1, g.iColLapTimes);
  ASSERT_TRUE(main->mnuRoundTimeV()->isVisible());
  main->mnuRZ_V(1)->trigger();
  EXPECT_TRUE(main->mnuRZ_V(1)->isChecked());
  EXPECT_FALSE(main->mnuRZ_V(0)->isChecked());
  main->mnuRZ_V(0)->trigger();
  EXPECT_TRUE(main->mnuRZ_V(0)->isChecked());
  EXPECT_FALSE(main->mnuRZ_V(1)->isChecked());
  main->mnuRZ_V(0)->trigger();  // choosing the ticked one keeps it
  EXPECT_TRUE(main->mnuRZ_V(0)->isChecked());
}

TEST_F(MenuTest, HeaderPressArmsTheColumnMenuOnlyWithoutAutomaticSize) {
  press(Qt::LeftButton, 0, g.iColTotalTime);
  // The window starts with automatic size on, so the header press only sets the clicked row.
  EXPECT_FALSE(main->vFontMenuColumn().has_value());
  EXPECT_FALSE(main->mnuCol()->isVisible());

  main->mnuSchriftSize()->trigger();
  ASSERT_FALSE(main->mnuSchriftSize()->isChecked());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Schriftarten können auch je Spalte geändert werden!\r\nAuf den Spaltennamen klicken");
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);

  press(Qt::LeftButton, 0, g.iColTotalTime);
  EXPECT_EQ(main->vFontMenuColumn(), g.iColTotalTime);
  EXPECT_TRUE(main->mnuCol()->isVisible());
  EXPECT_EQ(main->mnuColSchriftart()->text(), "Schriftart für Spalte [Gesamtzeit min:sec.]");
  EXPECT_EQ(main->mnuColSchriftartDefault()->text(),
            "Schriftart für Spalte [Gesamtzeit min:sec.] zurücksetzen!");

  // A cancelled dialog changes nothing; a chosen font is the column's and is saved.
  main->mnuColSchriftart()->trigger();
  // No answer was queued, so the dialog was cancelled; size 0 still means that the column has no
  // font of its own.
  EXPECT_EQ(gGridColumns.aColumnFontSize[g.iColTotalTime], 0);
  PromptAnswer a;
  a.font = QFont("Courier", 17);
  prompts->answerWith(a);
  main->mnuColSchriftart()->trigger();
  EXPECT_EQ(gGridColumns.aColumnFontName[g.iColTotalTime], "Courier");
  EXPECT_EQ(gGridColumns.aColumnFontSize[g.iColTotalTime], 17);
  EXPECT_EQ(stored(QString("COL%1").arg(g.iColTotalTime), "FontSize"), "17");
  EXPECT_EQ(main->GridMore()->item(1, g.iColTotalTime)->font().pointSize(), 17)
      << "without the automatic size the column's own font shows";
  // The next dialog starts with the column's font.
  prompts->clear();
  // clear() left no answer, so this dialog is cancelled too; only the font it was offered matters
  // here.
  main->mnuColSchriftart()->trigger();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].font.pointSize(), 17);
  main->mnuColSchriftartDefault()->trigger();
  EXPECT_EQ(gGridColumns.aColumnFontSize[g.iColTotalTime], 0);
  EXPECT_TRUE(gGridColumns.aColumnFontName[g.iColTotalTime].isEmpty());
  // The reset is saved as "0"; the key is not removed.
  EXPECT_EQ(stored(QString("COL%1").arg(g.iColTotalTime), "FontSize"), "0");

  // Ticking the automatic size again asks nothing.
  prompts->clear();
  main->mnuSchriftSize()->trigger();
  EXPECT_TRUE(main->mnuSchriftSize()->isChecked());
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(MenuTest, ClassFontsThroughTheFontDialog) {
  // An empty name and size 0 force the starting values from ClassFontStart, Arial at 8 points.
  gGridColumns.aClassFontName[0].clear();
  gGridColumns.aClassFontSize[0] = 0;
  main->mnuText()->trigger();  // cancelled
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::Font);
  EXPECT_EQ(prompts->asked()[0].font.family(), "Arial");
  EXPECT_EQ(prompts->asked()[0].font.pointSize(), 8);
  EXPECT_EQ(gGridColumns.aClassFontSize[0], 8) << "size 0 became 8 though cancelled";
  EXPECT_TRUE(gGridColumns.aClassFontName[0].isEmpty());
  EXPECT_EQ(stored("Font", "Text"), "<fehlt>") << "a cancel saves nothing";

  PromptAnswer a;
  a.font = QFont("Times", 13);
  prompts->answerWith(a);
  main->mnuZeiten()->trigger();
  // Index 2 is the class for times, saved under "Zeit"; index 0 is the one for text.
  EXPECT_EQ(gGridColumns.aClassFontName[2], "Times");
  EXPECT_EQ(gGridColumns.aClassFontSize[2], 13);
  EXPECT_EQ(stored("Font", "Zeit"), "Times");
}

TEST_F(MenuTest, LaneColoursFromTheColourDialog) {
  Live().bLapChart = true;
  main->InitChart();
  // The series colours are indexed by lane, so entry 2 must exist before it is read below.
  ASSERT_GT(main->chartModel().seriesColor.size(), 2u);
  press(Qt::RightButton, 2, g.iColTotalTime);
  const QColor nameBack = cellBack(2, g.iColName);
  const int32_t fore = gLanes[2].lForeColor;

  // Cancelled: nothing changes, nothing is saved.
  main->mnuFarbe(2)->trigger();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::Color);
  EXPECT_EQ(prompts->asked()[0].color, QColor(Qt::black));
  EXPECT_EQ(cellBack(2, g.iColName), nameBack);
  EXPECT_EQ(stored("BackColor", "Spur2"), "<fehlt>");

  PromptAnswer red;
  red.color = QColor(255, 0, 0);
  prompts->answerWith(red);
  main->mnuFarbe(2)->trigger();
  // Colours are kept with red in the lowest byte: QColor(255, 0, 0) becomes 0x0000FF and is stored
  // as "255".
  EXPECT_EQ(gLanes[2].lBackColor, 0x0000FF);
  EXPECT_EQ(gLanes[2].lForeColor, fore);
  EXPECT_EQ(cellBack(2, g.iColName), QColor(255, 0, 0));
  EXPECT_EQ(cellBack(2, g.iColLane), QColor(255, 0, 0));
  EXPECT_EQ(stored("BackColor", "Spur2"), QString::number(0x0000FF));
  EXPECT_EQ(main->chartModel().seriesColor[2], 0x0000FF);

  // The dialog starts where it was left; black is stored but leaves the cells.
  prompts->clear();
  PromptAnswer black;
  black.color = QColor(0, 0, 0);
  prompts->answerWith(black);
  main->mnuFarbe(2)->trigger();
  EXPECT_EQ(prompts->asked()[0].color, QColor(255, 0, 0));
  EXPECT_EQ(gLanes[2].lBackColor, 0);
  // A background of 0 is not painted, so the cells keep the red from before although the lane and
  // the setting now hold 0.
  EXPECT_EQ(cellBack(2, g.iColName), QColor(255, 0, 0));
  EXPECT_EQ(stored("BackColor", "Spur2"), "0");
  EXPECT_EQ(main->chartModel().seriesColor[2], 0) << "the chart series turns black";

  // Text colour of another lane, then the reset.
  press(Qt::RightButton, 3, g.iColTotalTime);
  PromptAnswer green;
  green.color = QColor(0, 255, 0);
  prompts->answerWith(green);
  main->mnuFarbe(1)->trigger();
  EXPECT_EQ(gLanes[3].lForeColor, 0x00FF00);
  EXPECT_EQ(main->GridMore()->item(3, g.iColName)->foreground().color(), QColor(0, 255, 0));
  // Entry 2 sets the background and entry 1 the text colour of the clicked lane, while entry 3
  // resets beyond it: row 3 was clicked, yet lane 2 gets its background back too, and the result
  // is saved.
  main->mnuFarbe(3)->trigger();
  EXPECT_EQ(gLanes[2].lBackColor, 0x00FF00);
  EXPECT_EQ(gLanes[3].lForeColor, 0x0000FF);
  EXPECT_EQ(stored("BackColor", "Spur2"), QString::number(0x00FF00));
}

TEST_F(MenuTest, AColourForTheHeaderRowChangesNoLane) {
  press(Qt::RightButton, 0, g.iColTotalTime);
  // Makes sure the header really became the clicked row; otherwise the colour action would be
  // tried on another row.
  ASSERT_EQ(Live().iClickedRow, 0);
  main->mnuFarbe(1)->trigger();
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(MenuTest, LeavingTheGridSavesItsColumnWidths) {
  // Focus changes reach widgets only in the active window, and the saving hangs on the grid losing
  // focus.
  QApplication::setActiveWindow(main.get());
  press(Qt::LeftButton, 2, g.iColTotalTime);
  ASSERT_TRUE(main->GridMore()->hasFocus());
  main->GridMore()->setColumnWidth(g.iColTotalTime, 123);
  main->txPauseSetFocus()->setFocus();
  // Widths are stored at 15 units per pixel, so 123 pixels are saved as "1845" under the column's
  // number.
  EXPECT_EQ(GetUserSetting(ProgramFileName(), "frmMainGridMore", QString::number(g.iColTotalTime),
                           "<fehlt>"),
            QString::number(123 * 15));
}

}  // namespace

// The control-unit settings dialog: its rules on virtual time with a fake port, and the window
// offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "controlunit/cucommands.h"
#include "controlunit/cudialog.h"
#include "controlunit/cudialogwindow.h"
#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "controlunit/cuservice.h"
#include "core/hardware.h"
#include "core/screenlayout.h"
#include "race/model.h"
#include "tests/controlunit/cutest.h"
#include "tests/controlunit/fakeport.h"

namespace {

using namespace frmCUDialog;

// A car register of rows 1..n with columns 1..7.
class FixtureCars : public CuCarTable {
 public:
  int32_t GetRowCount() override { return static_cast<int32_t>(rows.size()); }
  QString GetCellText(int32_t row, int32_t col) override {
    if (row < 1 || row > GetRowCount() || col < 1 || col > 7) return QString();
    return rows[row - 1][col - 1];
  }
  // name, fuel, brake, speed
  void add(const QString& name, const QString& fuel, const QString& brake, const QString& speed) {
    rows.push_back({QStringLiteral("id"), name, "", "", fuel, brake, speed});
  }
  std::vector<std::array<QString, 7>> rows;
};

class CuDialogTest : public CuTest {
 protected:
  void SetUp() override {
    CuTest::SetUp();
    SetCuPort(&port);
    Timer1DRZ().setEnabled(false);
  }
  void TearDown() override {
    ResetControlUnitLink();
    CuTest::TearDown();
  }
  void ack() { DRZ_Receive(QLatin1Char('J')); }
  // Acknowledges each command as soon as it is written, until nothing waits.
  void ackAll() {
    for (int i = 0; i < 100 && CuCommandsQueued() > 0; ++i) {
      time->advanceMs(1000);
      ack();
    }
  }
  // The commands written (whole ones only, not the rests after "J").
  QStringList commands() const {
    QStringList out;
    for (const QString& t : port.texts()) {
      if (t.startsWith("\"J")) out << t;
    }
    out.removeDuplicates();
    return out;
  }
  FakeCuPort port;
  CuDialogModel& m() { return CuDialog(); }
};

TEST_F(CuDialogTest, PercentToLevelAtEveryBandEdge) {
  const int bands[16][2] = {{0, 3},   {4, 9},   {10, 16}, {17, 23}, {24, 30}, {31, 36},
                            {37, 43}, {44, 49}, {50, 56}, {57, 63}, {64, 70}, {71, 76},
                            {77, 83}, {84, 89}, {90, 96}, {97, 100}};
  for (int level = 0; level < 16; ++level) {
    EXPECT_EQ(PercentToLevel(bands[level][0]), level) << bands[level][0];
    EXPECT_EQ(PercentToLevel(bands[level][1]), level) << bands[level][1];
  }
  EXPECT_EQ(PercentToLevel(60), 9);
  EXPECT_EQ(PercentToLevel(200), 30);  // the command cuts it to 15
}

TEST_F(CuDialogTest, SetztenSendsTheTickedCarsInOrderAndMarksThemOk) {
  m().txt = {"60", "50", ""};  // an empty box is not sent
  m().chkCar[3] = true;
  m().chkCar[0] = true;
  cmd_Click(0);
  EXPECT_FALSE(m().cmd0Enabled);
  EXPECT_EQ(m().chkCarCaption[0], QStringLiteral("Auto ID 1"));
  cmd_Click(0);  // a second press while the first waits does nothing
  time->advanceMs(1000);
  ack();
  EXPECT_EQ(m().chkCarCaption[0], QStringLiteral("Auto ID 1"));
  time->advanceMs(1000);
  ack();
  EXPECT_EQ(m().chkCarCaption[0], QStringLiteral("Auto ok!"));
  EXPECT_EQ(m().chkCarCaption[3], QStringLiteral("Auto ID 4"));
  ackAll();
  EXPECT_EQ(commands(), QStringList({BuildCuCommand(0, 0, 9, 2), BuildCuCommand(1, 0, 8, 2),
                                     BuildCuCommand(0, 3, 9, 2), BuildCuCommand(1, 3, 8, 2)}));
  EXPECT_EQ(m().chkCarCaption[3], QStringLiteral("Auto ok!"));
  EXPECT_TRUE(m().cmd0Enabled);
  // 0 % is sent as level 0; a cleared "Aktive" column is not.
  port.writes.clear();
  m().txt = {"0", "100", "30"};
  m().chk[1] = false;
  m().chkCar.fill(false);
  m().chkCar[5] = true;
  cmd_Click(0);
  ackAll();
  EXPECT_EQ(commands(), QStringList({BuildCuCommand(0, 5, 0, 2), BuildCuCommand(2, 5, 4, 2)}));
}

TEST_F(CuDialogTest, AllColumnsOffOnlyRecaptionsAndAnUnansweredCarKeepsItsCaption) {
  m().chk = {false, false, false};
  m().chkCar[1] = true;
  cmd_Click(0);
  EXPECT_TRUE(port.writes.empty());
  EXPECT_EQ(m().chkCarCaption[1], QStringLiteral("Auto ok!"));
  m().chk = {true, false, false};
  cmd_Click(0);
  time->advanceSeconds(10);  // no "J": given up
  EXPECT_EQ(m().chkCarCaption[1], QStringLiteral("Auto ID 2"));
  EXPECT_TRUE(m().cmd0Enabled);
}

TEST_F(CuDialogTest, WechselnTicksAndClearsAllCars) {
  cmd_Click(1);
  EXPECT_EQ(m().chkCar, (std::array<bool, 6>{true, true, true, true, true, true}));
  EXPECT_EQ(m().cmd1Tag, QStringLiteral("AN"));
  cmd_Click(1);
  EXPECT_EQ(m().chkCar, (std::array<bool, 6>{}));
  EXPECT_TRUE(m().cmd1Tag.isEmpty());
}

TEST_F(CuDialogTest, CarRegisterValuesByTheLanesCarNames) {
  FixtureCars cars;
  cars.add("Ferrari", "100", "", "80");
  cars.add("Porsche", "50", "50", "50");
  cars.add("Ferrari", "10", "10", "10");  // the first of two equal names wins
  cars.add("BMW", "abc", "", "200");      // no number: not sent; 200 % is level 15
  cars.add("ferrari", "1", "1", "1");     // case counts
  cars.add("Opel", "0", "30", "");        // the last row is searched too
  SetCuCarTable(&cars);
  const char* const names[7] = {"", "Ferrari", "", "Audi", "Porsche", "BMW", "Opel"};
  for (int lane = 1; lane <= 6; ++lane)
    GridCell(static_cast<int16_t>(lane), gGridColumns.iColCar).sText = names[lane];
  lane(4).bInactive = true;
  m().chkCarManager = true;
  m().chkCar.fill(false);  // the car boxes play no part here
  cmd_Click(0);
  ackAll();
  EXPECT_EQ(commands(), QStringList({BuildCuCommand(0, 0, 12, 2), BuildCuCommand(2, 0, 15, 2),
                                     BuildCuCommand(0, 4, 15, 2), BuildCuCommand(1, 5, 4, 2),
                                     BuildCuCommand(2, 5, 0, 2)}));
  EXPECT_EQ(m().chkCarCaption[0], QStringLiteral("Ferrari:80,-1,100"));
  EXPECT_EQ(m().chkCarCaption[1], QStringLiteral("Auto ID 2"));
  EXPECT_EQ(m().chkCarCaption[2], QStringLiteral("Auto ID 3"));
  EXPECT_EQ(m().chkCarCaption[3], QStringLiteral("Auto ID 4"));
  EXPECT_EQ(m().chkCarCaption[4], QStringLiteral("BMW:200,-1,-1"));
  EXPECT_EQ(m().chkCarCaption[5], QStringLiteral("Opel:-1,30,0"));
}

TEST_F(CuDialogTest, RefillStatesOneTwoZeroNoEarlierThanTwoSecondsAfterTheFill) {
  ControlUnitRecord& cu = gControlUnit[1];
  txtTankV_Change("2");
  cu.aTankState[0] = 1;
  cu.aTankState[1] = 1;
  lane(2).bInactive = true;
  time->advanceMs(500);  // the tick: car 0's fill is queued
  EXPECT_EQ(cu.aTankState[0], 2);
  EXPECT_EQ(cu.aTankState[1], 1);
  time->advanceMs(1000);
  EXPECT_EQ(port.texts(), QStringList{BuildCuCommand(2, 0, 15, 2)});
  ack();
  time->advanceMs(1999);
  EXPECT_EQ(cu.aTankState[0], 2);
  EXPECT_FALSE(TimerTankV().running());  // no tick overlaps the running one
  time->advanceMs(1);
  EXPECT_EQ(cu.aTankState[0], 0);
  EXPECT_TRUE(TimerTankV().running());
  EXPECT_EQ(cu.aTankState[1], 1);  // a deactivated lane's refill stays due
  // A decided race sends no refill; it stays due.
  Live().bRaceOver = true;
  cu.aTankState[2] = 1;
  port.writes.clear();
  time->advanceSeconds(5);
  EXPECT_TRUE(port.writes.empty());
  EXPECT_EQ(cu.aTankState[2], 1);
  EXPECT_TRUE(TimerTankV().running());
}

TEST_F(CuDialogTest, TheFactorBoxAndBar) {
  ControlUnitRecord& cu = gControlUnit[1];
  EXPECT_EQ(cu.iVirtualTankFactor, 0);
  EXPECT_FALSE(TimerTankV().running());
  cu.aRefuelCount[3] = 2;
  cu.aLastFuel[3] = 4;
  txtTankV_Change("3");
  EXPECT_EQ(cu.iVirtualTankFactor, 3);
  EXPECT_EQ(m().VScrollTankV, 3);
  EXPECT_EQ(cu.aRefuelCount[3], 0);
  EXPECT_EQ(cu.aLastFuel[3], 16);
  EXPECT_TRUE(TimerTankV().running());
  txtTankV_Change("0");
  EXPECT_EQ(m().txtTankV, QStringLiteral("1"));
  EXPECT_EQ(cu.iVirtualTankFactor, 1);
  EXPECT_EQ(m().VScrollTankV, 3);  // out of range: the bar stays
  VScrollTankV_Change(42);
  EXPECT_EQ(m().txtTankV, QStringLiteral("42"));
  EXPECT_EQ(cu.iVirtualTankFactor, 42);
  // A factor of 1 leaves the timer running but idle.
  txtTankV_Change("1");
  cu.aTankState[0] = 1;
  time->advanceSeconds(3);
  EXPECT_TRUE(port.writes.empty());
  EXPECT_TRUE(TimerTankV().running());
}

TEST_F(CuDialogTest, PercentBoxesAndBarsKeepInStep) {
  EXPECT_EQ(m().Scroll, (std::array<int, 3>{60, 60, 60}));
  m().txt[0] = "250";
  txt_LostFocus(0);
  EXPECT_EQ(m().txt[0], QStringLiteral("100"));
  EXPECT_EQ(m().Scroll[0], 100);
  m().txt[1] = "007";
  txt_LostFocus(1);
  EXPECT_EQ(m().txt[1], QStringLiteral("7"));
  m().txt[2] = "";
  txt_LostFocus(2);
  EXPECT_EQ(m().Scroll[2], 0);
  EXPECT_EQ(m().txt[2], QStringLiteral("0"));
  Scroll_Change(1, 35);
  EXPECT_EQ(m().txt[1], QStringLiteral("35"));
  for (int key : {int{'0'}, int{'9'}, 8, 13}) EXPECT_TRUE(PercentKeyAllowed(key));
  for (int key : {int{'a'}, int{'-'}, int{','}, int{' '}, 127})
    EXPECT_FALSE(PercentKeyAllowed(key));
}

TEST_F(CuDialogTest, TankResetWaitsThenRelaysTheTankColumn) {
  ControlUnitService service;
  SetControlUnitLink(&service);
  CUDialog_Visible(true);
  EXPECT_TRUE(service.CUDialog_IsVisible());
  EXPECT_TRUE(m().cmd3Enabled);
  cmd_Click(3);
  EXPECT_EQ(port.texts(), QStringList{"\"J60921$"});
  EXPECT_FALSE(m().cmd3Enabled);
  CuDialog_Activate();  // an activation meanwhile does not unlock it
  EXPECT_FALSE(m().cmd3Enabled);
  cmd_Click(3);  // locked while it waits
  EXPECT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(fakes.log.count("IntGridMorePlayerTank"), 0);
  ack();
  EXPECT_EQ(fakes.log.count("IntGridMorePlayerTank"), 1);
  EXPECT_TRUE(m().cmd3Enabled);
  // With a position tower the button is off at every activation.
  gControlUnit[1].bPositionTower = true;
  CuDialog_Activate();
  EXPECT_FALSE(m().cmd3Enabled);
  // The engine's calls arrive at the link.
  port.writes.clear();
  ControlUnit().SETTower(7);
  EXPECT_EQ(port.texts(), QStringList{BuildCuCommand(17, 7, 0, 1)});
  ack();
  ack();
  ControlUnit().SETCUStart_Reset();
  EXPECT_EQ(port.texts().last(), QStringLiteral("\"J60921$"));
  ack();
  ControlUnit().CUDialog_Visible(false);
  EXPECT_FALSE(service.CUDialog_IsVisible());
  SetControlUnitLink(nullptr);
}

TEST_F(CuDialogTest, TheWindowOffscreen) {
  FrmCUDialog w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Control Unit Einstellungen"));
  // The design's size, widened only as far as its title needs.
  EXPECT_EQ(w.size(), QSize(std::max(273, CuDialogTitleWidth(w.windowTitle())), 574));
  EXPECT_EQ(w.chkCar[0]->text(), QStringLiteral("Auto ID 1"));
  EXPECT_EQ(w.Scroll[0]->value(), 60);
  EXPECT_FALSE(w.cmd[2]->isVisible());
  CUDialog_Visible(true);
  ASSERT_TRUE(w.isVisible());
  // Only digits reach the box; focus out limits to 100 and moves the bar.
  w.txt[0]->setFocus();
  w.txt[0]->clear();
  QTest::keyClicks(w.txt[0], QStringLiteral("1a2-9"));
  EXPECT_EQ(w.txt[0]->text(), QStringLiteral("129"));
  w.txt[1]->setFocus();
  w.txt[0]->clearFocus();
  frmCUDialog::txt_LostFocus(0);
  EXPECT_EQ(w.txt[0]->text(), QStringLiteral("100"));
  EXPECT_EQ(w.Scroll[0]->value(), 100);
  w.Scroll[1]->setValue(45);
  EXPECT_EQ(w.txt[1]->text(), QStringLiteral("45"));
  w.VScrollTankV->setValue(12);
  EXPECT_EQ(w.txtTankV->text(), QStringLiteral("12"));
  EXPECT_EQ(gControlUnit[1].iVirtualTankFactor, 12);
  w.cmd[1]->click();
  EXPECT_TRUE(w.chkCar[5]->isChecked());
  w.cmd[1]->click();
  // "&setzten" for one car: locked until the unit has acknowledged, then "Auto ok!".
  w.chkCar[2]->click();
  w.chk[1]->click();
  w.chk[2]->click();
  w.cmd[0]->click();
  EXPECT_FALSE(w.cmd[0]->isEnabled());
  time->advanceMs(1000);
  EXPECT_EQ(commands(), QStringList{BuildCuCommand(0, 2, 15, 2)});
  ack();
  EXPECT_TRUE(w.cmd[0]->isEnabled());
  EXPECT_EQ(w.chkCar[2]->text(), QStringLiteral("Auto ok!"));
  EXPECT_EQ(w.chkCar[1]->text(), QStringLiteral("Auto ID 2"));
  // Closing only hides.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(CuDialog().bVisible);
}

TEST_F(CuDialogTest, TheWindowTakesCtrlAShortcutsAndOneResetPerDoubleClick) {
  ControlUnitService service;
  SetControlUnitLink(&service);
  FrmCUDialog w;
  CUDialog_Visible(true);
  ASSERT_TRUE(w.isVisible());
  w.activateWindow();
  // Ctrl+A selects the old value: what is typed then replaces it.
  for (QLineEdit* box : {w.txt[0], w.txtTankV}) {
    box->setFocus();
    box->setText(QStringLiteral("60"));
    box->setCursorPosition(2);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("7"));
    EXPECT_EQ(box->text(), QStringLiteral("7"));
  }
  // "&setzten" by its shortcut, with 999 still in a box that kept the focus: sent as 100 %.
  w.txt[0]->setFocus();
  w.txt[0]->setText(QStringLiteral("999"));
  m().txt[0] = QStringLiteral("999");
  m().txt[1].clear();
  m().txt[2].clear();
  w.chkCar[0]->setChecked(true);
  frmCUDialog::cmd_Click(0);
  time->advanceMs(1000);
  EXPECT_EQ(w.txt[0]->text(), QStringLiteral("100"));
  EXPECT_EQ(commands(), QStringList{BuildCuCommand(0, 0, 15, 2)});
  ackAll();
  // A double click on "&Tank zurücksetzen" with a unit that answers at once: one reset.
  // The clicks carry the input clock's stamps, as the display server gives them.
  port.writes.clear();
  ASSERT_TRUE(w.cmd[3]->isEnabled());
  QWindow* win = w.windowHandle();
  const QPoint reset = w.cmd[3]->mapTo(&w, w.cmd[3]->rect().center());
  const auto click = [&](int stamp) {
    QTest::lastMouseTimestamp = static_cast<ulong>(stamp - 1);
    QTest::mousePress(win, Qt::LeftButton, {}, reset);
    QTest::lastMouseTimestamp = static_cast<ulong>(stamp);
    QTest::mouseRelease(win, Qt::LeftButton, {}, reset);
  };
  const auto resets = [this] {
    return port.texts().filter(QRegularExpression(QStringLiteral("^\"J60921\\$$"))).size();
  };
  click(50000);
  EXPECT_EQ(resets(), 1);
  ack();
  ASSERT_TRUE(w.cmd[3]->isEnabled());
  time->advanceMs(100);
  click(50080);  // the double click's second
  EXPECT_EQ(resets(), 1);
  // A later click is a new reset.
  time->advanceMs(QApplication::doubleClickInterval() + 1);
  click(50080 + QApplication::doubleClickInterval() + 200);
  EXPECT_EQ(resets(), 2);
  ack();
  w.close();
  SetControlUnitLink(nullptr);
}

// Tab and Shift+Tab type nothing: they move on from every box that takes numbers, the
// value typed in it kept.
TEST_F(CuDialogTest, TabMovesOnFromEveryNumberBox) {
  FrmCUDialog w;
  CUDialog_Visible(true);
  ASSERT_TRUE(w.isVisible());
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  const std::pair<QLineEdit*, const char*> boxes[] = {
      {w.txt[0], "Speed"}, {w.txt[1], "Brake"}, {w.txt[2], "Fuel"}, {w.txtTankV, "factor"}};
  for (const auto& [box, name] : boxes) {
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      SCOPED_TRACE(std::string(name) + (key == Qt::Key_Tab ? " Tab" : " Shift+Tab"));
      box->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), box);
      box->clear();
      QTest::keyClicks(box, QStringLiteral("5"));
      QTest::keyClick(box, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_NE(QApplication::focusWidget(), box) << "the focus stayed";
      EXPECT_EQ(box->text(), QStringLiteral("5"));
    }
  }
  w.close();
}

}  // namespace

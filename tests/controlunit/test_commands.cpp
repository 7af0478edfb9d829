// The program commands on virtual time with a fake port, and one exchange over a pty.
#include <gtest/gtest.h>

#include <QFile>

#include "controlunit/cucommands.h"
#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cureceive.h"
#include "core/hardware.h"
#include "tests/controlunit/cutest.h"
#include "tests/controlunit/fakeport.h"
#include "tests/controlunit/ptytest.h"

namespace {

using Ms = std::vector<int64_t>;

// Drives the command functions on virtual time against a fake port, then once over a
// pseudo-terminal. A test queues commands, moves the clock and feeds in "J" by hand, and compares
// the texts and times of the writes. A command goes out whole and is repeated until a "J" brings
// out its rest, the text without its first two characters, or until it is given up. Results land
// in done in the order the commands end, so its length also shows that no callback ran twice.
class CuCommands : public CuTest {
 protected:
  void SetUp() override {
    CuTest::SetUp();
    SetCuPort(&port);
    // Write times are compared relative to this moment, so it is taken before a test moves the
    // clock.
    t0 = time->now();
  }
  void TearDown() override {
    ResetControlUnitLink();
    CuTest::TearDown();
  }
  // Goes straight to the receiver, past the port, so the reaction has happened when this returns,
  // with no virtual time passed.
  void ack() { DRZ_Receive(QLatin1Char('J')); }
  QString errorLog() const {
    QFile f(dataFolder() + "/talmeko-error.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

  FakeCuPort port;
  Ticks t0 = 0;
  std::vector<bool> done;
  CuDone record() {
    return [this](bool ok) { done.push_back(ok); };
  }
};

TEST_F(CuCommands, CarMinusOneWritesSixCarsAtOnce) {
  EXPECT_TRUE(SETSpeed(7, -1, record()));
  QStringList expected;
  for (int car = 0; car <= 5; ++car) expected << BuildCuCommand(0, car, 7, 2);
  EXPECT_EQ(port.texts(), expected);
  // Ms(6, 0) is six zeros, one per car: all are written with no wait and no "J", and the callback
  // has already run.
  EXPECT_EQ(port.msAfter(t0), Ms(6, 0));
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_EQ(CuCommandsQueued(), 0);
}

TEST_F(CuCommands, OneCarCommandIsFirstWrittenAfterASecondThenItsRestOnJ) {
  SETTank(20, 3, record());
  time->advanceMs(999);
  EXPECT_TRUE(port.writes.empty());
  time->advanceMs(1);
  // The tank value 20 goes out as 15, the highest level.
  const QString cmd = BuildCuCommand(2, 3, 15, 2);
  EXPECT_EQ(port.texts(), QStringList{cmd});
  ack();
  EXPECT_EQ(port.texts(), QStringList({cmd, cmd.mid(2)}));
  EXPECT_EQ(done, std::vector<bool>{true});
  time->advanceSeconds(5);
  EXPECT_EQ(port.writes.size(), 2u);
  // "J" with nothing waiting writes nothing.
  ack();
  EXPECT_EQ(port.writes.size(), 2u);
  // A "J" before the first write ends the wait unwritten, but the rest still goes out once.
  SETBrake(5, 0, record());
  ack();
  EXPECT_EQ(port.texts().last(), BuildCuCommand(1, 0, 5, 2).mid(2));
  // Long enough for the first write, due after one second, to show up if the early "J" had not
  // ended the wait.
  time->advanceSeconds(3);
  EXPECT_EQ(port.writes.size(), 3u);
}

TEST_F(CuCommands, ResendPeriodsAndTheGiveUpAfterTenSeconds) {
  SETBrake(5, 0, record());  // car 0
  SETSpeed(9, 4, record());
  time->advanceSeconds(10);
  // The tenth second brings the give-up instead of a tenth write. Only then does the speed start
  // its own wait, so its first write comes at 11000, not 1000.
  EXPECT_EQ(port.msAfter(t0), Ms({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
  EXPECT_EQ(port.texts().first(), BuildCuCommand(1, 0, 5, 2));
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_TRUE(errorLog().contains("Fehler im Unterprogramm: SETBrake(5, 0)\tFehlernummer: 68"));
  EXPECT_TRUE(prompts->asked().empty());
  // The queue goes on with the speed: every 2 s.
  port.writes.clear();
  time->advanceSeconds(10);
  EXPECT_EQ(port.msAfter(t0), Ms({11000, 13000, 15000, 17000, 19000}));
  EXPECT_EQ(port.texts().first(), BuildCuCommand(0, 4, 9, 2));
  EXPECT_EQ(done, std::vector<bool>({false, false}));
  EXPECT_EQ(CuCommandsQueued(), 0);
}

TEST_F(CuCommands, ResetsAreWrittenAtOnceThenEverySecond) {
  SETCUStart_Reset(record());
  EXPECT_EQ(port.texts(), QStringList{"\"J60921$"});
  time->advanceMs(2500);
  EXPECT_EQ(port.msAfter(t0), Ms({0, 1000, 2000}));
  ack();
  EXPECT_EQ(port.texts().last(), QStringLiteral("60921$"));
  SETCUReset(record());
  EXPECT_EQ(port.texts().last(), QStringLiteral("\"J3?013$"));
  ack();
  EXPECT_EQ(done, std::vector<bool>({true, true}));
}

TEST_F(CuCommands, TowerPairsWithNoPollBetween) {
  gControlUnit[1].bPositionTower = true;
  Timer1DRZ().setEnabled(true);
  // The count goes out as two halves of four bits: 33 is 2 * 16 + 1. From 200 on, these cases keep
  // only the last two digits plus 100: 205 becomes 105 = 6 * 16 + 9, and 1234 becomes 134 = 8 * 16
  // + 6. 199 still goes out as it is.
  const struct {
    int laps, high, low;
  } cases[] = {{33, 2, 1}, {205, 6, 9}, {1234, 8, 6}, {199, 12, 7}, {0, 0, 0}};
  for (const auto& c : cases) {
    port.writes.clear();
    SETTower(c.laps, record());
    const QString high = BuildCuCommand(17, 7, c.high, 1);
    const QString low = BuildCuCommand(18, 7, c.low, 1);
    EXPECT_EQ(port.texts(), QStringList{high}) << c.laps;
    EXPECT_FALSE(Timer1DRZ().enabled());
    ack();
    // One "J" brings out both the high half's rest and the whole low half. Polling stays off until
    // the low half is acknowledged too.
    EXPECT_EQ(port.texts(), QStringList({high, high.mid(2), low})) << c.laps;
    EXPECT_FALSE(Timer1DRZ().enabled());
    ack();
    EXPECT_EQ(port.texts(), QStringList({high, high.mid(2), low, low.mid(2)})) << c.laps;
    EXPECT_TRUE(Timer1DRZ().enabled());
  }
  // The low half's resends keep the deadline its high half left.
  port.writes.clear();
  const Ticks start = time->now();
  SETTower(33);
  time->advanceMs(1500);
  ack();
  time->advanceMs(600);
  // The "J" at 1500 writes the high half's rest and the low half together. The low half is
  // repeated at 2000, only 500 ms later, because the resend due from the first half still stands.
  EXPECT_EQ(port.msAfter(start), Ms({0, 1000, 1500, 1500, 2000}));
  // With the tower off nothing goes out.
  ack();
  gControlUnit[1].bPositionTower = false;
  port.writes.clear();
  SETTower(10);
  time->advanceSeconds(3);
  EXPECT_FALSE(port.texts().join("").contains("J"));
  // 3000 ms at one poll every 100 ms.
  EXPECT_EQ(port.writes.size(), 30u);  // only the polls
}

TEST_F(CuCommands, QueuedCommandsGoInOrderAndTowerCountsCoalesce) {
  gControlUnit[1].bPositionTower = true;
  SETTank(10, 1, record());
  SETBrake(3, 2, record());
  SETTower(10);
  SETTower(11);
  SETTower(12);
  // Five calls leave four entries: tank, brake and the two halves of a single tower count. The
  // last count wins, so 12 goes out as 0 and 12.
  EXPECT_EQ(CuCommandsQueued(), 4);
  time->advanceMs(1000);
  ack();
  time->advanceMs(1000);
  ack();
  ack();
  ack();
  EXPECT_EQ(port.texts(),
            QStringList({BuildCuCommand(2, 1, 10, 2), BuildCuCommand(2, 1, 10, 2).mid(2),
                         BuildCuCommand(1, 2, 3, 2), BuildCuCommand(1, 2, 3, 2).mid(2),
                         BuildCuCommand(17, 7, 0, 1), BuildCuCommand(17, 7, 0, 1).mid(2),
                         BuildCuCommand(18, 7, 12, 1), BuildCuCommand(18, 7, 12, 1).mid(2)}));
  EXPECT_EQ(done, std::vector<bool>({true, true}));
  EXPECT_EQ(CuCommandsQueued(), 0);
}

TEST_F(CuCommands, AGivenUpTowerHalfDropsItsPartnerAndPollsAgain) {
  gControlUnit[1].bPositionTower = true;
  Timer1DRZ().setEnabled(true);
  SETTower(40, record());
  time->advanceSeconds(10);
  // One result for the pair, although it has two halves. A low half left behind would keep the
  // queue from emptying.
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_EQ(CuCommandsQueued(), 0);
  EXPECT_TRUE(Timer1DRZ().enabled());
}

class CuCommandsPty : public PtyTest {};

TEST_F(CuCommandsPty, TheUnitAcknowledgesOverTheWire) {
  CuSimulator& unit = addUnit(1);
  unit.idle = "#";
  gControlUnit[1].bPositionTower = true;
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(300);
  ASSERT_TRUE(Timer1DRZ().running());
  bool tank = false;
  SETTank(9, 2, [&tank](bool ok) { tank = ok; });
  // Covers the one-second wait before the first write, plus time for the unit's "J" to come back.
  advanceMs(1100);
  EXPECT_TRUE(tank);
  const QString cmd = BuildCuCommand(2, 2, 9, 2);
  EXPECT_TRUE(unit.commands.contains(cmd));
  EXPECT_TRUE(unit.commands.contains(cmd.mid(2)));
  // Drops what came before, so that the prefix check below starts at the tower's first byte. A
  // poll between the halves would break that prefix; polls after them do not matter.
  unit.received.clear();
  frmDRZ::Command1_Click();  // SETTower(33)
  advanceMs(50);
  const QString high = BuildCuCommand(17, 7, 2, 1);
  const QString low = BuildCuCommand(18, 7, 1, 1);
  EXPECT_TRUE(unit.received.startsWith((high + high.mid(2) + low + low.mid(2)).toLatin1()))
      << unit.received.constData();
  EXPECT_TRUE(Timer1DRZ().running());
}

}  // namespace

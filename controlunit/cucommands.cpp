/*
 * Sends commands to the control unit one at a time through a queue in which the head alone is
 * started. Queueing starts the head if nothing is running. From then on a single timer wakes for
 * its next write or its give-up, and an acknowledgement or a give-up removes it and starts the one
 * behind it. The tower's lap count travels as two adjacent entries, which share a deadline and
 * keep the poll timer off until the pair is finished.
 */
#include "controlunit/cucommands.h"

#include <algorithm>
#include <deque>

#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "core/clock.h"
#include "core/errorlog.h"
#include "core/hardware.h"

namespace {

enum class Kind { Car, Reset, TowerHigh, TowerLow };

struct Command {
  Kind kind = Kind::Car;
  QString text;   // the whole command
  QString where;  // for the log: the procedure with its arguments
  int resendMs = 1000;
  int32_t towerLaps = -1;  // the tower pair's lap count
  CuDone done;
  // While waiting:
  bool started = false;
  Ticks startedAt = 0;
  // The next time to write, not the time to give up. The give-up is measured from startedAt, so
  // resends do not extend it.
  Ticks deadline = 0;
};

std::deque<Command> gQueue;
// The tower pair's low half keeps the deadline of its high half.
Ticks gTowerDeadline = 0;

Ticks Now() { return CurrentTimeBackend().now(); }
Ticks Ms(int ms) { return static_cast<Ticks>(ms) * kTicksPerMs; }

void Tick();

// Created on first use, switched off, and not deleted, so it stays usable during static teardown.
// Schedule decides when it runs.
ProgramTimer& Timer() {
  static ProgramTimer* timer = [] {
    auto* t = new ProgramTimer([] { Tick(); });
    t->setEnabled(false);
    return t;
  }();
  return *timer;
}

void Write(const QString& text) { SendToControlUnit(text, MSCommDRZ()); }

// The timer wakes at the head's next resend or its give-up, whichever comes first.
void Schedule() {
  if (gQueue.empty() || !gQueue.front().started) {
    Timer().setEnabled(false);
    return;
  }
  const Command& c = gQueue.front();
  const Ticks next = std::min(c.deadline, c.startedAt + Ms(kCuGiveUpMs));
  // A deadline already past would give a zero or negative wait, so one millisecond is the least.
  // The interval below is rounded up: rounded down, the timer could fire just before the deadline,
  // when Tick finds nothing due.
  const Ticks wait = std::max<Ticks>(kTicksPerMs, next - Now());
  Timer().setInterval(static_cast<int>((wait + kTicksPerMs - 1) / kTicksPerMs));
  Timer().setEnabled(true);
}

// With a head already running this only sets the timer again, so callers need not check first. The
// loop ends as soon as the head is started.
void StartHead() {
  while (!gQueue.empty() && !gQueue.front().started) {
    Command& c = gQueue.front();
    c.started = true;
    c.startedAt = Now();
    // The text from its third character on is kept for CuCommandAcknowledged, which writes it when
    // the "J" arrives.
    Drz().sPendingCommand = c.text.mid(2);
    switch (c.kind) {
      case Kind::Car:
        // First written a second after it starts; a "J" before that ends it unwritten.
        c.deadline = c.startedAt + Ms(1000);
        break;
      case Kind::TowerHigh:
        // No poll between the tower's two commands.
        Timer1DRZ().setEnabled(false);
        gTowerDeadline = c.startedAt + Ms(1000);
        c.deadline = gTowerDeadline;
        Write(c.text);
        break;
      case Kind::TowerLow:
        // Example: the high half starts at 0 ms and is acknowledged at 300 ms. The low half is
        // written at 300 ms and again at 1000 ms, not at 1300 ms.
        c.deadline = gTowerDeadline;
        Write(c.text);
        break;
      case Kind::Reset:
        c.deadline = c.startedAt + Ms(1000);
        Write(c.text);
        break;
    }
  }
  Schedule();
}

// The head is done: acknowledged or given up.
void Finish(bool acknowledged) {
  // Moved out before the pop, because its kind and completion are still needed once the entry is
  // gone.
  Command c = std::move(gQueue.front());
  gQueue.pop_front();
  Drz().sPendingCommand.clear();
  CuDone dropped;
  if (c.kind == Kind::TowerHigh && !acknowledged) {
    // Its low half means nothing alone.
    if (!gQueue.empty() && gQueue.front().kind == Kind::TowerLow) {
      // The caller's completion hangs on the low half, so it is saved before the pop and told
      // false below.
      dropped = std::move(gQueue.front().done);
      gQueue.pop_front();
    }
    Timer1DRZ().setEnabled(true);
  } else if (c.kind == Kind::TowerLow) {
    Timer1DRZ().setEnabled(true);
  }
  // The next command starts before the completions run. A completion may queue commands of its
  // own, and these then line up behind the ones already waiting.
  StartHead();
  if (dropped) dropped(false);
  if (c.done) c.done(acknowledged);
}

void Tick() {
  if (gQueue.empty() || !gQueue.front().started) {
    Schedule();
    return;
  }
  Command& c = gQueue.front();
  const Ticks now = Now();
  // Checked before the resend, so nothing is written at the limit itself. A speed command started
  // at 0 s is written at about 1, 3, 5, 7 and 9 s and given up at 10 s.
  if (now - c.startedAt >= Ms(kCuGiveUpMs)) {
    WriteLogFile(c.where, err::kDeviceUnavailable, false);
    Finish(false);
    return;
  }
  if (now >= c.deadline) {
    c.deadline = now + Ms(c.resendMs);
    if (c.kind == Kind::TowerHigh || c.kind == Kind::TowerLow) gTowerDeadline = c.deadline;
    Write(c.text);
  }
  Schedule();
}

void Enqueue(Command c) {
  gQueue.push_back(std::move(c));
  StartHead();
}

int16_t Level(int16_t iWert) { return std::min<int16_t>(iWert, 15); }

void CarCommand(int32_t param, const char* name, int16_t iWert, int16_t IDAuto, int resendMs,
                CuDone done) {
  const int16_t value = Level(iWert);
  // The write to all cars bypasses the queue: no resend, no give-up, and done(true) runs before
  // the call returns, whatever the unit does.
  if (IDAuto == -1) {
    for (int32_t car = 0; car <= 5; ++car) Write(BuildCuCommand(param, car, value, 2));
    if (done) done(true);
    return;
  }
  Command c;
  c.kind = Kind::Car;
  c.text = BuildCuCommand(param, IDAuto, value, 2);
  c.where = QStringLiteral("%1(%2, %3)").arg(QString::fromLatin1(name)).arg(iWert).arg(IDAuto);
  c.resendMs = resendMs;
  c.done = std::move(done);
  Enqueue(std::move(c));
}

void ResetCommand(int32_t param, int32_t car, int32_t value, int32_t repeat, const char* name,
                  CuDone done) {
  Command c;
  c.kind = Kind::Reset;
  c.text = BuildCuCommand(param, car, value, repeat);
  c.where = QString::fromLatin1(name);
  c.done = std::move(done);
  Enqueue(std::move(c));
}

}  // namespace

bool SETSpeed(int16_t iWert, int16_t IDAuto, CuDone done) {
  CarCommand(0, "SETSpeed", iWert, IDAuto, 2000, std::move(done));
  return true;
}

void SETBrake(int16_t iWert, int16_t IDAuto, CuDone done) {
  CarCommand(1, "SETBrake", iWert, IDAuto, 1000, std::move(done));
}

void SETTank(int16_t iWert, int16_t IDAuto, CuDone done) {
  CarCommand(2, "SETTank", iWert, IDAuto, 1000, std::move(done));
}

void SETTower(int32_t iRunde, CuDone done) {
  if (!gControlUnit[1].bPositionTower) {
    if (done) done(false);
    return;
  }
  int32_t laps = std::max<int32_t>(0, iRunde);
  // Keeps the count at 199 or less, so it fits the eight bits split below. Example: 250 becomes
  // 150, binary 10010110, sent as high 9 and low 6.
  if (laps >= 200) laps = 100 + laps % 100;
  const QString bits = LongToBin(laps).rightJustified(8, QLatin1Char('0'));
  const int32_t high = BinToLong(bits.left(4));
  const int32_t low = BinToLong(bits.right(4));

  // A pair still waiting behind others takes the newer count instead of a second pair.
  for (size_t i = 1; i + 1 < gQueue.size(); ++i) {
    Command& h = gQueue[i];
    Command& l = gQueue[i + 1];
    // The search begins at index 1, as the head is already under way. Writing i + 1 < size also
    // copes with an empty queue, where size - 1 would wrap round.
    if (h.kind != Kind::TowerHigh || h.started || l.kind != Kind::TowerLow) continue;
    h.text = BuildCuCommand(17, 7, high, 1);
    l.text = BuildCuCommand(18, 7, low, 1);
    h.towerLaps = l.towerLaps = laps;
    h.where = l.where = QStringLiteral("SETTower(%1)").arg(iRunde);
    // The older count will not be sent any more, so its caller is told false before the newer
    // completion takes the place.
    if (l.done) l.done(false);
    l.done = std::move(done);
    return;
  }
  Command h;
  h.kind = Kind::TowerHigh;
  h.text = BuildCuCommand(17, 7, high, 1);
  h.where = QStringLiteral("SETTower(%1)").arg(iRunde);
  h.towerLaps = laps;
  // Copied before done is set, so only the low half carries the completion and the pair reports
  // once.
  Command l = h;
  l.kind = Kind::TowerLow;
  l.text = BuildCuCommand(18, 7, low, 1);
  l.done = std::move(done);
  // Both halves go in before anything starts, so no other command can come between them.
  gQueue.push_back(std::move(h));
  gQueue.push_back(std::move(l));
  StartHead();
}

void SETCUReset(CuDone done) { ResetCommand(19, 7, 0, 1, "SETCUReset", std::move(done)); }

void SETCUStart_Reset(CuDone done) {
  ResetCommand(6, 0, 9, 2, "SETCUStart_Reset", std::move(done));
}

void CuCommandAcknowledged() {
  DrzModel& drz = Drz();
  const QString rest = drz.sPendingCommand.trimmed();
  drz.sPendingCommand.clear();
  // Nothing waiting: nothing to write.
  if (!rest.isEmpty()) Write(rest);
  // A "J" that arrives with no started command finishes nothing.
  if (!gQueue.empty() && gQueue.front().started) Finish(true);
}

int CuCommandsQueued() { return static_cast<int>(gQueue.size()); }

void ResetCuCommands() {
  gQueue.clear();
  gTowerDeadline = 0;
  Timer().setEnabled(false);
}

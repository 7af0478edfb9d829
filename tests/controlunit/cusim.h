#pragma once
// A small control unit on the master side of a pseudo-terminal: the program opens the slave
// path as its serial port. It answers each poll with the next scripted frame (or its idle
// frame, or nothing), acknowledges program commands with "J" or stays silent, and records
// every byte it received. A unit on a track computes each answer when the poll comes and may
// answer late (on the program's clock, virtual in tests).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

#include "core/clock.h"

class CuSimulator {
 public:
  CuSimulator();
  ~CuSimulator();
  CuSimulator(const CuSimulator&) = delete;
  CuSimulator& operator=(const CuSimulator&) = delete;

  QString slavePath() const { return slavePath_; }
  int masterFd() const { return master_; }

  // Reads what the program wrote (waiting up to waitMs for the first byte) and answers it.
  // True when anything arrived.
  bool service(int waitMs = 0);
  // Writes to the program.
  void send(const QByteArray& bytes);
  // The unit pulled out: its side of the line closes, and the program's reads fail.
  void pullOut();

  std::deque<QByteArray> answers;  // one per poll, in order
  QByteArray idle;                 // answer once the script is used up ("" stays silent)
  bool acknowledge = true;         // answer program commands with "J"
  // When set, answers every poll in place of answers and idle.
  std::function<QByteArray()> onPoll;
  // When set, each answer leaves this many ms after its poll, in the order of the polls.
  std::function<int()> answerDelayMs;

  QByteArray received;  // everything the program wrote
  int polls = 0;
  QStringList commands;  // whole program commands ("\"J....$") and rests ("....$")
  qint64 sentBytes = 0;
  qint64 readBytes = 0;  // all it read (received may be cleared by a test)
  // Kept by the fixture: what the program wrote to this unit's line, and what it took in of
  // what this unit sent.
  qint64 programWrote = 0;
  qint64 programTook = 0;
  bool pulled() const { return master_ < 0; }
  // An answer held back on the clock is due now and not yet sent.
  bool owesNow() const;

 private:
  void parse();
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
  void sendDue();
  QByteArray pending_;
  std::deque<std::pair<Ticks, QByteArray>> late_;
};

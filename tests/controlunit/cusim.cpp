/*
 * Plays the device end of a serial line over a pseudo-terminal. Each service() call first sends
 * held answers that have come due, then reads what has arrived into pending_ and lets parse() cut
 * it into polls and commands. Answers leave at once through send() or wait in late_ for their
 * time, so delayed ones need further service() calls as the clock moves on.
 */
#include "tests/controlunit/cusim.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

CuSimulator::CuSimulator() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  // The program opens a name of this unit's own, gone once it is pulled out, as a device node
  // is: the terminal's number may go to another test running beside this one at once.
  const QString link = QDir::tempPath() + QStringLiteral("/talmeko-cu-") +
                       QUuid::createUuid().toString(QUuid::Id128);
  slavePath_ = QFile::link(QString::fromLocal8Bit(name), link) ? link : QString::fromLocal8Bit(name);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
}

CuSimulator::~CuSimulator() { pullOut(); }

void CuSimulator::pullOut() {
  // When the link could not be made, slavePath_ is the terminal's own device name, which must not
  // be removed.
  if (slavePath_.contains(QStringLiteral("/talmeko-cu-"))) QFile::remove(slavePath_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
}

void CuSimulator::sendDue() {
  const Ticks now = CurrentTimeBackend().now();
  while (!late_.empty() && late_.front().first <= now) {
    send(late_.front().second);
    late_.pop_front();
  }
}

bool CuSimulator::owesNow() const {
  return master_ >= 0 && !late_.empty() && late_.front().first <= CurrentTimeBackend().now();
}

bool CuSimulator::service(int waitMs) {
  if (master_ < 0) return false;
  // A late answer going out counts as activity too, even when nothing is there to read.
  const qint64 before = sentBytes;
  sendDue();
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN)) return sentBytes != before;
  char buf[512];
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    any = true;
    readBytes += n;
    received.append(buf, n);
    pending_.append(buf, n);
  }
  parse();
  return any;
}

void CuSimulator::parse() {
  for (;;) {
    if (pending_.startsWith("\"?")) {
      pending_.remove(0, 2);
      ++polls;
      QByteArray answer = idle;
      if (onPoll) {
        answer = onPoll();
      } else if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      if (answer.isEmpty()) continue;
      if (answerDelayMs) {
        Ticks due = CurrentTimeBackend().now() + answerDelayMs() * kTicksPerMs;
        // Keeps late_ sorted, as sendDue() looks only at the front: a poll at 0 ms delayed by 30
        // and one at 10 ms delayed by 5 both leave at 30.
        if (!late_.empty()) due = std::max(due, late_.back().first);
        late_.emplace_back(due, answer);
        sendDue();
      } else {
        send(answer);
      }
      continue;
    }
    if (pending_.startsWith("\"J")) {
      // This command has a fixed length of eight characters; a shorter piece stays in pending_ for
      // the next read.
      if (pending_.size() < 8) return;
      commands << QString::fromLatin1(pending_.left(8));
      pending_.remove(0, 8);
      if (acknowledge) send("J");
      continue;
    }
    // A lone quote may yet become a poll or a "J" command, so the next byte decides.
    if (pending_.size() == 1 && pending_.at(0) == '"') return;
    const qsizetype end = pending_.indexOf('$');
    if (end < 0) return;
    commands << QString::fromLatin1(pending_.left(end + 1));
    pending_.remove(0, end + 1);
  }
}

void CuSimulator::send(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // A full line or a closed descriptor ends the loop; sentBytes counts just the bytes accepted.
    if (n <= 0) break;
    done += n;
  }
  sentBytes += done;
}

/*
 * Takes laps over TCP: a helper thread owns the sockets and stamps each arrival, and the GUI
 * thread turns the text into lane numbers for the race engine. The two sides share no socket, only
 * a connection id: NetReader posts requests, data and closings as queued calls, and WinsockInput
 * looks the id up in its slots. The slots are parallel vectors counted from 1, where id 0 marks a
 * free one. Opening the port and shutting down block the GUI thread until the helper has finished,
 * while dropping a connection is merely queued. When the slots are full, a newcomer displaces the
 * connection with the lowest standing.
 */
#include "timing/winsock.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cstdint>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <memory>
#include <utility>

#include "core/basic.h"
#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/inikeys.h"
#include "core/lanelimit.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/model.h"
#include "timing/hooks.h"

namespace {

// Made on first use by frmWinsock; resetting it runs the destructor, which waits for the helper
// thread to end.
std::unique_ptr<WinsockInput> gWinsock;
int32_t gWidePort = 0;  // a port above 32767 that the port setting cannot hold

// The caption shows plain text: no control characters, at most the limit.
QString Caption(const QByteArray& piece) {
  // Latin-1 maps each byte to one character, so arbitrary bytes from the network cannot fail to
  // decode.
  QString text = QString::fromLatin1(piece);
  QString out;
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) continue;
    out += c;
    if (out.size() >= WinsockInput::kMaxCaption) break;
  }
  return out;
}

}  // namespace

// The sockets on the helper thread. It accepts, reads and closes; everything it saw goes to
// the input on the GUI thread, each arrival with the clock's reading when it came.
class NetReader final : public QObject {
 public:
  explicit NetReader(WinsockInput* input) : input_(input) {}

  struct Listened {
    bool ok = false;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString text;
    uint16_t port = 0;
  };
  Listened listen(int32_t port) {
    // Created on the first call rather than in the constructor, because the server must belong to
    // the helper thread on which this runs.
    if (!server_) {
      server_ = new QTcpServer(this);
      QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    // Closing the server ends only the listening; connections accepted earlier stay in the map.
    if (server_->isListening()) server_->close();
    Listened r;
    r.ok = server_->listen(QHostAddress::Any, static_cast<quint16>(port));
    r.error = server_->serverError();
    r.text = server_->errorString();
    // The port really bound, which differs from the requested one when that was 0 and the system
    // chose.
    r.port = r.ok ? server_->serverPort() : 0;
    return r;
  }
  // The input let this connection go.
  void abort(int id) {
    // The connection may have closed by itself while this call was queued.
    const auto it = sockets_.find(id);
    if (it == sockets_.end()) return;
    QTcpSocket* socket = it->second;
    sockets_.erase(it);
    // Disconnected before the abort, which would otherwise signal its end at once and run closed()
    // for a connection the input has already dropped.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
  }
  // Must run on the helper thread while its event loop still turns. The sockets are children of
  // the server, so they are deleted first; deleting the server first would leave dangling pointers
  // in the map.
  void shutdown() {
    for (auto& [id, socket] : sockets_) {
      QObject::disconnect(socket, nullptr, this, nullptr);
      socket->abort();
      delete socket;
    }
    sockets_.clear();
    delete server_;
    server_ = nullptr;
  }

 private:
  // A clock that throws gives the stamp 0, so that no exception escapes into Qt's event handling.
  static Ticks Now() {
    try {
      return GetExactSeconds();
    } catch (...) {
      return 0;
    }
  }
  template <typename F>
  void post(F f) {
    // Queued calls from this thread to the input run in the order posted, so a connection's
    // request comes before its data, and its data before its closing. With the input as context,
    // calls still pending when it is destroyed are dropped.
    WinsockInput* input = input_;
    QMetaObject::invokeMethod(
        input, [input, f] { f(input); }, Qt::QueuedConnection);
  }
  void accept() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      // Counting starts at 1, which keeps 0 free as the mark of an empty slot.
      const int id = ++nextId_;
      sockets_[id] = socket;
      const uint16_t peer = socket->peerPort();
      post([id, peer](WinsockInput* in) { in->ConnectionRequest(id, peer); });
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
      QObject::connect(socket, &QTcpSocket::disconnected, this, [this, id] { closed(id); });
      // Bytes that came before readyRead was connected would otherwise lie unread until more
      // arrive.
      if (socket->bytesAvailable() > 0) read(id);
    }
  }
  void read(int id) {
    const Ticks stamp = Now();  // first: the arrival, before anything else
    const auto it = sockets_.find(id);
    if (it == sockets_.end()) return;
    const QByteArray bytes = it->second->readAll();
    if (bytes.isEmpty()) return;
    post([id, bytes, stamp](WinsockInput* in) { in->DataArrival(id, bytes, stamp); });
  }
  void closed(int id) {
    const auto it = sockets_.find(id);
    if (it == sockets_.end()) return;
    QTcpSocket* socket = it->second;
    sockets_.erase(it);
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    post([id](WinsockInput* in) { in->Closed(id); });
  }

  WinsockInput* input_;
  QTcpServer* server_ = nullptr;
  std::map<int, QTcpSocket*> sockets_;
  int nextId_ = 0;
};

// Element 0 of each vector is a filler, so slot numbers start at 1 and 0 can mean "none". The
// reader gets no parent, since an object with a parent cannot be moved to another thread.
WinsockInput::WinsockInput()
    : thread_(new QThread(this)),
      reader_(new NetReader(this)),
      sck_(1, 0),
      peerPort_(1, 0),
      connectedAt_(1, 0),
      lastLap_(1, 0),
      sentText_(1, false) {
  thread_->setObjectName(QStringLiteral("TCP-Runden"));
  reader_->moveToThread(thread_);
  thread_->start();
  // The stamp is the crossing: where the system allows it the thread runs before ordinary
  // work, as the status-line watcher does.
  QMetaObject::invokeMethod(
      reader_,
      [] {
        // Queued to the reader so that pthread_self names the helper thread. If the system
        // refuses, the thread goes on with its ordinary priority.
        sched_param param{};
        param.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
      },
      Qt::QueuedConnection);
}

WinsockInput::~WinsockInput() {
  // The blocking call needs the thread's event loop, so it comes before quit. Only after wait is
  // no code of the reader running, and it can be deleted from this thread.
  QMetaObject::invokeMethod(
      reader_, [this] { reader_->shutdown(); }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  delete reader_;
}

bool WinsockInput::OpenWinSock(int32_t iPort) {
  NetReader::Listened r;
  // Checked before the reader narrows the number to 16 bits, where 65536 would turn into 0. The
  // blocking call is also what lets the lambda write to the local r.
  if (iPort >= 0 && iPort <= 65535) {
    QMetaObject::invokeMethod(
        reader_, [this, &r, iPort] { r = reader_->listen(iPort); }, Qt::BlockingQueuedConnection);
  }
  listening_ = r.port;
  const bool ok = r.ok;
  if (!ok) {
    QString why;
    long number = err::kDeviceUnavailable;
    if (iPort < 0 || iPort > 65535) {
      why = QStringLiteral("Das ist kein TCP-Port (erlaubt sind 2 bis 65535).");
      number = err::kInvalidPropertyValue;
    } else if (r.error == QAbstractSocket::AddressInUseError) {
      why = QStringLiteral("Ein anderes Programm verwendet ihn schon.");
      number = err::kAddressInUse;
    } else if (r.error == QAbstractSocket::SocketAccessError) {
      why = QStringLiteral("Das System erlaubt diesem Programm den Port nicht.");
      number = err::kSocketAccessDenied;
    } else {
      why = QStringLiteral("Das Netzwerk meldet: ") + r.text;
      if (r.error == QAbstractSocket::SocketAddressNotAvailableError)
        number = err::kAddressNotAvailable;
    }
    WriteLogFile(QStringLiteral("OpenWinSock"), number, false);
    MsgBox(QStringLiteral("TCP-Port ") + QString::number(iPort) +
               QStringLiteral(" kann nicht geöffnet werden.\r\n") + why +
               QStringLiteral("\r\n\r\nÜber das Netzwerk kommen keine Runden an. Bitte in den "
                              "Einstellungen einen freien Port wählen (COMPORT=-Port) und "
                              "Talmeko neu starten."),
           vb::OKOnly | vb::Exclamation);
  }
  return ok;
}

uint16_t WinsockInput::port() const { return listening_; }

std::vector<bool> WinsockInput::slotsInUse() const {
  std::vector<bool> out;
  for (size_t i = 1; i < sck_.size(); ++i) out.push_back(sck_[i] != 0);
  return out;
}

int WinsockInput::slotOfPeerPort(uint16_t peerPort) const {
  for (size_t i = 1; i < sck_.size(); ++i) {
    if (sck_[i] && peerPort_[i] == peerPort) return static_cast<int>(i);
  }
  return 0;
}

bool WinsockInput::slotHasSent(int slot) const {
  return slot > 0 && static_cast<size_t>(slot) < sck_.size() && sck_[slot] && sentText_[slot];
}

int WinsockInput::SlotOf(int id) const {
  for (size_t i = 1; i < sck_.size(); ++i) {
    // Id 0 is excluded because it would match the first free slot.
    if (id != 0 && sck_[i] == id) return static_cast<int>(i);
  }
  return 0;
}

int WinsockInput::GivesWay() const {
  // A slot's standing, lowest first to go: text that was never a lap (the oldest first), then
  // nothing sent yet (the newest first: a timing device that connected before the race waits
  // silently for it), then laps (the oldest last lap first).
  auto standing = [this](size_t i) {
    if (lastLap_[i] != 0) return std::pair<int, uint64_t>{2, lastLap_[i]};
    if (sentText_[i]) return std::pair<int, uint64_t>{0, connectedAt_[i]};
    // Subtracting turns the order round: of connections made at events 5 and 9, the one from 9 has
    // the smaller value and goes first.
    return std::pair<int, uint64_t>{1, UINT64_MAX - connectedAt_[i]};
  };
  size_t best = 0;
  for (size_t i = 1; i < sck_.size(); ++i) {
    if (sck_[i] && (best == 0 || standing(i) < standing(best))) best = i;
  }
  return static_cast<int>(best);
}

void WinsockInput::ConnectionRequest(int id, uint16_t peerPort) {
  int inUse = 0;
  for (int s : sck_) inUse += s ? 1 : 0;
  if (inUse >= kMaxConnections) {
    // The log says so once until the clients leave by themselves again.
    if (!evictedLogged_)
      WriteLogFile(QStringLiteral("Sck_ConnectionRequest"), err::kConnectionLimit, false);
    evictedLogged_ = true;
    const auto way = static_cast<size_t>(GivesWay());
    // The slot is emptied at once, so data or a closing of the old connection that is still queued
    // finds no slot and is ignored.
    const int old = std::exchange(sck_[way], 0);
    QMetaObject::invokeMethod(
        reader_, [reader = reader_, old] { reader->abort(old); }, Qt::QueuedConnection);
  }
  // The lowest free slot is reused. The vectors grow only when none is free, and all five
  // together, so that one index fits them all.
  size_t i = 1;
  while (i < sck_.size() && sck_[i]) ++i;
  if (i == sck_.size()) {
    sck_.push_back(0);
    peerPort_.push_back(0);
    connectedAt_.push_back(0);
    lastLap_.push_back(0);
    sentText_.push_back(false);
  }
  sck_[i] = id;
  peerPort_[i] = peerPort;
  // Connections and laps draw on the same counter, which orders them without the clock; a last lap
  // of 0 means none yet.
  connectedAt_[i] = ++events_;
  // The slot's former client must not lend its standing to the new one.
  lastLap_[i] = 0;
  sentText_[i] = false;
}

void WinsockInput::DataArrival(int id, const QByteArray& arrival, Ticks stamp) {
  const int Index = SlotOf(id);
  if (Index < 1) return;  // a connection that gave way meanwhile
  const auto slot = static_cast<size_t>(Index);
  // Each piece between line ends is a message; a piece without a line end counts at once.
  QByteArray piece;
  bool lap = false;
  bool text = false;
  // A "\r\n" produces an empty piece between its two characters, which is skipped: "1\r\n2" gives
  // the messages 1 and 2.
  auto flush = [&] {
    text = text || !piece.isEmpty();
    if (!piece.isEmpty())
      StampLine(QStringLiteral("tcp ") + QString::fromLatin1(piece.left(16)), stamp);
    // Message stands before the "or" so that it runs for later pieces too once a lap was found. A
    // piece over the limit is no message but still counts as text for the slot's standing.
    if (!piece.isEmpty() && piece.size() <= kMaxMessageBytes) lap = Message(piece, stamp) || lap;
    piece.clear();
  };
  for (const char c : arrival) {
    if (c == '\r' || c == '\n')
      flush();
    else
      piece.append(c);
  }
  flush();
  // The race engine may have let events run: the slot may hold another client by now.
  if (sck_[slot] != id) return;
  if (lap) lastLap_[slot] = ++events_;
  if (text) sentText_[slot] = true;
}

bool WinsockInput::Message(const QByteArray& piece, Ticks stamp) {
  // Shown even when the piece turns out to be no lap, so the user sees whatever came in.
  MainModel().fra[0] = Caption(piece);
  ModelChanged(ModelPart::Frames, 0);
  // Halves go to the even number: 2.5 is lane 2, 3.5 is lane 4, and 0.5 becomes 0 and is refused.
  const double lane = basic::RoundHalfEven(basic::Val(QString::fromLatin1(piece)));
  if (lane < 1 || lane > kMaxLanes) return false;
  RaceEntry().CarEventAt(static_cast<int16_t>(lane), stamp, 0, true);
  return true;
}

// For a connection that already gave way SlotOf yields 0, which Close ignores.
void WinsockInput::Closed(int id) { Close(SlotOf(id)); }

void WinsockInput::Close(int Index) {
  if (Index < 1 || Index >= static_cast<int>(sck_.size()) || !sck_[Index]) return;
  sck_[Index] = 0;  // free for the next client
  int inUse = 0;
  for (int s : sck_) inUse += s ? 1 : 0;
  if (inUse < kMaxConnections) evictedLogged_ = false;
}

// The setting holds a network port as its negative: -5000 means port 5000, while -1, 0 and
// positive values give 0. INT16_MIN stands for the wide port if one was taken, otherwise for
// 32768.
int32_t NetworkInputPort() {
  const int16_t setting = Live().iComPort;
  if (setting == INT16_MIN && gWidePort > 0) return gWidePort;
  return setting < -1 ? -static_cast<int32_t>(setting) : 0;
}

bool TakeWideNetworkPort() {
  gWidePort = 0;
  bool ok = false;
  // The file is read directly because the 16-bit setting cannot hold such a value: "-40000" stores
  // 40000 in gWidePort and INT16_MIN in the setting. Values from -32768 up fit the setting and are
  // left alone, and the lower bound keeps the negated number within 32 bits. Ports above 65535
  // pass here and are refused by OpenWinSock.
  const qlonglong v = ReadIni(ini::kSet, ini::kComPort).trimmed().toLongLong(&ok);
  if (!ok || v >= INT16_MIN || v < INT32_MIN + 1) return false;
  gWidePort = static_cast<int32_t>(-v);
  Live().iComPort = INT16_MIN;
  return true;
}

WinsockInput& frmWinsock() {
  if (!gWinsock) gWinsock = std::make_unique<WinsockInput>();
  return *gWinsock;
}

void UnloadWinsock() {
  gWinsock.reset();
  gWidePort = 0;
}

#pragma once
// The TCP lap input: any program or device on the track's network connects and sends lane
// numbers as text; each message becomes a lap event of that lane and the caption of the main
// window's top frame. Nothing is sent back. The sockets live on a helper thread that only
// waits for the network, stamps each arrival with the clock and posts it to the GUI thread,
// where the laps are taken with that stamp.
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/clock.h"

class QThread;
class NetReader;

class WinsockInput final : public QObject {
 public:
  WinsockInput();
  ~WinsockInput() override;

  // Listens on the port (0: any free one); false, with a log line and the message
  // "TCP-Port n kann nicht geöffnet werden" and why (taken, not allowed, no port), when it
  // cannot.
  bool OpenWinSock(int32_t iPort);
  // The port listened on, 0 when none.
  uint16_t port() const;

  // The connection slots Sck(1), Sck(2), ...: true where a client is connected.
  std::vector<bool> slotsInUse() const;
  // The slot of the connection from this client port, 0 when none.
  int slotOfPeerPort(uint16_t peerPort) const;
  // The connection in the slot has sent something that arrived here.
  bool slotHasSent(int slot) const;

  // Limits of what the network may ask of the program. With every connection slot taken, a
  // connection gives way to the new client: first the oldest one that sent text but never a
  // lap, then the newest one that has sent nothing yet, else the one whose last lap is oldest.
  // A lap message counts whether a race runs or not; a peer that keeps its connections busy
  // with blanks or letters, or opens ever new ones, never pushes out the timing device that
  // connected before the race and waits for it.
  static constexpr int kMaxConnections = 32;
  static constexpr int kMaxMessageBytes = 256;
  static constexpr int kMaxCaption = 40;

  // One message as it arrived (a piece of an arrival between line ends, stamped when it
  // arrived); true when it was a lap for the race engine.
  static bool Message(const QByteArray& piece, Ticks stamp);

  // From the reader thread, on the GUI thread: a client connected (its connection number and
  // port), text arrived on it, it closed.
  void ConnectionRequest(int id, uint16_t peerPort);
  void DataArrival(int id, const QByteArray& arrival, Ticks stamp);
  void Closed(int id);

 private:
  int SlotOf(int id) const;
  void Close(int Index);
  // The slot that gives way when every slot is taken.
  int GivesWay() const;

  QThread* thread_;
  NetReader* reader_;  // lives on thread_
  uint16_t listening_ = 0;
  std::vector<int> sck_;  // per slot the reader's connection number, 0 free; index 0 unused
  std::vector<uint16_t> peerPort_;
  // Per slot, in the order of events: when its client connected, and when it last delivered a
  // lap (0: never).
  std::vector<uint64_t> connectedAt_;
  std::vector<uint64_t> lastLap_;
  std::vector<bool> sentText_;  // it sent something, laps or not
  uint64_t events_ = 0;
  bool evictedLogged_ = false;
};

// The TCP port of the network input: -iComPort below -1, 0 when the input is not chosen. A
// port above 32767 does not fit the 16-bit port setting: TakeWideNetworkPort keeps it.
int32_t NetworkInputPort();
// The hardware start asks first: when the settings file's COMPORT names a TCP port above
// 32767 (a whole number below -32768), the port setting becomes the network input (-32768)
// and the port is kept for NetworkInputPort. True then.
bool TakeWideNetworkPort();

// The input window, made on first use (start-up in network mode).
WinsockInput& frmWinsock();
void UnloadWinsock();

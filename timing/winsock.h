#pragma once
// The TCP lap input: any program or device on the track's network connects and sends lane
// numbers as text; each message becomes a lap event of that lane and the caption of the main
// window's top frame. Nothing is sent back.
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class QTcpServer;
class QTcpSocket;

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

  // Limits of what the network may ask of the program. With every connection slot taken, a
  // connection gives way to the new client: first the oldest one that sent text but never a
  // lap, then the newest one that has sent nothing yet, else the one whose last lap is oldest.
  // A lap message counts whether a race runs or not; a peer that keeps its connections busy
  // with blanks or letters, or opens ever new ones, never pushes out the timing device that
  // connected before the race and waits for it.
  static constexpr int kMaxConnections = 32;
  static constexpr int kMaxMessageBytes = 256;
  static constexpr int kMaxCaption = 40;

  // One message as it arrived (a piece of an arrival between line ends); true when it was a
  // lap for the race engine.
  static bool Message(const QByteArray& piece);

 private:
  void ConnectionRequest();
  void DataArrival(int Index);
  void Close(int Index);
  // The slot that gives way when every slot is taken.
  int GivesWay() const;

  QTcpServer* sck0_;
  std::vector<QTcpSocket*> sck_;  // index 0 unused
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

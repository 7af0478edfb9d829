#pragma once
// A serial object as the hardware form holds three of them: a QSerialPort for the data
// (9600 baud, 8 data bits, no parity, 1 stop bit) and the port's status and output lines,
// opened by port number through the port map. Events come as OnComm numbers with the
// clock's stamp, on the GUI thread. A data port's bytes are read by a helper thread that stamps
// them as they arrive; they are handled on the GUI thread with that stamp, in order. A port
// whose device goes away while it is open (unplugged, end of file, read error) hands on what its
// reader took before, is closed once and opened again every quarter second on the same number,
// with the same lines, until the device is back; while a probe runs on it, it is only closed.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/clock.h"
#include "timing/bytereader.h"
#include "timing/handoverqueue.h"
#include "timing/seriallines.h"

class CommPort final : public QObject {
 public:
  // Lines: input-line events, breaks and framing errors, "character received" for data.
  // Data: the received bytes go to the data handler (the USB box's text protocol), each piece
  // with the clock's reading when it arrived.
  enum class Kind { Lines, Data };
  using Handler = std::function<void(int event, Ticks stamp)>;
  // waited: the bytes were in the port's buffer when it was opened (a device just back, whose
  // terminal may still have had its first settings). Every piece's stamp is its arrival: what
  // a device sends before its port is open reaches the program only once it is.
  // from: the reader last found the line empty then, so the bytes were sent between from and
  // stamp.
  using DataHandler =
      std::function<void(const QByteArray& bytes, Ticks from, Ticks stamp, bool waited)>;

  explicit CommPort(Kind kind);
  ~CommPort() override;

  // 0 when the port opened, else the serial control's error number: 8002 no such port (or a
  // device that is not a terminal), 8005 the port is open already, busy or locked.
  long open(int16_t number);
  // Stops the line watcher first, then closes the port. Ends a lost port's retries too.
  void close();
  bool isOpen() const { return serial_.isOpen(); }
  int16_t portNumber() const { return number_; }
  QString device() const { return device_; }

  // The output lines keep their setting while the port is closed and take it at the open.
  void setDTREnable(bool on);
  void setRTSEnable(bool on);
  bool DTREnable() const { return dtr_; }
  bool RTSEnable() const { return rts_; }

  void setOnComm(Handler handler) { onComm_ = std::move(handler); }
  void setOnData(DataHandler handler) { onData_ = std::move(handler); }
  // Told once when the open port's device went away, and once when that ends: a retry opened
  // it again (true), or the port was closed or opened anew on purpose (false).
  void setOnLost(std::function<void()> handler) { onLost_ = std::move(handler); }
  void setOnBack(std::function<void(bool reopened)> handler) { onBack_ = std::move(handler); }

  // The device went away and the port is being opened again.
  bool lost() const { return lost_; }
  // Since the device went away: the last moment it was found missing (its loss, or a retry that
  // could not open it). Whatever waited for the reopening was sent after it. None for a port
  // opened on purpose.
  std::optional<Ticks> lastMissing() const { return lastMissing_; }
  // Reads and read errors handled since the port object was made: it stands still while the
  // device is away, so a port that spins on a dead device shows here.
  uint64_t readCount() const { return readCount_; }
  // Short, so that a device that is back is read again before it has much to hold.
  static constexpr int kRetryMs = 250;

  // A detection probes the port: a device that goes away is closed and nothing else (no lost
  // handler, no retries), as a port that never answered.
  void setProbing(bool on) { probing_ = on; }

  // The data port's reader is handing bytes on right now (tests wait for it).
  bool readerBusy() const { return reader_.handing(); }
  // A data port's line is empty and its reader has nothing in hand: whatever the device sent
  // up to now has been handed on.
  bool readerIdle() const { return reader_.running() && !reader_.handing() && reader_.unread() == 0; }
  // Bytes the data port's reader has taken off the device since the opening.
  int64_t readerTaken() const { return reader_.taken(); }
  // A data port: the last moment its reader found the line empty with all it read before handed
  // on; what the device sent before it reaches the data handler at the next takeInStamped.
  Ticks readerHeardUpTo() const { return reader_.heardUpTo(); }
  // A data port: what the device has sent up to now goes to the data handler before this
  // returns (briefly at most: a device that never stops sending is not waited for).
  void takeInArrived();
  // A data port: what the reader has read and stamped up to now goes to the data handler
  // before this returns (nothing is read for it: what is still unread has no stamp yet).
  void takeInStamped();

  // Writes the bytes at once; false when the port is closed or the write fails.
  bool write(const QByteArray& bytes);

  QSerialPort& serial() { return serial_; }

 private:
  long openDevice();
  void endLoss();
  void closeDevice();
  void readAvailable();
  void failed(QSerialPort::SerialPortError error);
  void goneAway(uint64_t opening);
  void retry();
  void lineEvent(int event, Ticks stamp);
  void deliverData(uint64_t opening, const QByteArray& bytes, Ticks from, Ticks stamp);
  // What the reader thread hands on waits here until the GUI thread takes it, in order.
  struct Piece {
    QByteArray bytes;
    Ticks from = 0;
    Ticks stamp = 0;
    uint64_t opening = 0;
    bool gone = false;  // the device went away after the pieces before
  };
  void take(Piece piece);
  void drain();
  // The pieces of this opening still waiting, handed on now (its device is going away).
  void handOnHeld(uint64_t opening);

  Kind kind_;
  QSerialPort serial_;
  std::unique_ptr<SerialLines> lines_;
  MarkParser marks_;
  Handler onComm_;
  DataHandler onData_;
  std::function<void()> onLost_;
  std::function<void(bool)> onBack_;
  ProgramTimer retry_;
  bool lost_ = false;
  bool probing_ = false;
  // Counts the openings of the device: a loss noticed on one opening (even while it closes)
  // never closes a later one.
  uint64_t opening_ = 0;
  uint64_t lossQueuedFor_ = 0;
  uint64_t readCount_ = 0;
  qsizetype waitingLeft_ = 0;  // bytes of the buffer at the opening not yet handed on
  HandOverQueue<Piece> in_;
  std::optional<Ticks> lastMissing_;
  int16_t number_ = 0;
  QString device_;
  bool dtr_ = false;
  bool rts_ = false;
  ByteReader reader_;
};

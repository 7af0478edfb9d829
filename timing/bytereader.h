#pragma once
// The helper thread of a data port: it waits on the device, reads what arrived, stamps it with
// the program clock at once and hands it on as soon as nothing more waits on the device.
// Nothing else runs on it, so a lap's stamp does not wait for the screen work of the laps
// before it, and that work does not hold up the frames still coming.
#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/clock.h"

class ByteReader {
 public:
  // Both run on the reader's thread: data with the stamp of its arrival, and once the end of
  // the device (hung up, read error); the thread ends after it.
  using Sink = std::function<void(const QByteArray& bytes, Ticks stamp)>;
  using Gone = std::function<void()>;
  // The same with how early the bytes may have been sent: the reader last found the line empty
  // then (from), and it looks at least every kIdleLookMs while it waits, so from lies that close
  // to the stamp unless the reader itself was held up.
  using BoundSink = std::function<void(const QByteArray& bytes, Ticks from, Ticks stamp)>;

  ByteReader() = default;
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Reads fd (owned from now on; closed at stop) until stop. realTime: the thread runs before
  // ordinary work where the system allows it (a stamp that is the crossing). Without it (or
  // where the system refuses it) the thread takes the lowest nice value the user may set: it
  // has to take the bytes off the line before the device can go, and a real-time reader of a
  // pseudo-terminal holds up the very delivery it waits for.
  bool start(int fd, Sink sink, Gone gone, bool realTime = true);
  bool start(int fd, BoundSink sink, Gone gone, bool realTime = true);
  // Started with a BoundSink: the last moment the reader found the line empty, with all it had
  // read before handed on. Whatever the device sent before it has been handed on.
  Ticks heardUpTo() const { return heardUpTo_; }
  static constexpr int kIdleLookMs = 10;
  // A look that began at `before`, waited up to waitedMs and found nothing, seen over at
  // `after`: until when the line surely was empty.
  static Ticks EmptyUntil(Ticks before, Ticks after, int waitedMs);
  // Wakes the thread, joins it and closes the descriptor; nothing is handed on afterwards.
  // handOver: before it ends, the thread hands on what it holds and what still waits on the
  // device (bytes a device takes with it when it goes), on its own thread as ever.
  void stop(bool handOver = false);
  bool running() const { return thread_.joinable(); }
  // The thread waits on the device: what arrives from now on is read as it comes. A thread
  // that is slow to get going on a starved machine does not listen yet, and what a device
  // writes and takes along when it goes meanwhile is lost unread.
  bool listening() const { return listening_; }
  // Waits up to ms (real time) for the thread to listen; true once it does.
  bool waitListening(int ms);
  // Bytes are being read, held or handed on right now.
  bool handing() const { return handing_; }
  // Bytes in the device's buffer, not yet read.
  int unread() const;
  // Bytes read off the device since the start.
  int64_t taken() const { return taken_; }
  // The thread's nice value where it runs without real-time scheduling, or the lowest above it
  // that the user's limit allows.
  static constexpr int kReaderNice = -10;
  // Tests hold a starting thread back, as a starved machine does: the gate runs on each new
  // thread before it listens (empty: none).
  static void SetStartGate(std::function<void()> gate);
  // The thread's id once it runs with its priority set (0 before).
  long threadId() const { return tid_; }

 private:
  bool begin(int fd, Sink sink, BoundSink boundSink, Gone gone, bool realTime);
  void run();

  // Pieces read back to back before they are handed on all the same.
  static constexpr size_t kHeldAtMost = 16;

  int fd_ = -1;
  int wake_ = -1;  // eventfd that ends the wait
  Sink sink_;
  BoundSink boundSink_;
  std::atomic<Ticks> heardUpTo_{0};
  Gone gone_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> handOver_{false};
  std::atomic<bool> handing_{false};
  std::atomic<bool> listening_{false};
  std::mutex listeningMutex_;
  std::condition_variable listeningChanged_;
  std::atomic<int64_t> taken_{0};
  std::atomic<long> tid_{0};
  bool realTime_ = true;
  std::thread thread_;
};

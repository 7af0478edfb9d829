#pragma once
// A device on the master side of a pseudo-terminal, run on its own thread: it records every
// byte the program sends and answers scripted bytes at once, as a box's firmware does.
#include <QByteArray>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class Pty;

class FakeBox {
 public:
  explicit FakeBox(Pty& pty);
  ~FakeBox();
  FakeBox(const FakeBox&) = delete;
  FakeBox& operator=(const FakeBox&) = delete;

  // Each time this byte arrives the answer is sent (empty: no answer).
  void on(char received, const QByteArray& answer);
  // Sends bytes to the program now, after the hook (tests/timing: the reader has looked at the
  // line on the virtual clock as it stands, as a reader does every few ms on a real one).
  void send(const QByteArray& bytes);
  static void SetBeforeSend(std::function<void()> hook);
  // Everything received so far, and since the last take().
  QByteArray received();
  QByteArray take();
  // Waits (real time, events running) until at least n bytes arrived since the last take().
  bool waitReceived(int n, int ms = 10000);
  // Bytes the program sent are being read or answered, or an answer is on its way.
  bool busy() const;
  // Bytes received and sent so far: they only grow.
  uint64_t traffic();
  const Pty& pty() const { return pty_; }
  uint64_t serial() const { return serial_; }  // told apart from every box made before
  // Every box that exists now.
  static const std::vector<FakeBox*>& all();

 private:
  void run();
  Pty& pty_;
  uint64_t serial_;
  std::mutex mutex_;
  std::map<char, QByteArray> answers_;
  QByteArray all_;
  int taken_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answering_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

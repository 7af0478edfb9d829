#pragma once
// What a port's reader thread hands to the GUI thread waits here, in order. The reader pushes
// and wakes the GUI thread once for all that piles up until the GUI thread takes the wake-up.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename Piece>
class HandOverQueue {
 public:
  // True when the GUI thread must be woken: no wake-up is on its way yet.
  bool Push(Piece piece) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_.push_back(std::move(piece));
    }
    return !wakeUpPosted_.exchange(true);
  }
  // The GUI thread got its wake-up: the next push posts another.
  void WokenUp() { wakeUpPosted_ = false; }
  std::optional<Piece> Pop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pieces_.empty()) return std::nullopt;
    Piece p = std::move(pieces_.front());
    pieces_.pop_front();
    return p;
  }
  std::deque<Piece> TakeAll() {
    std::deque<Piece> all;
    std::lock_guard<std::mutex> lock(mutex_);
    all.swap(pieces_);
    return all;
  }

 private:
  std::mutex mutex_;
  std::deque<Piece> pieces_;
  std::atomic<bool> wakeUpPosted_{false};
};

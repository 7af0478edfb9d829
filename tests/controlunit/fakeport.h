#pragma once
// A link port that is always open and records every write with the virtual time it came at.
#include <QByteArray>
#include <QStringList>
#include <utility>
#include <vector>

#include "controlunit/cuserial.h"
#include "core/clock.h"

class FakeCuPort final : public CuPort {
 public:
  void setPortNumber(int16_t n) override { number = n; }
  int16_t portNumber() const override { return number; }
  long open() override {
    opened = true;
    return 0;
  }
  void close() override { opened = false; }
  bool isOpen() const override { return opened; }
  bool write(const QByteArray& data) override {
    if (failWrites) return false;
    writes.emplace_back(CurrentTimeBackend().now(), QString::fromLatin1(data));
    return true;
  }

  // The texts written, in order.
  QStringList texts() const {
    QStringList out;
    for (const auto& w : writes) out << w.second;
    return out;
  }
  // The virtual times of the writes, in ms after `from`.
  std::vector<int64_t> msAfter(Ticks from) const {
    std::vector<int64_t> out;
    for (const auto& w : writes) out.push_back((w.first - from) / kTicksPerMs);
    return out;
  }

  int16_t number = 1;
  bool opened = true;
  bool failWrites = false;
  std::vector<std::pair<Ticks, QString>> writes;
};

#include "core/debuglines.h"

#include <cstdio>
#include <cstdlib>

namespace {
QStringList gLines;
DebugLinesCounts gCounts;
std::function<void()> gListener;
}  // namespace

// Room for twice the bound: a full list that takes a line at one end and drops one at the
// other moves its lines only once per bound's worth of lines.
void MakeRoom() {
  if (gLines.capacity() < 2 * kMaxDebugLines) gLines.reserve(2 * kMaxDebugLines);
}

void DebugLine(const QString& line) {
  MakeRoom();
  gLines.prepend(line);
  ++gCounts.addedTop;
  if (gLines.size() > kMaxDebugLines) {
    gLines.removeLast();
    ++gCounts.droppedEnd;
  }
  if (gListener) gListener();
}

void DebugLineAppend(const QString& line) {
  MakeRoom();
  gLines.append(line);
  ++gCounts.addedEnd;
  if (gLines.size() > kMaxDebugLines) {
    gLines.removeFirst();
    ++gCounts.droppedTop;
  }
  if (gListener) gListener();
}

const QStringList& DebugLines() { return gLines; }

DebugLinesCounts DebugLinesChanges() { return gCounts; }

void ClearDebugLines() {
  gLines.clear();
  ++gCounts.clears;
  if (gListener) gListener();
}

void SetDebugLinesListener(std::function<void()> listener) { gListener = std::move(listener); }

void StampLine(const QString& what, Ticks at) {
  static FILE* file = [] {
    const char* path = std::getenv("TALMEKO_STAMPS");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  if (!file) return;
  std::fprintf(file, "%s %.4f\n", what.toUtf8().constData(), TicksToSeconds(at));
  std::fflush(file);
}

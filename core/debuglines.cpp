#include "core/debuglines.h"

namespace {
QStringList gLines;
DebugLinesCounts gCounts;
std::function<void()> gListener;
}  // namespace

void DebugLine(const QString& line) {
  gLines.prepend(line);
  ++gCounts.addedTop;
  if (gLines.size() > kMaxDebugLines) {
    gLines.removeLast();
    ++gCounts.droppedEnd;
  }
  if (gListener) gListener();
}

void DebugLineAppend(const QString& line) {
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

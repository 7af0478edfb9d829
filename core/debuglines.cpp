#include "core/debuglines.h"

namespace {
QStringList gLines;
std::function<void()> gListener;
}  // namespace

void DebugLine(const QString& line) {
  gLines.prepend(line);
  if (gListener) gListener();
}

void DebugLineAppend(const QString& line) {
  gLines.append(line);
  if (gListener) gListener();
}

const QStringList& DebugLines() { return gLines; }

void ClearDebugLines() {
  gLines.clear();
  if (gListener) gListener();
}

void SetDebugLinesListener(std::function<void()> listener) { gListener = std::move(listener); }

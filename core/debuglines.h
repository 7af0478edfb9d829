#pragma once
// The trace lines of debug mode and pit-contact tracing. Writers insert at the top, so the
// newest line stands first; the debug window shows this list. The list keeps at most
// kMaxDebugLines: a line added at one end pushes the oldest out at the other.
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/clock.h"

constexpr int kMaxDebugLines = 5000;

// Inserts a line at the top of the debug list (loads the list when it was discarded).
void DebugLine(const QString& line);
// Adds a line at the end of the list (the USB box parser and the light-barrier decoder).
void DebugLineAppend(const QString& line);
// The lines, newest first.
const QStringList& DebugLines();
// Empties the list (the window's "Löschen", the race start under pit tracing).
void ClearDebugLines();

// What happened to the list since it was made, so that a view can follow it line by line:
// lines added at the top and at the end, lines pushed out at either end, and emptyings.
struct DebugLinesCounts {
  uint64_t addedTop = 0, addedEnd = 0, droppedTop = 0, droppedEnd = 0, clears = 0;
};
DebugLinesCounts DebugLinesChanges();

// The debug window listens here to redraw; empty when no window is loaded.
void SetDebugLinesListener(std::function<void()> listener);

// With TALMEKO_STAMPS naming a file, "<what> <clock reading in seconds>" is appended there at
// once, for the whole-program tests: they check the program's times (the release, a crossing's
// arrival) against their own stamps on the same monotonic clock. Without it, nothing happens.
void StampLine(const QString& what, Ticks at);

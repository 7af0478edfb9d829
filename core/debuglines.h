#pragma once
// The trace lines of debug mode and pit-contact tracing. Writers insert at the top, so the
// newest line stands first; the debug window shows this list.
#include <QStringList>
#include <functional>

// Inserts a line at the top of the debug list (loads the list when it was discarded).
void DebugLine(const QString& line);
// Adds a line at the end of the list (the USB box parser and the light-barrier decoder).
void DebugLineAppend(const QString& line);
// The lines, newest first.
const QStringList& DebugLines();
// Empties the list (the window's "Löschen", the race start under pit tracing).
void ClearDebugLines();
// The debug window listens here to redraw; empty when no window is loaded.
void SetDebugLinesListener(std::function<void()> listener);

#pragma once
// The clock the user's input events carry (QInputEvent::timestamp()), and the moment on that
// clock at which what a window has drawn reached the screen. A press stamped before that
// moment was aimed at what the screen showed before, however late it is delivered.
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace inputclock {

using Ready = std::function<void(uint64_t stamp)>;
// Asks for that moment for `window`'s top-level window once what is pending has been drawn;
// `ready` runs later (after the event loop ran), unless `context` is gone by then. Where no
// display server tells its clock, it runs at once with a stamp just after the latest input.
void StampAfterDrawing(QWidget* window, QObject* context, Ready ready);

// Keeps track of the latest input stamp from now on (before the click that changes a page).
void WatchInput();

// True when input stamp `a` lies before `b` (the display server's clock wraps at 32 bits).
bool Before(uint64_t a, uint64_t b);

// Tests: where stamps come from. A source answers through `ready`, at once or later; an empty
// source restores the display server's.
using Source = std::function<void(QWidget* window, Ready ready)>;
void SetSource(Source source);
// Tests: back to a fresh process's clock: no input seen yet, the display server's source.
void Reset();

}  // namespace inputclock

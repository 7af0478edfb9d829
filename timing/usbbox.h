#pragma once
// The USB timing box on its virtual serial port (the hardware form's MSComm3): opening it,
// the one-character commands, and the receive parser that turns the box's messages into
// laps, identification, handshake, mode and button presses.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/clock.h"

class CommPort;

// Opens the box's port (0 or less: the settings' first port) and sends "=" when it opened;
// the error number as text, "0" when it opened. Fills the mode names every time.
QString OpenUsbBoxPort(int16_t iPort);
// OpenUsbBoxPort(0), then "v".
void OpenUsbBoxAndIdentify();
// Clears bAlive, sends "-" and waits iSeconds (0 or less: 2) while events run; whether the box
// answered. A port that cannot be written gives false at once.
bool PingUsbBox(int16_t iSeconds);
// Start-up's "Keine Talmeko USB BOX gefunden!" after a ping went unanswered: not shown when
// the answer has come meanwhile (it is handled first), and closed when it comes while the
// message is open; the box is asked again every two seconds until it answers. bAlive tells
// afterwards whether the box answered.
void TellUsbBoxMissing();
void RequestUsbVersion();
// Clears bAlive and sends "-" without waiting, and again every two seconds until the box
// answers: the answer sets bAlive again and brings its mode back (a box plugged in again). The
// outputs go with it (SendUsbOutputsNow), and again after the answer's mode.
void RequestUsbHandshake();
// Every output as the race stands now, for a box that restarted with its own: the start
// lamps, the go and pause lamps, and the track power of every lane (all lanes in any
// track-power mode, single lanes in the box's own).
void SendUsbOutputsNow();
// Start-up gave up on the box chosen as lap source: it is asked again every two seconds, and
// should its handshake come, it is the lap source after all (connected, on the status bar,
// its mode and outputs sent). The wizard's OK ends the wait.
void AwaitLateUsbHandshake(bool bAwait = true);
// A detection pings the box: the answer names its kind (bAlive, iHardwareKind) and nothing is
// sent it on the answer's account (no mode, no outputs).
void ProbeUsbBox(bool bProbing);
// "?", then a wait of one second.
void SendUsbQuery();
void SendUsbInit();
// Stores the mode and sends "0", then ">" and the digit for modes 0..4.
void SetUsbBoxMode(int16_t iMode);

// The race engine's senders (they test bAlive themselves).
void SetUsbOutput(int16_t iOutput, bool bActive);
void ResetUsbStartLamps();
void UsbAllLanesOn();
void UsbAllLanesOff();
void SetUsbGoLamp(bool bOn);
void SetUsbPauseLamp(bool bOn);

// The receive parser: takes the bytes as they came and handles them one character at a time.
// Handling may wait while the box goes on sending; what arrives then is handled inside that
// wait, in order. A line that holds line noise is dropped whole, and where that noise held
// control bytes a frame-sized line right after it too (its carriage return may have been
// noise) unless the box was quiet before it. A line feed ends a line that waited in the port
// as the carriage return would (the terminal's first settings turn one into the other). A
// frame counts only in a mode the box has (without one it names no lane). Lap frames go to the
// contacts' judge (usbjudge.h) with when they were sent: after `from` (the reader last found the
// line empty; none: as the bytes are passed in) and by `stamp` (their arrival; none: the clock
// now); waited: they waited in the port's buffer for it to open.
void TK_USBAuswerten(const QByteArray& bytes, std::optional<Ticks> stamp = {}, bool waited = false,
                     std::optional<Ticks> from = {});
// Crossings stamped before `before` that still wait for their run's verdict go to the race
// engine now (a time race's end, a pause, a stop); those not judged yet count untimed.
void HandOnHeldUsbCrossings(Ticks before = Ticks{1} << 62);
// Crossings stamped before tEnd wait for their run's verdict (it comes within about a second).
bool UsbHoldsCrossingsBefore(Ticks tEnd);
// The box went away: the half-read line goes, and each number's next lap spans the gap and
// counts untimed. A contact that was stuck stays so until the box is back and it is quiet:
// its first frames then go on its burst.
void UsbBoxWentAway();
// For the status bar, in place of the port and mode while it holds: the stuck contacts
// ("Kontakt Spur 1 hängt!"), or that frames count nowhere for want of a mode; empty when all is
// well.
QString UsbContactNote();

// Characters a message may have without its carriage return before the buffer is dropped.
constexpr int kUsbRxBufferLimit = 256;

// The hardware form's port that the box is on (nullptr: none), and whether a lane's power is
// in the pause phase of its stutter.
void AttachUsbBoxPort(CommPort* port, std::function<bool(int lane)> stutterPause);
// Loads the form that attaches the port, when the link needs its port and none is attached.
void SetUsbBoxPortLoader(std::function<void()> load);

// The parser's queue and half-read message back to empty (tests, port close).
void ResetUsbParser();
// Characters the parser has handled since the program started (tests wait on it).
uint64_t UsbCharsHandled();

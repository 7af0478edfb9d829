#pragma once
// The link to the digital track's control unit (the window frmDRZ without its widgets): the
// serial port, the poll timer, the watchdog, auto-detect, the debug panel's state and the
// trace list. The receiver of the frames is in cureceive.h.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "controlunit/cuserial.h"
#include "core/clock.h"

// The characters of the frame being received (at most kCuRxBufferMax).
extern QString gCuRxBuffer;
// Lowered by every received character; the watchdog sets it to 100. The watchdog itself
// measures the silence since the last character.
extern int32_t gCuWatchdogCount;

constexpr int kCuRxBufferMax = 64;
constexpr int kCuTraceMax = 500;
constexpr int kCuPollMs = 100;
constexpr int kCuWatchdogMs = 10000;
constexpr int kCuWatchdogCount = 100;

// The link window's variables and its debug panel.
struct DrzModel {
  QString sLastLapFrame;
  QString sLastStatusFrame;
  QString sPendingCommand;  // the rest of a program command waiting for "J"
  QStringList List1;        // trace, newest first
  QString txtSende = QStringLiteral("\"?");
  QString txtPort = QStringLiteral("5");
  bool Check1 = false;  // "sende immer"
  QString sCaption = QStringLiteral("DRZ");
  bool bVisible = false;
};
DrzModel& Drz();
// The window redraws when told.
void SetDrzListener(std::function<void()> listener);
void DrzChanged();

// Puts a line at the top of List1 (the oldest lines beyond kCuTraceMax drop off).
void DrzTrace(const QString& line);

// The link's port. The program's is a QtCuPort; tests may plug their own (nullptr: back to it).
CuPort& MSCommDRZ();
void SetCuPort(CuPort* port);

ProgramTimer& Timer1DRZ();            // poll, every 100 ms
ProgramTimer& Timer_OUT1DRZ();        // watchdog
ProgramTimer& Timer1SendeImmerDRZ();  // "sende immer"

// (Re)opens the port with the link's settings, sends one poll and, once the port is open,
// polls every 100 ms and arms the watchdog (auto-detect probes on its own).
// 0 when the port is ready, else the error number (8005, already open, counts as ready).
long OpenControlUnitPort(int16_t iPort, CuPort& oComm, bool bOpen);
// Writes the text when the port is open; a closed port arms the watchdog. A write error on the
// link's port closes it: the polls open it again, and the watchdog asks only when the unit
// stays away.
void SendToControlUnit(const QString& sText, CuPort& oComm);
// The watchdog: the unit is lost after 10 s without any character since the last one or since
// the arming, whichever is later; a write error (a shorter interval) reports it at once.
// Arming a running watchdog does not restart its period; auto-detect holds it off, and so do
// its open question and a "Nein" to it, until the user connects again (an open with bOpen) or
// the unit speaks. While the question is open the port is still polled (and opened again): a
// unit that answers closes it as "Ja" would.
void ArmCuWatchdog(int intervalMs = kCuWatchdogMs);

// Another lap source was chosen: the port closes, polls and watchdog stop, and a question about
// the unit that is still open closes unanswered. Nothing asks about or polls the unit again
// until it is connected again (an open with bOpen).
void LeaveCuLink();

// A port search takes the line from the unit raced with; it is taken up again afterwards. What
// the unit shows meanwhile starts nothing (see CuLineSearched).
void CuLinkSearched();

// The unit away from the link: 0 while it answers; 1 while it is pulled out, lost or silent
// for over a second and the link still looks for it; 2 once "Nein" to the watchdog's question
// has stopped that.
int CuAway();

// Searches iComport, or every candidate port for 0, for a unit that answers within the
// probe time; configures the program for it and returns its port, 0 when none answered.
// bProbe: a port search only looks whether a unit is there. What the unit sends then is no
// frame of a lap source: it starts, counts and shows nothing, and the port is closed again
// afterwards, found or not; the unit is raced with once it is chosen and connected.
int16_t DRZAutoDetect(int16_t iComport = 0, bool bProbe = false);
// The port numbers of the system's serial ports.
QStringList ListWmiComPorts();
// Length of one auto-detect probe (1 s).
void SetCuProbeMilliseconds(int ms);

// The port's receive event: every character to DRZ_Receive with the moment it was read (-1:
// now); polling starts again when it had stopped (after "No" to the watchdog's question).
void MSCommDRZ_OnComm(const QByteArray& data, Ticks readAt = -1);

// The timer ticks.
void Timer1DRZ_Timer();
void Timer_OUT1DRZ_Timer();
void Timer1SendeImmerDRZ_Timer();

// The debug panel.
namespace frmDRZ {
void cmdSBefehl_Click();
void Check1_Click(bool ticked);
void cmdPort_Click();
// Lap count 33 to the position tower.
void Command1_Click();
}  // namespace frmDRZ

// Every lap the link hands to the race engine is told here first (the debug panel, tests).
void SetCuLapListener(std::function<void(int16_t car)> listener);
void NotifyCuLap(int16_t car);

// The link back to its program-start state: port closed, timers off, buffers empty.
void ResetControlUnitLink();

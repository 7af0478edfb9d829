#pragma once
// The pixel-change test: each evaluation compares the two lane bands of the newest frame with
// the band pixels of the evaluation before and raises a lap event for every lane whose changed
// share lies above the sensitivity. Everything it shows lives in a plain model that the camera
// window renders, so the evaluation runs and is tested without a window.
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "camera/framebuffer.h"

struct CameraLamp {
  bool bLit = false;      // the lit lamp picture (else the dark one)
  bool bEnabled = false;  // a lit lamp is enabled, so a click turns it dark again
  QString sCaption;
};

// The camera window as the evaluation sees it: its check boxes, visibility and what it shows.
struct CameraPanelModel {
  bool bNoDisplay = false;  // "Keine Anzeige": no test display, lap events on
  bool bRgbCheck = false;   // "OHNE RGB CHECK": colour sums, means and colour check on
  bool bVisible = false;    // the camera window is visible
  QStringList lst;          // the test panel's trace list, first line on top
  QString sOptCaption;      // caption of the test panel's frame
  QString sCamCaption;      // caption of the "Kamera" frame
  QString sTeachCaption = QStringLiteral("TEACHIN");
  std::array<CameraLamp, 3> aLamps;  // lanes 1 and 2
  // The window's drawing surface: the test display's band strip (null when cleared).
  QImage display;
};

// What an evaluation sets off outside the window.
class CameraEvents {
 public:
  virtual ~CameraEvents() = default;
  // The race engine's lap event, contact 0.
  virtual void LapEvent(int16_t lane);
  // The lane's sound, played even when sound output is off.
  virtual void LaneSound(int16_t lane);
  virtual double SecondsSinceMidnight();
  // The time of day as the trace writes it ("HH:mm:ss").
  virtual QString TimeOfDay();
};
CameraEvents& DefaultCameraEvents();

// One evaluation of frame (a full 320 x 240 frame buffer). A missing or short frame evaluates
// nothing: no lap event, the reference kept. False when nothing was evaluated, also for a call
// made while an evaluation is still running (a lap event can let timers run).
bool Pixel(const FrameBuffer* frame, CameraPanelModel& panel, CameraEvents& events);

// Lamp index goes dark, disabled, without caption.
void ResetLamp(CameraPanelModel& panel, int index);

// A lane fires when its changed share lies strictly above the sensitivity, compared exactly.
bool LaneFires(int32_t changed, int32_t total, double thresholdPercent);
// A percentage as the traces show it: two decimals, halves to even, the system's separator.
QString PercentText(double percent);

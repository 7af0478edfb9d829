#include "camera/pixel.h"

#include <QTime>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "camera/camrecords.h"
#include "core/basic.h"
#include "core/debuglines.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/carevent.h"

void CameraEvents::LapEvent(int16_t lane) { CarEvent(lane, 0); }

void CameraEvents::LaneSound(int16_t lane) {
  const SettingsRecord& s = Live();
  if (lane < 1 || lane >= static_cast<int>(s.aLaneSounds.size())) return;
  const int16_t number = s.aLaneSounds[lane];
  if (number < 0 || number >= kSoundCount) return;
  PlaySoundEntry(s.aSounds[number], true);
}

double CameraEvents::SecondsSinceMidnight() {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

QString CameraEvents::TimeOfDay() {
  return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

CameraEvents& DefaultCameraEvents() {
  static CameraEvents events;
  return events;
}

bool LaneFires(int32_t changed, int32_t total, double thresholdPercent) {
  // changed / total * 100 > threshold, without the rounding of the division.
  return total > 0 && static_cast<double>(changed) * 100.0 > thresholdPercent * total;
}

QString PercentText(double percent) {
  return basic::NumToText(basic::RoundHalfEven(percent * 100.0) / 100.0);
}

void ResetLamp(CameraPanelModel& panel, int index) {
  if (index < 1 || index >= static_cast<int>(panel.aLamps.size())) return;
  panel.aLamps[index] = CameraLamp{};
}

namespace {

using basic::NumToText;

QString Num(double v) { return NumToText(v); }
QString LaneText(int lane) { return QString::number(lane); }

double Percent(const CameraLaneRecord& l) {
  return l.lTotal > 0 ? static_cast<double>(l.lChanged) / l.lTotal * 100.0 : 0.0;
}

void Means(CameraLaneRecord& l) {
  if (l.lTotal <= 0) return;
  l.dMeanRed = l.dSumRed / l.lTotal;
  l.dMeanGreen = l.dSumGreen / l.lTotal;
  l.dMeanBlue = l.dSumBlue / l.lTotal;
}

void SumLines(CameraPanelModel& panel, const CameraLaneRecord& l) {
  panel.lst << QStringLiteral("R = ") + Num(l.dSumRed) + QStringLiteral("mx r = ") + Num(l.dMeanRed)
            << QStringLiteral("G = ") + Num(l.dSumGreen) + QStringLiteral("mx g = ") +
                   Num(l.dMeanGreen)
            << QStringLiteral("B = ") + Num(l.dSumBlue) + QStringLiteral("mx b = ") +
                   Num(l.dMeanBlue);
}

bool ColourDiffers(const CameraLaneRecord& l, const CameraTeachRecord& ref) {
  return std::fabs(l.dMeanRed - ref.dRefRed) >= gCamColourTolerance ||
         std::fabs(l.dMeanGreen - ref.dRefGreen) >= gCamColourTolerance ||
         std::fabs(l.dMeanBlue - ref.dRefBlue) >= gCamColourTolerance;
}

// The teach-in's step for one lane.
void TeachStep(CameraPanelModel& panel, int lane) {
  CameraRecord& cam = gCamera[1];
  CameraLaneRecord& l = gCamLanes[lane];
  Means(l);
  const int n = cam.iTeachCount;
  panel.sTeachCaption = QStringLiteral("Teachin ") + QString::number(n) + QStringLiteral(" von ") +
                        QString::number(cam.iTeachFrames);
  panel.lst << QStringLiteral("TEACH In :") + LaneText(lane);
  SumLines(panel, l);
  auto& frames = gCamTeachFrames[lane];
  if (n >= 1 && n < static_cast<int>(frames.size())) {
    frames[n].dMinRed = l.dMeanRed;
    frames[n].dMinGreen = l.dMeanGreen;
    frames[n].dMinBlue = l.dMeanBlue;
  }
  if (n < cam.iTeachFrames) return;
  // Only the frames the table holds take part.
  const int last = std::min<int>(n, static_cast<int>(frames.size()) - 1);
  CameraTeachRecord& r = gCamTeachResult[lane];
  r.dMinRed = r.dMaxRed = frames[1].dMinRed;
  r.dMinGreen = r.dMaxGreen = frames[1].dMinGreen;
  r.dMinBlue = r.dMaxBlue = frames[1].dMinBlue;
  for (int i = 2; i <= last; ++i) {
    const CameraTeachRecord& f = frames[i];
    if (f.dMinRed < r.dMinRed) r.dMinRed = f.dMinRed;
    if (f.dMinRed > r.dMaxRed) r.dMaxRed = f.dMinRed;
    if (f.dMinGreen < r.dMinGreen) r.dMinGreen = f.dMinGreen;
    if (f.dMinGreen > r.dMaxGreen) r.dMaxGreen = f.dMinGreen;
    if (f.dMinBlue < r.dMinBlue) r.dMinBlue = f.dMinBlue;
    if (f.dMinBlue > r.dMaxBlue) r.dMaxBlue = f.dMinBlue;
  }
  r.dRefRed = r.dMaxRed;
  r.dRefGreen = r.dMaxGreen;
  r.dRefBlue = r.dMaxBlue;
  panel.lst << QStringLiteral("TEACH In MIN/MAX Werte :") + LaneText(lane)
            << QStringLiteral("R = ") + Num(r.dMinRed) + QStringLiteral("/") + Num(r.dMaxRed)
            << QStringLiteral("G = ") + Num(r.dMinGreen) + QStringLiteral("/") + Num(r.dMaxGreen)
            << QStringLiteral("B = ") + Num(r.dMinBlue) + QStringLiteral("/") + Num(r.dMaxBlue);
}

// The test display's step for one lane (debug mode only).
void DisplayStep(CameraPanelModel& panel, int lane) {
  if (!Live().bDebug) return;
  CameraLaneRecord& l = gCamLanes[lane];
  panel.lst << QStringLiteral("Bereich :") + LaneText(lane);
  if (panel.bRgbCheck) {
    Means(l);
    SumLines(panel, l);
    CameraTeachRecord& ref = gCamTeachResult[lane];
    ref.bColourOk = !ColourDiffers(l, ref);
    panel.lst << (ref.bColourOk ? QStringLiteral("RGB OK ") : QStringLiteral("RGB NICHT OK"));
    panel.lst << QStringLiteral("R DIFF: ") + Num(std::fabs(l.dMeanRed - ref.dRefRed))
              << QStringLiteral("G DIFF: ") + Num(std::fabs(l.dMeanGreen - ref.dRefGreen))
              << QStringLiteral("B DIFF: ") + Num(std::fabs(l.dMeanBlue - ref.dRefBlue));
  }
  panel.lst << QStringLiteral("Pixel Änderungen : ") + Num(Percent(l));
}

// The test panel's caption while the display is on: the lanes that would have fired.
void CaptionStep(CameraPanelModel& panel) {
  const CameraRecord& cam = gCamera[1];
  if (cam.bTeach) return;
  panel.sOptCaption.clear();
  for (int lane = 1; lane <= cam.iLaneCount; ++lane) {
    const CameraLaneRecord& l = gCamLanes[lane];
    if (LaneFires(l.lChanged, l.lTotal, gCamThresholdPercent))
      panel.sOptCaption += QStringLiteral(" | Pixeländerung von Bild ") + LaneText(lane);
    if (panel.bRgbCheck && !gCamTeachResult[lane].bColourOk)
      panel.sOptCaption += QStringLiteral(" | Änderung von Bild ") + LaneText(lane);
  }
}

// Counts one lane's band of the frame against the reference and refreshes the reference.
void EvaluateBand(const uint8_t* bytes, int32_t stride, int lane, CameraPanelModel& panel) {
  const CameraRecord& cam = gCamera[1];
  CameraLaneRecord& l = gCamLanes[lane];
  const int32_t top = cam.aBandTop[lane];
  const int32_t bottom = cam.aBandBottom[lane];
  const int n = cam.iNeighbourRows;
  const bool draw = !panel.bNoDisplay;
  if (draw && panel.display.isNull()) {
    panel.display = QImage(cam.lWidth, bottom - top + 1, QImage::Format_ARGB32);
    panel.display.fill(Qt::transparent);
  }
  for (int32_t x = cam.aBandLeft[lane]; x <= cam.aBandRight[lane]; ++x) {
    int32_t y = top;
    while (y <= bottom) {
      const uint8_t* p = bytes + static_cast<size_t>(3 * x) + static_cast<size_t>(stride) * y;
      const int blue = p[0], green = p[1], red = p[2];
      if (draw) panel.display.setPixel(x, bottom - y, qRgb(red, green, blue));
      l.dRed = red;
      l.dGreen = green;
      l.dBlue = blue;
      if (panel.bRgbCheck) {
        l.dSumRed += red;
        l.dSumGreen += green;
        l.dSumBlue += blue;
      }
      ++l.lTotal;
      CameraPixelRecord& ref = gCamReference.at(x, y);
      const bool changed = std::abs(red - ref.iRed) >= gCamChangeThreshold ||
                           std::abs(green - ref.iGreen) >= gCamChangeThreshold ||
                           std::abs(blue - ref.iBlue) >= gCamChangeThreshold;
      int32_t storeRow = y;
      int32_t next = y + 1;
      if (!changed) {
        ++l.lUnchanged;
      } else if (n < 1) {
        ++l.lChanged;
      } else if (top + n < y && y < bottom - n) {
        // A change deep enough inside the band: the rows below it are skipped this frame.
        ++l.lChanged;
        storeRow = y + n + 1;
        next = y + n + 2;
      }
      CameraPixelRecord& store = storeRow == y ? ref : gCamReference.at(x, storeRow);
      store.iRed = static_cast<int16_t>(red);
      store.iGreen = static_cast<int16_t>(green);
      store.iBlue = static_cast<int16_t>(blue);
      y = next;
    }
  }
}

}  // namespace

bool Pixel(const FrameBuffer* frame, CameraPanelModel& panel, CameraEvents& events) {
  static bool running = false;
  CameraRecord& cam = gCamera[1];
  if (running || cam.iLaneCount < 1 || gCamReference.empty()) return false;
  const int32_t stride = 3 * cam.lWidth;
  if (!frame || frame->size() < static_cast<size_t>(stride) * cam.lHeight) return false;
  running = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running};

  gCamLanes.assign(static_cast<size_t>(cam.iLaneCount) + 1, CameraLaneRecord{});
  for (int lane = 0; lane <= cam.iLaneCount; ++lane) {
    cam.aBandTop[lane] = cam.lHeight - 10;
    cam.aBandBottom[lane] = cam.lHeight - 1;
  }
  cam.aBandLeft[1] = 0;
  cam.aBandRight[1] = 120;
  cam.aBandLeft[2] = 200;
  cam.aBandRight[2] = cam.lWidth - 1;
  const auto start = std::chrono::steady_clock::now();
  const double startSeconds = events.SecondsSinceMidnight();

  if (!panel.bNoDisplay) {
    panel.display = QImage();
    panel.lst.clear();
  }
  for (int lane = 1; lane <= cam.iLaneCount; ++lane)
    EvaluateBand(frame->data(), stride, lane, panel);
  if (cam.bTeach) ++cam.iTeachCount;
  panel.sOptCaption.clear();

  const bool debug = Live().bDebug;
  bool panelPath = false;
  for (int lane = 1; lane <= cam.iLaneCount; ++lane) {
    CameraLaneRecord& l = gCamLanes[lane];
    if (cam.bTeach) {
      TeachStep(panel, lane);
      panelPath = true;
      continue;
    }
    if (!panel.bNoDisplay) {
      DisplayStep(panel, lane);
      panelPath = true;
      continue;
    }
    panelPath = false;
    const double percent = Percent(l);
    CameraLamp& lamp = panel.aLamps[lane];
    if (LaneFires(l.lChanged, l.lTotal, gCamThresholdPercent)) {
      if (debug) {
        DebugLine(LaneText(lane));
        panel.sOptCaption += QStringLiteral(" | Pixelnderung von Bild ") + LaneText(lane);
        panel.lst.prepend(events.TimeOfDay() + QStringLiteral(":") + Num(startSeconds) +
                          QStringLiteral(" |") + PercentText(percent) +
                          QStringLiteral("| EVENT BILD : ") + LaneText(lane));
      }
      if (panel.bVisible) {
        ResetLamp(panel, 1);
        ResetLamp(panel, 2);
        lamp.sCaption = QStringLiteral("SPUR : ") + LaneText(lane);
        lamp.bLit = true;
        lamp.bEnabled = true;
        events.LaneSound(static_cast<int16_t>(lane));
      }
      events.LapEvent(static_cast<int16_t>(lane));
    } else if (panel.bVisible && lamp.sCaption.isEmpty() && l.lChanged > 0) {
      lamp.sCaption = QStringLiteral("SPUR : ") + LaneText(lane) + QStringLiteral(" Wert:") +
                      PercentText(percent);
    }
    if (panel.bRgbCheck) {
      // The lap event may have let other events run: read the table afresh.
      CameraLaneRecord& after = gCamLanes[lane];
      Means(after);
      if (ColourDiffers(after, gCamTeachResult[lane]))
        panel.sOptCaption += QStringLiteral(" | Änderung von Bild ") + LaneText(lane);
    }
  }
  if (panelPath) CaptionStep(panel);

  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  panel.sCamCaption = QStringLiteral("Kamera-Zeit: ") + basic::Format(elapsed, "####0.000000");
  return true;
}

/*
 * Holds the state shared by the camera detection and switches it between ready and empty. Set-up
 * writes the sizes into element 1 of gCamera first and then sizes the lane, teach-in and reference
 * tables from them. Resetting empties those tables, so set-up must run again before they are
 * indexed.
 */
#include "camera/camrecords.h"

std::array<CameraRecord, 2> gCamera;
double gCamChangeThreshold = 0;
double gCamThresholdPercent = kCamDefaultThreshold;
double gCamColourTolerance = 0;
std::vector<CameraLaneRecord> gCamLanes;
std::vector<CameraTeachRecord> gCamTeachResult;
std::vector<std::vector<CameraTeachRecord>> gCamTeachFrames;
CameraReference gCamReference;

void CameraReference::reset(int32_t width, int32_t height) {
  // Columns lie one after another, height + 1 pixels each, the stride that at() multiplies by: 320
  // x 240 gives 321 * 241 = 77361 pixels.
  rows_ = static_cast<size_t>(height) + 1;
  pixels_.assign((static_cast<size_t>(width) + 1) * rows_, CameraPixelRecord{});
}

void InitCameraTables() {
  CameraRecord& cam = gCamera[1];
  cam.lWidth = kCamWidth;
  cam.lHeight = kCamHeight;
  cam.iLaneCount = kCamLanes;
  cam.iTeachFrames = 3;
  // Two lanes give three elements, so lane number 2 is itself a valid index.
  const size_t lanes = static_cast<size_t>(cam.iLaneCount) + 1;
  cam.aBandLeft.assign(lanes, 0);
  cam.aBandRight.assign(lanes, 0);
  cam.aBandTop.assign(lanes, 0);
  cam.aBandBottom.assign(lanes, 0);
  gCamLanes.assign(lanes, CameraLaneRecord{});
  gCamTeachResult.assign(lanes, CameraTeachRecord{});
  gCamTeachFrames.assign(lanes, std::vector<CameraTeachRecord>(cam.iTeachFrames + 1));
  gCamReference.reset(cam.lWidth, cam.lHeight);
  gCamChangeThreshold = 40;
  gCamColourTolerance = 30;
}

void ResetCamera() {
  gCamera = {};
  gCamChangeThreshold = 0;
  gCamThresholdPercent = kCamDefaultThreshold;
  gCamColourTolerance = 0;
  gCamLanes.clear();
  gCamTeachResult.clear();
  gCamTeachFrames.clear();
  gCamReference = CameraReference{};
}

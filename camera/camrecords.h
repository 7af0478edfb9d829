#pragma once
// The camera detection's shared records: the camera set-up, the reference picture of the lane
// bands, the per-frame lane results, the colour teach-in and the thresholds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct CameraRecord {
  int32_t lWidth = 0;   // frame width in pixels: 320
  int32_t lHeight = 0;  // frame height in pixels: 240
  int16_t iLaneCount = 0;
  // Band limits per lane (0..iLaneCount), inclusive; rows are frame-buffer rows.
  std::vector<int32_t> aBandLeft, aBandRight, aBandTop, aBandBottom;
  bool bTeach = false;
  int16_t iTeachFrames = 0;
  int16_t iTeachCount = 0;
  int16_t iNeighbourRows = 0;
};

// One lane's results of the frame being evaluated.
struct CameraLaneRecord {
  double dRed = 0, dSumRed = 0, dMeanRed = 0;
  double dGreen = 0, dSumGreen = 0, dMeanGreen = 0;
  double dBlue = 0, dSumBlue = 0, dMeanBlue = 0;
  int32_t lUnchanged = 0;
  int32_t lChanged = 0;
  int32_t lTotal = 0;
};

// One pixel of the reference.
struct CameraPixelRecord {
  int16_t iRed = 0, iGreen = 0, iBlue = 0;
};

// The colour teach-in result of one lane.
struct CameraTeachRecord {
  double dMinRed = 0, dMaxRed = 0, dRefRed = 0;
  double dMinGreen = 0, dMaxGreen = 0, dRefGreen = 0;
  double dMinBlue = 0, dMaxBlue = 0, dRefBlue = 0;
  bool bColourOk = false;
};

// Element 1 is the live record.
extern std::array<CameraRecord, 2> gCamera;
extern double gCamChangeThreshold;               // a channel changed by at least this counts
extern double gCamThresholdPercent;              // a lane fires above this share of changed pixels
extern double gCamColourTolerance;               // the colour check's tolerance
extern std::vector<CameraLaneRecord> gCamLanes;  // 0..iLaneCount
extern std::vector<CameraTeachRecord> gCamTeachResult;  // 0..iLaneCount
// [lane][frame], lane 0..iLaneCount, frame 0..iTeachFrames; a frame's means in the Min fields.
extern std::vector<std::vector<CameraTeachRecord>> gCamTeachFrames;

// The reference: column 0..lWidth, row 0..lHeight.
class CameraReference {
 public:
  void reset(int32_t width, int32_t height);
  CameraPixelRecord& at(int32_t x, int32_t y) {
    return pixels_[static_cast<size_t>(x) * rows_ + y];
  }
  bool empty() const { return pixels_.empty(); }

 private:
  std::vector<CameraPixelRecord> pixels_;
  size_t rows_ = 0;
};
extern CameraReference gCamReference;

constexpr int32_t kCamWidth = 320;
constexpr int32_t kCamHeight = 240;
constexpr int16_t kCamLanes = 2;
constexpr double kCamDefaultThreshold = 40;

// The set-up's plain steps: the record's sizes, fresh all-zero tables (a black reference)
// and the change threshold and colour tolerance. Teach state and neighbourhood are kept.
void InitCameraTables();
// Everything back to its program-start state (tests).
void ResetCamera();

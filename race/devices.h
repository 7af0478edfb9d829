#pragma once
// The run-time halves of the USB box and control-unit records. Their stored options live in
// core/hardware.h (gUsbBox, gControlUnit); the fields here are the ones no settings file
// holds, which the links set while the program runs and the race engine reads. Element 1
// is the live record, element 0 is never used.
#include <QString>
#include <array>
#include <cstdint>

#include "core/hardware.h"

struct UsbBoxState {
  bool bAlive = false;         // the box answered its handshake; commands go out only while set
  QString sVersion;
  QString sTypeName;
  int16_t iOutputCount = 0;    // outputs that output 0 (all) addresses
  int16_t iStartLampBase = 0;  // lamp k of the countdown is output iStartLampBase - k
  std::array<QString, 5> aModeNames;
  bool bIOTest = false;
};

struct ControlUnitState {
  bool bRaceActive = false;  // a race was started from the unit's start light
  bool bPaused = false;      // the unit paused the race
  int32_t lTankMode = 0;     // 0 off, 1 normal, 2 real; the engine's fuel model runs only at 0
  std::array<QString, 3> aTankModeTexts;
  std::array<double, 9> aFuel{};
  int16_t iVirtualTankFactor = 0;
  std::array<int16_t, 9> aRefuelCount{};
  std::array<int16_t, 9> aLastFuel{};
  std::array<int16_t, 9> aTankState{};
  std::array<bool, 9> aPitStopAnnounced{};
  std::array<QString, 3> aDeviceNames;
  int16_t iTankSliderValue = 0;
};

extern std::array<UsbBoxState, 2> gUsbBoxState;
extern std::array<ControlUnitState, 2> gControlUnitState;

// Both back to their program-start state.
void ResetDevices();

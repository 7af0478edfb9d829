#pragma once
// Shared records of the timing hardware that the settings file fills at start-up: the
// light-barrier decoder's limits, the USB timing box and the digital control unit. The
// timing interfaces and the control-unit link give the fields their meaning.
#include <QString>
#include <array>
#include <cstdint>

#include "core/clock.h"
#include "core/lanelimit.h"

// The numbers below are stored in the settings file and compared by the engine; the names
// only give them meaning.

// Kind of timing box (iBoxType, iBoxTypeIni).
enum BoxType : int16_t {
  kBoxPassiveSerial = 2,  // passive serial box
  kBox2X2 = 4,            // the "2X2" box: its status lines also carry lanes 3 and 4
  kBoxOther = 5,          // any other source: USB box, microcontroller box, camera, none
};

// Use of the second serial port (iComPort2Mode). From kPort2PowerLines on, track power can
// be switched.
enum Port2Mode : int16_t {
  kPort2None = 0,
  kPort2PitContacts1 = 1,  // extra contact inputs of the pit-stop extension
  kPort2PitContacts2 = 2,
  kPort2PowerLines = 3,  // track power through the second port's output lines
  kPort2UsbPower = 10,   // track power through the USB box's outputs, no second port
};

// Light-barrier mode (iSensorMode). Modes above contacts and below kSensorNoCarIds read car
// IDs.
enum SensorMode : int16_t {
  kSensorContacts = 0,      // contacts, no light barriers
  kSensorHolePosition = 1,  // car ID by hole position
  kSensorHoleCount = 2,     // car ID by hole count
  kSensorNoCarIds = 5,      // light barriers without car IDs
};

// Operating mode of the USB box (UsbBoxRecord::iMode). Modes kUsbCarIds to kUsbHoleCount tell
// cars apart by ID.
enum UsbBoxMode : int16_t {
  kUsbNoMode = 0,
  kUsbCarIds = 1,        // digital infrared car IDs
  kUsbHolePosition = 2,  // PRO-X hole position
  kUsbHoleCount = 3,     // PRO-X hole counting
  kUsbContacts = 4,      // contacts, one input per lane
};

// Hardware of the USB box (UsbBoxRecord::iHardwareKind).
enum UsbHardwareKind : int16_t {
  kUsbHardwareUnknown = -1,  // not identified yet
  kUsbFirstGeneration = 0,
  kUsbSecondGeneration = 1,
  kUsbMicroBox = 2,  // the microcontroller box
};

// Kind of control unit (iControlUnitKind).
enum ControlUnitKind : int16_t {
  kCuWithoutStatus = 0,  // sends laps only
  kCuStatusFrames = 1,   // a Control Unit: sends status frames too
};

// The control unit's fuel mode (ControlUnitRecord::lTankMode). The engine's own fuel and tyre
// model runs only at kFuelOff.
enum FuelMode : int32_t {
  kFuelOff = 0,
  kFuelNormal = 1,
  kFuelReal = 2,
};

// Edges of one keel passage whose time is kept; later ones are only counted.
constexpr int kMaxEdgeTimes = 20;

struct LightBarrierRecord {
  // Clock readings: 0 the lane's last full reset, 1..20 the edges of the passage in progress.
  std::array<Ticks, kMaxEdgeTimes + 1> aEdgeTimes{};
  int16_t iEdgeCount = 0;                        // edges of the passage in progress; may pass 20
  int16_t iCarId = 0;                            // car of the last evaluated passage, 0 none
  std::array<int16_t, 5> aPositionThresholds{};  // 1..4: hole-position limits in percent
  int16_t iMaxEdgeCount = 0;                     // aPulseCounts(4) + 2 at the last full reset
  std::array<int16_t, 5> aPulseCounts{};         // 1..4: hole-count limits
  Ticks dEdgeInterval = 0;                       // between the last two edges
  Ticks dReferenceInterval = 0;   // first to third edge, at least the minimum; 0 when idle
  bool bReferenceRaised = false;  // the reference was raised to the minimum
};

struct UsbBoxRecord {
  bool bConnected = false;  // the USB timing box is the lap source
  int16_t iMode = 0;        // operating mode 0..4
  int16_t iHardwareKind =
      0;  // -1 not identified, 0 and 1 USB box generations, 2 microcontroller box
  bool bTrafficLight = false;  // the box drives start-light lamps
  bool bNoRC2Long = false;     // a long button press does not stop the race
  // Set by the link while the program runs.
  bool bAlive = false;  // the box answered its handshake; commands go out only while set
  QString sVersion;
  QString sTypeName;
  int16_t iOutputCount = 0;    // outputs that output 0 (all) addresses
  int16_t iStartLampBase = 0;  // lamp k of the countdown is output iStartLampBase - k
  std::array<QString, 5> aModeNames;
  bool bIOTest = false;
};

struct ControlUnitRecord {
  bool bSetTank = false;
  bool bCuDialog = false;       // show the control-unit dialog by itself
  bool bTankReset = false;      // the stop of a race resets the unit (without position tower)
  bool bPositionTower = false;  // a position tower is connected
  // Set by the link while the program runs.
  bool bRaceActive = false;  // a race was started from the unit's start light
  bool bPaused = false;      // the unit paused the race
  int32_t lTankMode = 0;     // 0 off, 1 normal, 2 real; the engine's fuel model runs only at 0
  std::array<QString, 3> aTankModeTexts;
  std::array<double, kMaxLanes + 1> aFuel{};
  int16_t iVirtualTankFactor = 0;
  std::array<int16_t, kMaxLanes + 1> aRefuelCount{};
  std::array<int16_t, kMaxLanes + 1> aLastFuel{};
  std::array<int16_t, kMaxLanes + 1> aTankState{};
  std::array<bool, kMaxLanes + 1> aPitStopAnnounced{};
  std::array<QString, 3> aDeviceNames;
  int16_t iTankSliderValue = 0;
  // The unit was declared lost and has not spoken since: the status bar says so.
  bool bLinkDown = false;
};

// Element 0 holds the limits every lane uses; 1..8 are the lanes' own copies.
extern std::array<LightBarrierRecord, kMaxLanes + 1> gLightBarriers;
// Element 1 is the box.
extern std::array<UsbBoxRecord, 2> gUsbBox;
// Element 1 is the unit.
extern std::array<ControlUnitRecord, 2> gControlUnit;

// The characters received from the USB box since its last complete message.
extern QString gUsbRxBuffer;
// The USB box's display name as the status bar shows it ("TALMEKO USB" from start-up, later
// the generation's name).
extern QString gBoxName;

// Every record back to its program-start state. Test fixtures call it.
void ResetHardwareRecords();

/*
 * Holds the single instance of each shared hardware record; a reset assigns default-built records
 * and empties both strings.
 */
#include "core/hardware.h"

std::array<LightBarrierRecord, kMaxLanes + 1> gLightBarriers;
std::array<UsbBoxRecord, 2> gUsbBox;
std::array<ControlUnitRecord, 2> gControlUnit;
QString gUsbRxBuffer;
QString gBoxName;

void ResetHardwareRecords() {
  gLightBarriers.fill(LightBarrierRecord{});
  gUsbBox.fill(UsbBoxRecord{});
  gControlUnit.fill(ControlUnitRecord{});
  gUsbRxBuffer.clear();
  gBoxName.clear();
}

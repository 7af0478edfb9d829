/*
 * Defines the run-time device records, which a reset overwrites with default-constructed ones.
 */
#include "race/devices.h"

std::array<UsbBoxState, 2> gUsbBoxState;
std::array<ControlUnitState, 2> gControlUnitState;

void ResetDevices() {
  gUsbBoxState.fill(UsbBoxState{});
  gControlUnitState.fill(ControlUnitState{});
}

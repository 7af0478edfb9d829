/*
 * Hands out the plugged-in driver register, or an empty one while none is set.
 */
#include "records/registercells.h"

namespace {
DriverRegisterCells gEmptyRegister;
DriverRegisterCells* gRegister = nullptr;
}  // namespace

void SetDriverRegisterCells(DriverRegisterCells* p) { gRegister = p; }

DriverRegisterCells& RegisterCells() { return gRegister ? *gRegister : gEmptyRegister; }

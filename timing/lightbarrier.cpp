// The guide-keel light-barrier decoder.
#include "core/hardware.h"
#include "core/settings.h"
#include "timing/comportform.h"

void HardwareForm::LSZSpur(int16_t L) { (void)L; }

void HardwareForm::InitLSZ(int16_t iSpurNummer) { (void)iSpurNummer; }

void HardwareForm::InitLSZQuick(int16_t iSpurNummer) { (void)iSpurNummer; }

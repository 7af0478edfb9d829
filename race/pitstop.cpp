// Placeholder until the pit stop and the fuel model are built: nothing happens.
#include "race/pitstop.h"

void BoxStoppTimerStarten(int16_t iSpur, int16_t iTimerBoxenStoppIntervall) {
  (void)iSpur; (void)iTimerBoxenStoppIntervall;
}
void BoxStoppTimerStoppen(int16_t iSpur) { (void)iSpur; }
void InitBoxenstopp() {}
void VerbrauchBerechnen(int16_t iSpur) { (void)iSpur; }
void TankCUAnzeigeDisplay(int16_t iSpur) { (void)iSpur; }
void InGridTopSpeed(int16_t Index, double dTime) { (void)Index; (void)dTime; }

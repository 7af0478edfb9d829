/*
 * Copies a competition class into the form the certificates take, so that they work on their own
 * data and not on the live tables. Participants and heats keep their numbers, counted from 1.
 */
#include "competition/certificatesource.h"

#include <algorithm>

CertificateClass CertificateClassOf(const CompetitionClassRecord& c) {
  CertificateClass out;
  out.sTitle = c.sTitle;
  const int n = std::clamp<int>(c.iDriverCount, 0, static_cast<int>(c.aDrivers.size()) - 1);
  out.aDrivers.resize(static_cast<size_t>(n) + 1);
  for (int d = 1; d <= n; ++d) {
    const CompetitionDriverRecord& from = c.aDrivers[static_cast<size_t>(d)];
    CertificateDriver& to = out.aDrivers[static_cast<size_t>(d)];
    to.sDriverName = from.sDriverName;
    to.lDriverIdNum = from.lDriverIdNum;
    to.dTotalTime = from.dTotalTime;
    to.dBestLap = from.dBestLap;
    to.iPlace = from.iPlace;
    to.iPoints = from.iPoints;
  }
  const int h = std::clamp<int>(c.iHeatCount, 0, static_cast<int>(c.aHeats.size()) - 1);
  out.aHeats.resize(static_cast<size_t>(h) + 1);
  for (int k = 1; k <= h; ++k) {
    const HeatRecord& from = c.aHeats[static_cast<size_t>(k)];
    CertificateHeat& to = out.aHeats[static_cast<size_t>(k)];
    to.iStatus = from.iStatus;
    // Lane 0 is unused, and the loop ends with the shorter of the two lane arrays.
    for (size_t s = 1; s < from.aLanes.size() && s < to.aLanes.size(); ++s) {
      to.aLanes[s].iDriver = from.aLanes[s].iDriver;
      // A list that was never made is skipped, and the target keeps its initial value.
      if (from.aLanes[s].aLapTimes) to.aLanes[s].aLapTimes = *from.aLanes[s].aLapTimes;
    }
  }
  return out;
}

CertificateClass CompetitionCertificates::CurrentClass() {
  const CompetitionClassRecord* c = ::CurrentClass();
  if (!c) {
    CertificateClass empty;
    // The empty class still has the unused element 0, as a filled one has.
    empty.aDrivers.resize(1);
    empty.aHeats.resize(1);
    return empty;
  }
  return CertificateClassOf(*c);
}

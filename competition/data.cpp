/*
 * Holds the competition's classes as globals and gives checked access to them, down to a single
 * lane slot. Counts and vector sizes are separate values, so the loops here stop at the smaller
 * one or grow the vector first. Unsaved changes are found by comparing a class's fingerprint with
 * the one kept in gSaved, so code that saves or loads a class has to call the matching Mark
 * function afterwards.
 */
#include "competition/data.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

#include "core/hardware.h"
#include "core/lapround.h"
#include "core/settings.h"

std::array<CompetitionClassRecord, kMaxClass + 1> gClasses;
int16_t gCurrentClass = 1;
int16_t gDistributionKind = 1;
bool gHeatHandedOver = false;
std::array<QString, 6> gDistributionNames;
std::array<QString, 6> gDistributionTexts;

namespace {
// What the database keeps of each class, as of the last save or load; empty for never.
std::array<QByteArray, kMaxClass + 1> gSaved;
// Kept after the file was deleted: no class's fingerprint, and not "never".
const QByteArray kNothingStored("deleted");
// A fingerprint has at least ten bytes, four for the title's length and two for each of three
// numbers, so this nine-byte marker never equals one and the class counts as changed.
const QByteArray kStoredOtherwise("otherwise");

// Exactly the fields a save writes: title, kind, participants, and every heat's lane slots with
// their results and laps. Status, totals, places and colours the load derives again.
QByteArray Fingerprint(const CompetitionClassRecord& c) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s << c.sTitle << c.iDistributionKind << c.iDriverCount << c.iHeatCount;
  for (int d = 1; d <= c.iDriverCount && d < static_cast<int>(c.aDrivers.size()); ++d) {
    const CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
    s << r.sDriverName << r.lDriverIdNum;
  }
  for (int h = 1; h <= c.iHeatCount && h < static_cast<int>(c.aHeats.size()); ++h) {
    for (int t = 1; t < kHeatSlots; ++t) {
      const HeatLaneRecord& l = c.aHeats[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)];
      // Whether a lap list exists is written as well, so that a list never made and one made empty
      // give different fingerprints.
      s << l.iDriver << l.iLaps << l.dTotalTime << l.dBestLap << l.iPlace
        << l.aLapTimes.has_value();
      if (l.aLapTimes)
        for (double v : *l.aLapTimes) s << v;
      for (const TakenLap& t : l.aTakenLaps)
        s << t.iAfter << t.dTime << static_cast<qint8>(t.kind);
    }
  }
  return out;
}
}  // namespace

bool ValidClass(int iClass) { return iClass >= 0 && iClass <= kMaxClass; }

CompetitionClassRecord* ClassAt(int iClass) {
  return ValidClass(iClass) ? &gClasses[static_cast<size_t>(iClass)] : nullptr;
}

CompetitionClassRecord* CurrentClass() { return ClassAt(gCurrentClass); }

// The pointer leads into the class's vector: growing that with EnsureHeats can move the heats and
// leave the pointer dangling, so grow first and fetch afterwards. The same holds for SlotAt, and
// for DriverAt with EnsureDrivers.
HeatRecord* HeatAt(int iClass, int iHeat) {
  CompetitionClassRecord* c = ClassAt(iClass);
  if (!c || iHeat < 1 || iHeat >= static_cast<int>(c->aHeats.size())) return nullptr;
  return &c->aHeats[static_cast<size_t>(iHeat)];
}

HeatLaneRecord* SlotAt(int iClass, int iHeat, int iLane) {
  HeatRecord* h = HeatAt(iClass, iHeat);
  if (!h || iLane < 1 || iLane >= kHeatSlots) return nullptr;
  return &h->aLanes[static_cast<size_t>(iLane)];
}

CompetitionDriverRecord* DriverAt(int iClass, int iDriver) {
  CompetitionClassRecord* c = ClassAt(iClass);
  if (!c || iDriver < 1 || iDriver >= static_cast<int>(c->aDrivers.size())) return nullptr;
  return &c->aDrivers[static_cast<size_t>(iDriver)];
}

double ShownLapSum(const HeatLaneRecord& slot) {
  double sum = 0;
  if (slot.aLapTimes)
    for (size_t k = 1; k < slot.aLapTimes->size(); ++k)
      if ((*slot.aLapTimes)[k] > 0) sum = ShownSum(sum, (*slot.aLapTimes)[k]);
  for (const TakenLap& t : slot.aTakenLaps) sum = ShownSum(sum, t.dTime);
  return sum;
}

void EnsureHeats(CompetitionClassRecord& c, int n) {
  // Numbers start at 1, so heat 12 needs 13 elements. A longer vector is never cut, and a negative
  // number changes nothing.
  if (n >= 0 && static_cast<int>(c.aHeats.size()) < n + 1)
    c.aHeats.resize(static_cast<size_t>(n) + 1);
}

void EnsureDrivers(CompetitionClassRecord& c, int n) {
  if (n >= 0 && static_cast<int>(c.aDrivers.size()) < n + 1)
    c.aDrivers.resize(static_cast<size_t>(n) + 1);
}

void SumDriverTotals(CompetitionClassRecord& c, int iLanes) {
  // The totals are indexed by participant number, so the vector must reach the count before the
  // loops. They are set to zero first, so that a repeated call does not add the results twice.
  EnsureDrivers(c, c.iDriverCount);
  for (int d = 1; d <= c.iDriverCount; ++d) {
    c.aDrivers[static_cast<size_t>(d)].iLaps = 0;
    c.aDrivers[static_cast<size_t>(d)].dTotalTime = 0;
  }
  iLanes = std::min(iLanes, kHeatSlots - 1);
  // With a count of 5 but only elements 0 to 3 present, heats 1 to 3 are summed. An empty vector
  // gives -1, and the loop does not run.
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  for (int h = 1; h <= heats; ++h) {
    const HeatRecord& heat = c.aHeats[static_cast<size_t>(h)];
    for (int t = 1; t <= iLanes; ++t) {
      const HeatLaneRecord& slot = heat.aLanes[static_cast<size_t>(t)];
      // Skips empty lanes (driver 0) and numbers beyond the present participant count, which would
      // index outside the totals.
      if (slot.iDriver < 1 || slot.iDriver > c.iDriverCount) continue;
      CompetitionDriverRecord& d = c.aDrivers[static_cast<size_t>(slot.iDriver)];
      d.iLaps = static_cast<int16_t>(d.iLaps + slot.iLaps);
      d.dTotalTime += slot.dTotalTime;
    }
  }
}

int DrivenHeatCount(const CompetitionClassRecord& c) {
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  int n = 0;
  for (int h = 1; h <= heats; ++h)
    if (c.aHeats[static_cast<size_t>(h)].iStatus == heat::kFinished) ++n;
  return n;
}

bool HasDrivenHeats(const CompetitionClassRecord& c) { return DrivenHeatCount(c) > 0; }

void FillDistributionTexts(bool bCarIds) {
  const QString w1 = bCarIds ? QStringLiteral("Auto IDs") : QStringLiteral("Spuren");
  const QString w2 = bCarIds ? QStringLiteral("Autowechsel") : QStringLiteral("Spurwechsel");
  // The index is the distribution kind, 1 to 4; elements 0 and 5 stay empty. Both arrays must keep
  // the same order.
  gDistributionNames = {QString(),
                        QStringLiteral("Kurzes Rennen"),
                        QStringLiteral("Komplettes Rennen"),
                        QStringLiteral("Meisterschaft"),
                        QStringLiteral("Jeder gegen Jeden"),
                        QString()};
  gDistributionTexts = {
      QString(),
      QStringLiteral("Fahrer werden auf die ") + w1 +
          QStringLiteral(" nacheinander aufgeteilt (ohne ") + w2 + QStringLiteral(" )"),
      QStringLiteral("Fahrer werden auf die ") + w1 +
          QStringLiteral("  nacheinander aufgeteilt (mit ") + w2 + QStringLiteral(" )"),
      QStringLiteral("Feste Gruppe mit ") + w2 + QStringLiteral(". Anzahl der ") + w1 +
          QStringLiteral(" ist gleich der Gruppengrösse."),
      QStringLiteral("Jeder fährt gegen Jeden, nur Bahn mit 2 Spuren!"),
      QString()};
}

bool ClassHasUnsavedChanges(int iClass) {
  const CompetitionClassRecord* c = ClassAt(iClass);
  if (!c || (c->iDriverCount <= 0 && c->iHeatCount <= 0)) return false;
  // A class with content that was never saved or loaded counts as changed, because its gSaved
  // entry is empty and a fingerprint is not.
  return Fingerprint(*c) != gSaved[static_cast<size_t>(iClass)];
}

void MarkClassSaved(int iClass) {
  // Takes the class as it is at the moment of the call, so any later change to a stored field
  // shows up as unsaved.
  if (const CompetitionClassRecord* c = ClassAt(iClass))
    gSaved[static_cast<size_t>(iClass)] = Fingerprint(*c);
}

void MarkDatabaseDeleted() {
  for (QByteArray& f : gSaved) f = kNothingStored;
}

void MarkClassStoredOtherwise(int iClass) {
  if (ValidClass(iClass)) gSaved[static_cast<size_t>(iClass)] = kStoredOtherwise;
}

bool ClassStoredStateKnown(int iClass) {
  // The markers for a deleted file and for differing contents are not empty, so they count as
  // known too.
  return ValidClass(iClass) && !gSaved[static_cast<size_t>(iClass)].isEmpty();
}

void ResetCompetitionData() {
  for (auto& c : gClasses) c = CompetitionClassRecord();
  // Empty entries mean that the stored state is unknown again, for all classes.
  for (auto& f : gSaved) f.clear();
  gCurrentClass = 1;
  gDistributionKind = 1;
  gHeatHandedOver = false;
  // The names and texts are emptied as well and stay so until FillDistributionTexts runs again.
  gDistributionNames = {};
  gDistributionTexts = {};
}

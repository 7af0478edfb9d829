/*
 * Carries participants from the list widget into a class record. An entry travels as one string
 * holding name and register number: items keep it as data, the list operations move it whole, and
 * BuildClass has it decoded into driver records. Name-list files hold the name alone, so a
 * register driver saved and loaded again comes back as a plain name with number 0.
 */
#include "competition/participants.h"

#include <QFile>
#include <QListWidget>
#include <cmath>

#include "competition/data.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "race/grouprace.h"
#include "race/lanes.h"

// An item without stored data counts as a plain name, its visible text.
QString EntryText(const QListWidgetItem* item) {
  if (!item) return QString();
  const QVariant v = item->data(Qt::UserRole);
  return v.isValid() ? v.toString() : item->text();
}

QStringList Entries(const QListWidget* lst) {
  QStringList out;
  for (int i = 0; i < lst->count(); ++i) out << EntryText(lst->item(i));
  return out;
}

QListWidgetItem* MakeEntryItem(const QString& sEntry) {
  auto* item = new QListWidgetItem(sEntry.section(QLatin1Char('\t'), 0, 0));
  item->setData(Qt::UserRole, sEntry);
  return item;
}

void SetEntries(QListWidget* lst, const QStringList& entries) {
  lst->clear();
  for (const QString& e : entries) lst->addItem(MakeEntryItem(e));
}

QString RegisterEntry(const QString& sName, long lIdNum) {
  return sName + QStringLiteral("\t\t\t") + QString::number(lIdNum);
}

// "Anna", three TABs and "12" give Anna and 12. The size test comes before the cast, which is
// undefined for values int32_t cannot hold.
void DecodeEntry(const QString& sEntry, QString* sName, int32_t* lIdNum) {
  const qsizetype tab = sEntry.indexOf(QLatin1Char('\t'));
  if (tab < 0) {
    *sName = sEntry;
    *lIdNum = 0;
    return;
  }
  *sName = sEntry.left(tab);
  QString rest = sEntry.mid(tab);
  rest.remove(QLatin1Char('\t'));
  bool ok = false;
  const double v = rest.trimmed().toDouble(&ok);
  *lIdNum = (ok && std::isfinite(v) && std::fabs(v) < 2147483647.0)
                ? static_cast<int32_t>(std::nearbyint(v))
                : 0;
}

bool ADDDriver(QListWidget* lst, QString& sDriver, int iPos) {
  sDriver = sDriver.trimmed();
  if (sDriver.isEmpty()) return false;
  // The whole entry is compared, so a plain name and a register driver of the same name can both
  // be listed.
  for (int i = 0; i < lst->count(); ++i)
    if (EntryText(lst->item(i)) == sDriver) return false;
  QListWidgetItem* item = MakeEntryItem(sDriver);
  if (iPos <= 0 || iPos > lst->count()) {
    lst->addItem(item);
    return true;
  }
  lst->insertItem(iPos, item);
  lst->clearSelection();
  item->setSelected(true);
  return true;
}

int InsertPosition(const QListWidget* lst) {
  for (int i = lst->count() - 1; i >= 0; --i)
    if (lst->item(i)->isSelected()) return i + 1;
  return 0;
}

// The position advances only when an entry went in, which keeps the order without gaps: from 2, A
// goes to 2, a duplicate is skipped, B goes to 3. At 0 all are appended.
void AddEntriesAt(QListWidget* lst, const QStringList& entries, int iPos) {
  for (QString e : entries) {
    if (ADDDriver(lst, e, iPos) && iPos > 0) ++iPos;
  }
}

void RemoveDriver(QListWidget* lst) {
  int topmost = -1;
  // Runs from the bottom because taking an item shifts those after it. topmost ends as the lowest
  // deleted index: deleting 3 and 5 selects 2.
  for (int i = lst->count() - 1; i >= 0; --i) {
    if (lst->item(i)->isSelected()) {
      delete lst->takeItem(i);
      topmost = i;
    }
  }
  lst->clearSelection();
  if (topmost - 1 >= 1 && topmost - 1 < lst->count()) lst->item(topmost - 1)->setSelected(true);
}

void MixDriver(QListWidget* lst) {
  QStringList left = Entries(lst);
  QStringList mixed;
  while (!left.isEmpty()) {
    // Each draw removes its entry, so none is lost or repeated; the clamp keeps the index valid.
    long r = RandomNumber(0, static_cast<double>(left.size() - 1));
    r = std::clamp<long>(r, 0, left.size() - 1);
    mixed << left.takeAt(r);
  }
  SetEntries(lst, mixed);
}

void SortDriver(QListWidget* lst) {
  QStringList all = Entries(lst);
  QuickSortStrings(all);
  SetEntries(lst, all);
}

bool WriteNameList(const QString& sFileName, const QStringList& entries) {
  QString text;
  for (const QString& e : entries)
    text += e.section(QLatin1Char('\t'), 0, 0) + QStringLiteral("\r\n");
  // Through a temporary file: on a full disk the old list stays whole.
  if (!cp1252::WriteFileAtomic(sFileName, text)) {
    WriteLogFile(QStringLiteral("DriverList"), 75, true);
    return false;
  }
  return true;
}

bool ReadNameList(const QString& sFileName, QStringList* lines) {
  QFile f(sFileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray raw = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  // A list from an editor of this system is UTF-8; a list in the 8-bit code page with an
  // umlaut is never valid UTF-8, so both load with their letters.
  QByteArray bytes = raw;
  const bool bom = bytes.startsWith("\xEF\xBB\xBF");
  if (bom) bytes.remove(0, 3);
  QString text = QString::fromUtf8(bytes);
  // Bytes that are not UTF-8 decode to replacement characters, which encode back differently; that
  // mismatch selects the 8-bit code page.
  if (!bom && text.toUtf8() != bytes) text = cp1252::Decode(bytes);
  // The pair goes first, or each CR LF would become two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList out = text.split(QLatin1Char('\n'));
  // The line end of the last line starts no line of its own.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  *lines = out;
  return true;
}

bool ClassFromText(QString& sText, int16_t* iClass) {
  bool ok = false;
  const double v = sText.trimmed().toDouble(&ok);
  if (sText.trimmed().isEmpty() || !ok || !std::isfinite(v)) {
    sText = QStringLiteral("1");
    *iClass = 1;
    return true;
  }
  const double r = std::nearbyint(v);  // half to even in the default rounding mode
  // The range is tested after rounding, so 10.4 passes as 10.
  if (r < 0 || r > kMaxClass) return false;
  *iClass = static_cast<int16_t>(r);
  return true;
}

namespace {
void SetDrivers(CompetitionClassRecord& c, const QStringList& entries, int first) {
  for (int i = 0; i < entries.size(); ++i) {
    CompetitionDriverRecord& d = c.aDrivers[static_cast<size_t>(first + i)];
    // The record is reset first so that no earlier driver's results stay in it.
    d = CompetitionDriverRecord();
    DecodeEntry(entries[i], &d.sDriverName, &d.lDriverIdNum);
  }
}
}  // namespace

// Adding to 6 participants puts two new ones at 7 and 8; having no heat, they are the ones
// LineUpClass picks up. A fresh build discards all heats and drivers, and an empty list then
// leaves an empty class. The vectors are sized before SetDrivers, which indexes them unchecked.
bool BuildClass(int iClass, const QStringList& entries, bool bAdding, const QString& sTitle) {
  CompetitionClassRecord* c = ClassAt(iClass);
  if (!c) return false;
  const int k = static_cast<int>(entries.size());
  if (bAdding) {
    if (k == 0) return false;
    const int n = c->iDriverCount;
    c->iDriverCount = static_cast<int16_t>(n + k);
    EnsureHeats(*c, c->iDriverCount + 1);
    EnsureDrivers(*c, c->iDriverCount + 1);
    SetDrivers(*c, entries, n + 1);
  } else {
    c->iDriverCount = static_cast<int16_t>(k);
    c->iHeatCount = 0;
    c->aHeats.assign(static_cast<size_t>(k) + 2, HeatRecord());
    c->aDrivers.assign(static_cast<size_t>(k) + 2, CompetitionDriverRecord());
    SetDrivers(*c, entries, 1);
  }
  c->sTitle = sTitle;
  SpurFarbe();
  return true;
}

// Name and number must both match, so a plain name is not taken for the register driver who shares
// it.
QStringList EntriesNotInClass(const CompetitionClassRecord& c, const QStringList& entries) {
  QStringList out;
  for (const QString& e : entries) {
    QString name;
    int32_t id = 0;
    DecodeEntry(e, &name, &id);
    bool known = false;
    for (int d = 1; d <= c.iDriverCount && d < static_cast<int>(c.aDrivers.size()); ++d) {
      const CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
      if (r.sDriverName == name && r.lDriverIdNum == id) known = true;
    }
    if (!known) out << e;
  }
  return out;
}

// Renews all classes from 1 up, not just the one built; the index is the lane number and element 0
// stays 0.
void SpurFarbe() {
  const int lanes = LaneCount();
  for (int i = 1; i <= kMaxClass; ++i) {
    CompetitionClassRecord& c = gClasses[static_cast<size_t>(i)];
    c.aLaneColours.assign(static_cast<size_t>(lanes) + 1, 0);
    for (int t = 1; t <= lanes; ++t) c.aLaneColours[static_cast<size_t>(t)] = LaneOwnBackColor(t);
  }
}

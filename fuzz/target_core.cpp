// Core's decoders: the INI reader and writer, the code page, the number texts.
#include <QFile>
#include <cmath>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/sounds.h"
#include "fuzz/fuzztarget.h"

namespace {

QString Blanked(QString s) {
  auto blank = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') ||
           c == QLatin1Char('\f');
  };
  while (!s.isEmpty() && blank(s.front())) s.remove(0, 1);
  while (!s.isEmpty() && blank(s.back())) s.chop(1);
  return s;
}

// True when `after` is `before` with one line replaced, one line inserted, or a section
// and its key appended.
bool OnlyOneLineChanged(const QStringList& before, const QStringList& after) {
  const qsizetype n = before.size();
  if (after.size() == n) {
    int diff = 0;
    for (qsizetype i = 0; i < n; ++i) diff += before[i] != after[i] ? 1 : 0;
    return diff <= 1;
  }
  if (after.size() == n + 1) {
    for (qsizetype skip = 0; skip <= n; ++skip) {
      QStringList copy = after;
      copy.removeAt(skip);
      if (copy == before) return true;
    }
    return false;
  }
  if (after.size() == n + 2) return after.mid(0, n) == before;
  return false;
}

}  // namespace

// Input: section, key and value on the first three lines, the file after them.
void FuzzIniFile(const QByteArray& data) {
  QByteArray file;
  const QStringList f = FuzzFields(data, 3, &file);
  const QString path = FuzzTempFile(QStringLiteral("fuzz.ini"));
  {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    out.write(file);
  }
  const QString first = IniReadValue(f[0], f[1], path);
  FuzzCheck(first.size() <= kIniMaxValueLength, "ini: value longer than the limit", first);
  FuzzCheck(IniReadValue(f[0], f[1], path) == first, "ini: second reading differs");

  // The lines as the reader sees them, after a byte-order mark in its form.
  auto readLines = [&path](QStringList* lines, cp1252::TextForm* form) {
    QString text;
    *form = cp1252::TextForm::CodePage;
    if (cp1252::ReadMarkedFile(path, &text, form)) *lines = cp1252::SplitLines(text);
  };
  QStringList before;
  cp1252::TextForm formBefore;
  readLines(&before, &formBefore);
  const bool written = IniWriteValue(f[0], f[1], f[2], path);
  QStringList after;
  cp1252::TextForm formAfter;
  readLines(&after, &formAfter);
  if (!written) {
    FuzzCheck(after == before, "ini: refused write changed the file");
    return;
  }
  FuzzCheck(formAfter == formBefore, "ini: a write changed the file's form or mark");
  FuzzCheck(IniReadValue(f[0], f[1], path) == Blanked(f[2]).left(kIniMaxValueLength),
            "ini: written value does not read back", f.join(QLatin1Char('|')));
  FuzzCheck(OnlyOneLineChanged(before, after), "ini: other lines changed",
            f.join(QLatin1Char('|')));
}

void FuzzCp1252(const QByteArray& data) {
  const QString text = cp1252::Decode(data);
  FuzzCheck(text.size() == data.size(), "cp1252: decoded length");
  FuzzCheck(cp1252::Encode(text) == data, "cp1252: bytes do not round-trip");
  const QStringList lines = cp1252::SplitLines(text);
  for (const QString& l : lines) {
    FuzzCheck(!l.contains(QLatin1Char('\r')) && !l.contains(QLatin1Char('\n')),
              "cp1252: line end inside a line");
  }
  FuzzCheck(cp1252::SplitLines(cp1252::JoinLines(lines)) == lines, "cp1252: lines do not rejoin");
  // A file read after its byte-order mark and written back reads the same.
  cp1252::TextForm form;
  const QString marked = cp1252::DecodeMarked(data, &form);
  cp1252::TextForm formAgain;
  FuzzCheck(cp1252::DecodeMarked(cp1252::EncodeMarked(marked, form), &formAgain) == marked &&
                formAgain == form,
            "cp1252: marked file reads differently once written",
            QString::number(static_cast<int>(form)));
}

// Input: the number text; its first byte also picks the separators.
void FuzzNumbers(const QByteArray& data) {
  const QString text = cp1252::Decode(data);
  const double v = basic::Val(text);
  (void)basic::CInt(v);
  (void)basic::CLng(v);
  (void)basic::Int(v);
  (void)basic::Fix(v);
  (void)basic::RoundHalfEven(v);
  const bool comma = !data.isEmpty() && (static_cast<unsigned char>(data[0]) & 1);
  const QChar dec = comma ? QLatin1Char(',') : QLatin1Char('.');
  const QChar grp = comma ? QLatin1Char('.') : QLatin1Char(',');
  const auto parsed = basic::CDbl(text, dec, grp);
  FuzzCheck(basic::CDbl(text, dec, grp) == parsed, "numbers: second reading differs");
  if (parsed && std::isfinite(*parsed)) {
    const QString shown = basic::NumToText(*parsed, dec);
    const auto again = basic::CDbl(shown, dec, grp);
    FuzzCheck(again.has_value(), "numbers: own text does not parse", shown);
    (void)basic::Format(*parsed, text.left(64), dec, grp);
    (void)basic::Format(*parsed, QStringLiteral("#,##0.000"), dec, grp);
  }
}

namespace {

// What a start-up made of the settings file, as far as later steps index or divide by it.
struct StartUpValues {
  int16_t lanes = 0;
  double deadTime = 0;
  int32_t timer = 0;
  QStringList sounds;
  bool operator==(const StartUpValues& o) const {
    const bool sameDead =
        deadTime == o.deadTime || (std::isnan(deadTime) && std::isnan(o.deadTime));
    return lanes == o.lanes && sameDead && timer == o.timer && sounds == o.sounds;
  }
};

// Start-up's reading in its order; `file` (when given) is put in place once the path is known.
StartUpValues StartUp(const QString& folder, const QByteArray* file) {
  ResetSettings();
  ResetHardwareRecords();
  ResetSettingsFileValues();
  SettingsRecord& s = Live();
  s.sDataFolder = folder;
  InitSettingsDefaults();
  if (file) {
    QFile out(s.sIniFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    out.write(*file);
  }
  ReadSettingsFile();
  ReadSettingsFileAfterScreenSetup();
  ReadSettingsAfterHardwareStart();
  ReadRaceLapsAndDuration();
  StartUpValues v;
  v.timer = ReadStartupTimerInterval();
  LoadSoundTable();
  v.lanes = s.iLaneCount;
  v.deadTime = s.dDeadTime;
  for (const SoundEntry& e : s.aSounds) v.sounds << e.sFile;
  return v;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Input: the settings file. Two start-ups read it; the first writes back what is missing.
void FuzzSettingsFile(const QByteArray& data) {
  const QString folder = Live().sDataFolder;
  const StartUpValues first = StartUp(folder, &data);
  FuzzCheck(first.lanes >= 1 && first.lanes <= 8, "settings: lane count outside 1 to 8",
            QString::number(first.lanes));
  FuzzCheck(first.timer > 0, "settings: start-up timer not positive");
  const QByteArray written = FileBytes(Live().sIniFile);
  const StartUpValues second = StartUp(folder, nullptr);
  FuzzCheck(second == first, "settings: second start-up reads differently");
  FuzzCheck(FileBytes(Live().sIniFile) == written, "settings: second start-up changed the file");
  Live().sDataFolder = folder;
}

#include "core/inifile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <vector>

#include "core/cp1252.h"
#include "core/errorlog.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Blanks as the profile functions see them; a no-break space (0xA0) is text.
bool IsBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') ||
         c == QLatin1Char('\f');
}

QString Trim(const QString& s) {
  int a = 0, b = s.size();
  while (a < b && IsBlank(s.at(a))) ++a;
  while (b > a && IsBlank(s.at(b - 1))) --b;
  return s.mid(a, b - a);
}

// One line with the line end it had, so that untouched lines are written back unchanged.
struct Line {
  QString text;
  QString end;
};

std::vector<Line> SplitKeepingEnds(const QString& text) {
  std::vector<Line> lines;
  Line cur;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      cur.end = c;
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
        cur.end += QLatin1Char('\n');
        ++i;
      }
      lines.push_back(cur);
      cur = Line{};
    } else {
      cur.text += c;
    }
  }
  if (!cur.text.isEmpty()) lines.push_back(cur);
  return lines;
}

QString Join(const std::vector<Line>& lines) {
  QString out;
  for (const Line& l : lines) out += l.text + l.end;
  return out;
}

// The section name of a "[name]" line, or no value for any other line.
bool SectionName(const QString& line, QString* name) {
  const QString t = Trim(line);
  if (!t.startsWith(QLatin1Char('['))) return false;
  const int close = t.indexOf(QLatin1Char(']'));
  *name = Trim(close < 0 ? t.mid(1) : t.mid(1, close - 1));
  return true;
}

// The key name of a "key=value" line; comment lines and lines without '=' hold no key.
bool KeyName(const QString& line, QString* key, int* equals) {
  const QString t = Trim(line);
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  *key = Trim(line.left(eq));
  *equals = eq;
  return true;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index of the first header of the section, or -1; *end receives the index after its last line.
int FindSection(const std::vector<Line>& lines, const QString& section, int* end) {
  const QString wanted = Trim(section);
  int start = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    QString name;
    if (!SectionName(lines[i].text, &name)) continue;
    if (start >= 0) {
      *end = i;
      return start;
    }
    if (SameName(name, wanted)) start = i;
  }
  *end = static_cast<int>(lines.size());
  return start;
}

int FindKey(const std::vector<Line>& lines, int from, int to, const QString& key, int* equals) {
  const QString wanted = Trim(key);
  for (int i = from; i < to; ++i) {
    QString name;
    int eq = 0;
    if (KeyName(lines[i].text, &name, &eq) && SameName(name, wanted)) {
      *equals = eq;
      return i;
    }
  }
  return -1;
}

// The settings file is read once per key, so a file far beyond any real one would stall the
// start-up for minutes; it is refused (and logged once) instead, and never rewritten.
bool ReadIniText(const QString& path, QString* text, cp1252::TextForm* form) {
  const QFileInfo info(path);
  if (info.size() > kIniMaxFileBytes) {
    static QSet<QString> logged;
    if (!logged.contains(path)) {
      logged.insert(path);
      WriteLogFile(QStringLiteral("IniReadValue: ") + path, err::kOutOfMemory, false);
    }
    return false;
  }
  return cp1252::ReadMarkedFile(path, text, form);
}

bool HasLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// The lines of the files read during an IniReadBatch, with what they were read from.
struct BatchFile {
  qint64 size = -1;
  QDateTime modified;
  std::vector<Line> lines;
};
int gBatchDepth = 0;
QHash<QString, BatchFile>& BatchFiles() {
  static QHash<QString, BatchFile> files;
  return files;
}

// The file's lines, kept in `own` outside a batch; nullptr when it cannot be read.
const std::vector<Line>* ReadIniLines(const QString& path, std::vector<Line>* own) {
  QString text;
  cp1252::TextForm form;
  if (gBatchDepth == 0) {
    if (!ReadIniText(path, &text, &form)) return nullptr;
    *own = SplitKeepingEnds(text);
    return own;
  }
  const QFileInfo info(path);
  const qint64 size = info.exists() ? info.size() : -1;
  const QDateTime modified = info.lastModified();
  auto it = BatchFiles().find(path);
  if (it == BatchFiles().end() || it->size != size || it->modified != modified) {
    if (!ReadIniText(path, &text, &form)) {
      BatchFiles().remove(path);
      return nullptr;
    }
    it = BatchFiles().insert(path, BatchFile{size, modified, SplitKeepingEnds(text)});
  }
  return &it->lines;
}

}  // namespace

IniReadBatch::IniReadBatch() { ++gBatchDepth; }

IniReadBatch::~IniReadBatch() {
  if (--gBatchDepth == 0) BatchFiles().clear();
}

QString IniReadValue(const QString& vSection, const QString& vKey, const QString& sIniFile) {
  std::vector<Line> own;
  const std::vector<Line>* read = sIniFile.isEmpty() ? nullptr : ReadIniLines(sIniFile, &own);
  if (!read) return QString();
  const std::vector<Line>& lines = *read;
  int end = 0;
  const int start = FindSection(lines, vSection, &end);
  if (start < 0) return QString();
  int eq = 0;
  const int at = FindKey(lines, start + 1, end, vKey, &eq);
  if (at < 0) return QString();
  return Trim(lines[at].text.mid(eq + 1)).left(kIniMaxValueLength);
}

bool IniWriteValue(const QString& sSection, const QString& sKey, const QString& sValue,
                   const QString& vIniFile) {
  // A name or value that would open a line, a section or a key of its own is refused, so
  // that a typed entry cannot rewrite other settings.
  const QString section = Trim(sSection);
  const QString key = Trim(sKey);
  if (vIniFile.isEmpty() || section.isEmpty() || key.isEmpty()) return false;
  if (HasLineBreak(section) || section.contains(QLatin1Char(']'))) return false;
  if (HasLineBreak(key) || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
      key.startsWith(QLatin1Char(';')))
    return false;
  if (HasLineBreak(sValue)) return false;

  // A file read in a batch is read afresh after any write, even one within the file time's
  // granularity.
  BatchFiles().remove(vIniFile);
  const QFileInfo info(vIniFile);
  QString text;
  // A file saved with a byte-order mark keeps it and its Unicode form.
  cp1252::TextForm form = cp1252::TextForm::CodePage;
  // A file marked read-only stays untouched, also for an administrator.
  const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  const bool writable =
      !info.exists() || (info.isFile() && info.isWritable() && (info.permissions() & anyWrite));
  if (info.exists() && (!info.isFile() || !ReadIniText(vIniFile, &text, &form))) return false;
  std::vector<Line> lines = SplitKeepingEnds(text);

  int end = 0;
  const int start = FindSection(lines, section, &end);
  if (!writable) {
    // The file already holds the value as a read gives it back (a missing key reads as empty):
    // nothing is to be written, and nothing is lost that a later write would have to keep.
    int eq = 0;
    const int at = start < 0 ? -1 : FindKey(lines, start + 1, end, key, &eq);
    const QString held = at >= 0 ? Trim(lines[at].text.mid(eq + 1)) : QString();
    return held == Trim(sValue);
  }
  if (start < 0) {
    if (!lines.empty() && lines.back().end.isEmpty()) lines.back().end = kCrLf;
    lines.push_back({QLatin1Char('[') + section + QLatin1Char(']'), kCrLf});
    lines.push_back({key + QLatin1Char('=') + sValue, kCrLf});
  } else {
    int eq = 0;
    const int at = FindKey(lines, start + 1, end, key, &eq);
    if (at >= 0) {
      // The key keeps the spelling it has in the file.
      const QString replaced = Trim(lines[at].text.left(eq)) + QLatin1Char('=') + sValue;
      if (replaced == lines[at].text) return true;
      lines[at].text = replaced;
    } else {
      // After the section's last line that is not blank, so blank separator lines stay
      // before the next section.
      int after = end - 1;
      while (after > start && Trim(lines[after].text).isEmpty()) --after;
      if (lines[after].end.isEmpty()) lines[after].end = kCrLf;
      lines.insert(lines.begin() + after + 1, Line{key + QLatin1Char('=') + sValue, kCrLf});
    }
  }
  return cp1252::WriteMarkedFileAtomic(vIniFile, Join(lines), form);
}

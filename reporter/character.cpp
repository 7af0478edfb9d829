/*
 * Finds character files in the reporter folders, reads one into a ReporterCharacter and works out
 * where the panel stands beside the main window. A name to look up must pass IsBareCharacterName
 * before it is joined to a folder, for character files and pictures alike. ReadCharacterFile
 * parses the whole text first and then picks out the two sections it knows. The placing functions
 * touch no files and work from the places and sizes they are given.
 */
#include "reporter/character.h"

#include <QDir>
#include <QFileInfo>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/twips.h"

namespace {
const QString kFolder = QStringLiteral("reporter");

// The [section] key=value lines of the file, keys in their order.
struct IniSection {
  QStringList keys;
  QHash<QString, QString> values;  // lower-case key
};

QHash<QString, IniSection> ParseIni(const QString& text) {
  QHash<QString, IniSection> sections;
  // Points into the hash, whose values may move when a section is added. The one statement that
  // adds sections also sets this pointer anew, so it stays valid.
  IniSection* current = nullptr;
  for (const QString& raw : cp1252::SplitLines(text)) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = &sections[line.mid(1, line.size() - 2).trimmed().toLower()];
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Drops lines before the first header, lines without "=" and lines that start with it. Later
    // "=" signs belong to the value: "Name=a=b" gives "a=b".
    if (!current || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString lower = key.toLower();
    if (current->values.contains(lower)) continue;  // the first one wins
    current->keys << key;
    current->values.insert(lower, line.mid(eq + 1).trimmed());
  }
  return sections;
}

// A picture named in the file: a bare name beside it that exists.
QString PicturePath(const QDir& folder, const QString& name) {
  if (!IsBareCharacterName(name)) return QString();
  const QFileInfo fi(folder.filePath(name));
  return fi.isFile() ? fi.filePath() : QString();
}
}  // namespace

const QStringList& KnownAnimationNames() {
  static const QStringList names = {
      QStringLiteral("Congratulate"), QStringLiteral("Greet"),     QStringLiteral("Wave"),
      QStringLiteral("Pleased"),      QStringLiteral("Surprised"), QStringLiteral("Think"),
      QStringLiteral("Explain"),      QStringLiteral("Announce"),  QStringLiteral("Read"),
      QStringLiteral("Sad"),          QStringLiteral("Idle1_1"),   QStringLiteral("Idle1_2"),
  };
  return names;
}

QStringList ReporterFolders() {
  QStringList folders{JoinPath(ProgramFolder(), kFolder)};
  if (!Live().sDataFolder.isEmpty()) {
    const QString data = JoinPath(Live().sDataFolder, kFolder);
    // QFileInfo compares the places and not the spellings, so a data folder that is the program
    // folder is not searched twice.
    if (QFileInfo(data) != QFileInfo(folders.front())) folders << data;
  }
  return folders;
}

bool IsBareCharacterName(const QString& sFile) {
  if (sFile.isEmpty() || sFile.startsWith(QLatin1Char('.'))) return false;
  if (sFile.contains(QStringLiteral(".."))) return false;
  for (const QChar c : sFile) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
        c.unicode() < 0x20) {
      return false;
    }
  }
  return true;
}

QString FindCharacterFile(const QString& sFile) {
  if (!IsBareCharacterName(sFile)) return QString();
  for (const QString& folder : ReporterFolders()) {
    // Names are matched without regard to case, as the character folder did; compared
    // literally, so "*" or "?" in a name match nothing.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      if (name.compare(sFile, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(name);
    }
  }
  return QString();
}

QStringList ReporterCharacterFiles() {
  QStringList names;
  for (const QString& folder : ReporterFolders()) {
    for (const QString& name :
         QDir(folder).entryList(QStringList{QStringLiteral("*.acs")}, QDir::Files)) {
      bool seen = false;
      // With "Merlin.acs" in the program folder and "merlin.acs" in the data folder the first is
      // listed, the same one FindCharacterFile would return.
      for (const QString& n : names) seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
      if (!seen) names << name;
    }
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

// Fails with kPathFileAccess when the file cannot be read, and with kInvalidPropertyValue when
// [Character], its Picture line or the picture file is missing. The result is gathered in a local
// record and handed over at the end, so on failure *character keeps what it had.
CharacterLoad ReadCharacterFile(const QString& path, ReporterCharacter* character) {
  QString text;
  cp1252::TextForm form;  // an editor's byte-order mark must not hide [Character]
  if (!cp1252::ReadMarkedFile(path, &text, &form)) {
    return {err::kPathFileAccess, ErrorDescription(err::kPathFileAccess)};
  }
  const auto sections = ParseIni(text);
  const QDir folder = QFileInfo(path).dir();
  const IniSection head = sections.value(QStringLiteral("character"));
  const QString picture = PicturePath(folder, head.values.value(QStringLiteral("picture")));
  if (picture.isEmpty()) {
    return {err::kInvalidPropertyValue, ErrorDescription(err::kInvalidPropertyValue)};
  }
  ReporterCharacter c;
  c.file = QFileInfo(path).fileName();
  c.name = head.values.value(QStringLiteral("name"));
  c.picture = picture;
  const IniSection anims = sections.value(QStringLiteral("animations"));
  for (const QString& key : anims.keys) {
    const auto known =
        std::find_if(KnownAnimationNames().begin(), KnownAnimationNames().end(),
                     [&](const QString& n) { return n.compare(key, Qt::CaseInsensitive) == 0; });
    if (known == KnownAnimationNames().end()) continue;
    const QString pic = PicturePath(folder, anims.values.value(key.toLower()));
    if (pic.isEmpty()) continue;
    // The list takes the spelling of KnownAnimationNames and the hash its lower-case form:
    // "GREET=g.png" adds "Greet" and the key "greet". Both grow together, so each listed name has
    // a picture.
    c.animations << *known;
    c.animationPictures.insert(known->toLower(), pic);
  }
  *character = c;
  return {};
}

// "merlin.v2.acs" gives "MERLIN". Without a dot *name stays untouched.
bool CharacterNameFromFile(const QString& sFile, QString* name) {
  const qsizetype dot = sFile.indexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  *name = sFile.left(dot).toUpper();
  return true;
}

QPoint ReporterPanelBeside(const QRect& mainFrame, const QSize& panel, const QRect& screen) {
  if (!screen.isValid())
    return ReporterPanelPlace(mainFrame.left() * kTwipsPerPixel, mainFrame.top() * kTwipsPerPixel,
                              panel.width());
  // QRect's bottom() is the last row inside, hence the + 1: on rows 0 to 1079 a panel 240 high
  // gets 840. The max keeps clamp's bounds in order when the panel is taller than the screen.
  const int lowest = std::max(screen.top(), screen.bottom() + 1 - panel.height());
  const int y = std::clamp(mainFrame.top(), screen.top(), lowest);
  if (mainFrame.left() - screen.left() >= panel.width())
    return {mainFrame.left() - panel.width(), y};
  // right() is the last column inside, so the difference is the free width: 1919 - 1700 leaves 219
  // columns, enough for 200, and x becomes 1701.
  if (screen.right() - mainFrame.right() >= panel.width()) return {mainFrame.right() + 1, y};
  // The function keys and the status bar take about this much of the main window's bottom.
  constexpr int kBottomBars = 90;
  return {std::max(screen.left(), screen.right() + 1 - panel.width()),
          std::max(screen.top(), lowest - kBottomBars)};
}

QPoint ReporterPanelPlace(double mainLeftTwips, double mainTopTwips, int panelWidth,
                          const QRect& screen) {
  const double x = basic::RoundHalfEven(mainLeftTwips / kTwipsPerPixel - panelWidth);
  const double y = basic::RoundHalfEven(mainTopTwips / kTwipsPerPixel);
  QPoint p(static_cast<int>(x), static_cast<int>(y));
  // A main window at pixel 150 and a panel 200 wide give x = -50, which becomes 0 on a screen
  // starting at 0. Without a valid screen the negative place is returned as it is.
  if (screen.isValid()) {
    p.setX(
        std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panelWidth)));
    p.setY(std::clamp(p.y(), screen.top(), screen.bottom()));
  }
  return p;
}

#pragma once
// Character files: a bare file name ("merlin.acs") looked up in the program folder's and the
// data folder's "reporter" folder. The file is in settings-file format:
//   [Character]  Picture=<picture file beside it>   (Name=<its own name>, optional)
//   [Animations] <animation name>=<picture file>, one line per animation, in playing order
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// The names an animation may have; the file's lines with other names are passed over.
const QStringList& KnownAnimationNames();

struct ReporterCharacter {
  QString file;            // the bare name it was loaded from
  QString name;            // the file's own name until loading gives it the one from the file name
  QString picture;         // full path of the resting picture
  QStringList animations;  // names in the file's order
  QHash<QString, QString> animationPictures;  // lower-case name -> full path
};

// Where character files are looked for, the program folder's first.
QStringList ReporterFolders();
// A bare name only: no folder part, no "..", no leading dot, no control characters.
bool IsBareCharacterName(const QString& sFile);
// The full path of the character file, or "" when it is missing or the name is no bare name.
QString FindCharacterFile(const QString& sFile);
// The bare names of every "*.acs" file of both folders, sorted, each once.
QStringList ReporterCharacterFiles();

// Outcome of reading a character file: 0 when it could be read, else an error number.
struct CharacterLoad {
  long error = 0;
  QString description;
};
CharacterLoad ReadCharacterFile(const QString& path, ReporterCharacter* character);

// The character's name from its file name: the part before the first "." in capitals. An
// error (err::kInvalidProcedureCall) when there is no ".".
bool CharacterNameFromFile(const QString& sFile, QString* name);

// The panel's place: x = main window left - panel width, y = main window top, the main
// window's place given in twips and turned into pixels halves to even. A panel that would lie
// off the screen is moved just inside it.
QPoint ReporterPanelPlace(double mainLeftTwips, double mainTopTwips, int panelWidth,
                          const QRect& screen = QRect());
// Beside the main window on its screen: left of it level with its top where the panel fits,
// else right of it; where neither side has room (a maximised main window), in the screen's
// lower right corner above the main window's function keys and status bar.
QPoint ReporterPanelBeside(const QRect& mainFrame, const QSize& panel, const QRect& screen);

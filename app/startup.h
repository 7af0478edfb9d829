#pragma once
// The program's start-up steps, in the order main() calls them. The race screen, the hardware
// and the reporter join as they are built.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/clock.h"

class QApplication;
class QMainWindow;
class SingleCopy;
struct DataFolderChoice;

// The whole program: the services plugged in, the start-up steps, the event loop until the
// main window closes, the end. Returns the exit code.
int RunProgram(QApplication& app);

// Before the application exists: Qt's system locale is German whatever the environment says.
// Qt's own dialogs (the file dialog's dates and sizes) write with the system locale, which Qt
// takes from LC_ALL, LC_TIME, LANG ... once; the default locale does not reach them. The
// environment is given back afterwards, so the C library and programs started from here keep
// the user's.
void UseGermanSystemLocale();
// The application's names and version, the German locale and Qt's German translations.
void SetUpApplication();
// Qt's translations for German (package qt6-translations-l10n); false when they are missing.
bool LoadQtTranslations();
// The data folder before anything else is read: its lock taken, a running copy brought to the
// front, and what stands in the way said in German. ReadOnly: the folder cannot be written and
// the user chose to run with its files without saving; Refused: another copy runs, or the user
// chose to end; CannotStart: a lock that nothing holds blocks the folder.
enum class DataFolderStart { Run, ReadOnly, Refused, CannotStart };
DataFolderStart OpenDataFolder(SingleCopy& copy, const DataFolderChoice& folder);
// The question when the data folder cannot be written.
QString ReadOnlyFolderMessage(const DataFolderChoice& folder);
// The status bar's panel of a run that saves nothing (none when the folder can be written).
void ShowReadOnlyPanel(QMainWindow& main);

// The live record's start values: display type, no-record marker, the data folder (with the
// certificate templates on a first run) and the picture folders; the random generator and
// the clock.
void InitLiveRecord();
// The certificate templates come from the program folder; a data folder that is the program
// folder itself needs nothing.
void FirstRunCertificates(const QString& dataFolder);
// The command line (the arguments after the program's name): "RESETDISPLAY" asks whether to
// reset the window parameters; any other text shows the help and ends the program.
enum class CommandLineResult { Start, ResetDisplay, End };
CommandLineResult CheckCommandLine(const QStringList& arguments);
// The splash, the grid layouts and the LCD font, the
// message texts and the settings file up to the race screen's set-up.
void StartUpBeforeMainWindow();

// The main window and what start-up keeps alive with it.
struct MainWindowHost {
  MainWindowHost();
  ~MainWindowHost();
  std::unique_ptr<QMainWindow> main;
  ProgramTimer startupTimer;
};
// Loads the main window hidden, before the lane states are read.
void LoadMainWindow(MainWindowHost& host);
// The lane names and states of the settings file handed to the roster.
void ApplyLaneSettings();
// The reporter's values of the settings file handed to the reporter.
void ApplyReporterSettings();
// Asks for the reporter when the settings do not say, and starts it when it is on.
void StartReporter();
// The rest of the settings file, the hardware start, the reporter, the splash closed, the
// main window shown with the lap-input mode's forcing (camera, network) and the debug window
// in debug mode, and the report of a step that failed; the main window takes input after the
// start-up timer's single tick. False when the hardware start ended the program.
bool StartUpAfterMainWindow(MainWindowHost& host, bool resetDisplay = false);
// Arms the start-up timer with the settings' delay ("TimerProgStart").
void ArmStartUpTimer(MainWindowHost& host);
// The timer's tick: start-up is over.
void StartUpTimerTick(MainWindowHost& host);
// The program's end: the devices and windows that hold ports, threads or cameras go.
void CloseProgram(MainWindowHost& host);

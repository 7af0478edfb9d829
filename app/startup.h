#pragma once
// The program's start-up steps, in the order main() calls them. The race screen, the hardware
// and the reporter join as they are built.
#include <QObject>
#include <QString>
#include <memory>

#include "core/clock.h"

class QMainWindow;

// The application's names and version, and the German locale.
void SetUpApplication();
// The live record's start values: display type, no-record marker, the data folder (with the
// certificate templates on a first run) and the picture folders.
void InitLiveRecord();
// The certificate templates come from the program folder; a data folder that is the program
// folder itself needs nothing.
void FirstRunCertificates(const QString& dataFolder);
// The random generator and the clock, the splash, the grid layouts and the LCD font, the
// message texts and the settings file up to the race screen's set-up.
void StartUpBeforeMainWindow();

// The main window and what start-up keeps alive with it.
struct MainWindowHost {
  MainWindowHost();
  ~MainWindowHost();
  std::unique_ptr<QMainWindow> main;
  std::unique_ptr<QObject> quitOnClose;
  ProgramTimer startupTimer;
};
// Loads the main window hidden, before the lane states are read.
void LoadMainWindow(MainWindowHost& host);
// The rest of the settings file, the splash closed, the main window shown (and the debug
// window in debug mode); the main window takes input after the start-up timer's single tick.
void StartUpAfterMainWindow(MainWindowHost& host);

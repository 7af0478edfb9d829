// Talmeko: creates the application, plugs the services in and runs the start-up steps.
#include <QApplication>

#include "app/startup.h"
#include "app/wiring.h"
#include "app/wizardhost.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  WireServices();

  InitLiveRecord();
  const CommandLineResult command = CheckCommandLine(app.arguments().mid(1));
  if (command == CommandLineResult::End) return 0;
  StartUpBeforeMainWindow();
  MainWindowHost host;
  LoadMainWindow(host);
  SetWizardStartupTimer(&host.startupTimer);
  int rc = 0;
  if (StartUpAfterMainWindow(host, command == CommandLineResult::ResetDisplay)) rc = app.exec();
  CloseProgram(host);
  return rc;
}

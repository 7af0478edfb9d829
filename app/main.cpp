// Talmeko: creates the application, plugs the services in and runs the start-up steps.
#include <QApplication>

#include "app/startup.h"
#include "app/wiring.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  WireServices();

  InitLiveRecord();
  StartUpBeforeMainWindow();
  MainWindowHost host;
  LoadMainWindow(host);
  StartUpAfterMainWindow(host);
  return app.exec();
}

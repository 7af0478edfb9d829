// Talmeko: the application and its start-up.
#include <QApplication>

#include "app/displayloss.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  UseGermanSystemLocale();
  QApplication app(argc, argv);
  EndInOrderWhenTheDisplayGoes();
  return RunProgram(app);
}

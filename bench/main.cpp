// The one main of every benchmark program that needs no window.
#include <QCoreApplication>

#include "benchmain.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}

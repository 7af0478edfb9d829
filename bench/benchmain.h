// The benchmark run every benchmark program shares: the German locale, as the program runs.
// Programs that need their own application object create it first and then call this.
#pragma once

#include <benchmark/benchmark.h>

#include <QLocale>

inline int RunBenchmarks(int argc, char** argv) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

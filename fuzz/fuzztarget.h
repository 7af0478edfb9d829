#pragma once
// The decoders of outside input as fuzz targets: each takes any bytes, must survive them and
// checks its own invariants through FuzzCheck. The libFuzzer programs (fuzz/libfuzzer/) and
// the corpus replay in the tests run the same functions.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
  const char* name;
  void (*run)(const QByteArray& data);
};
const std::vector<FuzzTarget>& FuzzTargets();
const FuzzTarget* FindFuzzTarget(const QString& name);

// A broken invariant: aborts under libFuzzer (so it keeps the input); the replay test puts a
// handler in place that records a test failure instead.
using FuzzFailureHandler = void (*)(const char* what, const QString& detail);
void SetFuzzFailureHandler(FuzzFailureHandler handler);
void FuzzCheck(bool ok, const char* what, const QString& detail = QString());

// The program's surroundings for a fuzz run outside the test fixture: a temporary data
// folder, virtual time, scripted prompts. Called once.
void FuzzSetUpEnvironment();
// A file in the temporary folder of the run (the replay test's fixture folder or the fuzz
// run's own).
QString FuzzTempFile(const QString& name);

// Splits the input at the first n line feeds: the leading fields and the rest.
QStringList FuzzFields(const QByteArray& data, int n, QByteArray* rest);

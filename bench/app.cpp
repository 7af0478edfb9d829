// Times the program's start-up to an enabled main window against a bare QMainWindow program,
// both as fresh processes on the same platform (offscreen unless QT_QPA_PLATFORM says
// otherwise). The program must be ready within two and a half times the bare window's time,
// median against median.
//
// This file is its own child: with TALMEKO_BENCH_CHILD=talmeko it runs the whole program as
// main() does (a simulated two-lane race, start-up delay 1 ms) and says "ready" once the main
// window is enabled after the start-up timer's tick; with TALMEKO_BENCH_CHILD=bare it shows a
// plain QMainWindow and says "ready" at the first turn of the event loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <numeric>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "benchmain.h"
#include "core/paths.h"
#include "core/settings.h"

namespace {

constexpr char kChildVariable[] = "TALMEKO_BENCH_CHILD";
constexpr double kLimit = 2.5;

[[noreturn]] void SayReady() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  _exit(0);
}

// The program's own main window enabled by the start-up timer's tick.
class EnabledWatcher : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange &&
        watched->objectName() == QLatin1String("frmMain") && !Live().bStartingUp &&
        static_cast<QWidget*>(watched)->isEnabled())
      SayReady();
    return false;
  }
};

int RunChild(const QByteArray& kind, int argc, char** argv) {
  QApplication app(argc, argv);
  if (kind == "bare") {
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, [] { SayReady(); });
    return app.exec();
  }
  // The files are named after the program, and its sounds and font lie beside it.
  SetProgramFileName(QStringLiteral("talmeko"));
  EnabledWatcher watcher;
  app.installEventFilter(&watcher);
  return RunProgram(app);
}

QTemporaryDir& DataRoot() {
  static QTemporaryDir root = [] {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("talmeko"));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QFile ini(dir.path() + QStringLiteral("/talmeko/talmeko.ini"));
    if (ini.open(QIODevice::WriteOnly)) {
      ini.write(
          "[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSpieler1=Anna\r\nSpieler2=Bernd\r\n"
          "Simulation=1\r\nCOMPORT=3\r\nRundenAnzahl=3\r\nTimerProgStart=1\r\n"
          "[AGENT]\r\nAN=False\r\n");
    }
    return dir;
  }();
  return root;
}

// Milliseconds from the start of the process until it says "ready"; negative when it did not.
double TimeChild(const char* kind) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(kind));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("PUBLIC"), DataRoot().path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), DataRoot().path() + QStringLiteral("/config"));
  child.setProcessEnvironment(env);
  child.setStandardErrorFile(QProcess::nullDevice());
  const auto begin = std::chrono::steady_clock::now();
  child.start(QCoreApplication::applicationFilePath(), {});
  QByteArray out;
  while (!out.contains("ready\n") && child.waitForReadyRead(30000)) out += child.readAll();
  const auto end = std::chrono::steady_clock::now();
  if (!out.contains("ready\n")) {
    child.kill();
    child.waitForFinished();
    return -1;
  }
  child.waitForFinished(10000);
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

// Each iteration starts both programs once, one after the other. The limit holds for the
// medians: a shared machine now and then stalls one start for tens of milliseconds, which
// moves a mean of a few starts far more than the program's own time does.
void BM_StartUpAgainstBareWindow(benchmark::State& state) {
  std::vector<double> talmeko;
  std::vector<double> bare;
  for (auto _ : state) {
    const double b = TimeChild("bare");
    const double t = TimeChild("talmeko");
    if (b < 0 || t < 0) {
      state.SkipWithError(b < 0 ? "the bare window did not start" : "talmeko did not start");
      return;
    }
    bare.push_back(b);
    talmeko.push_back(t);
    state.SetIterationTime(t / 1000.0);
  }
  auto mean = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  const double ratio = median(talmeko) / median(bare);
  state.counters["talmeko_ms"] = median(talmeko);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio"] = ratio;
  state.counters["mean_ratio"] = mean(talmeko) / mean(bare);
  if (ratio > kLimit) {
    // The error hides the counters: it says them itself.
    static std::string why;
    why = "start-up takes more than 2.5 times a bare window: talmeko_ms=" +
          std::to_string(median(talmeko)) + " bare_ms=" + std::to_string(median(bare)) +
          " ratio=" + std::to_string(ratio) +
          " mean_ratio=" + std::to_string(mean(talmeko) / mean(bare));
    state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_StartUpAgainstBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
  const QByteArray child = qgetenv(kChildVariable);
  if (!child.isEmpty()) return RunChild(child, argc, argv);
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}

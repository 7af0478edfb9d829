/*
 * Starts each competition test from empty registers and competition data, with the real services
 * plugged in but the heat engine replaced by one that only notes its calls. A test drives the
 * window through the fixture's helpers and compares the recorded names, in order, with what it
 * expects. The window is loaded on first use, so a test can fill classes and settings beforehand.
 * Teardown unloads the windows before the tables they show are reset.
 */
#pragma once
// Competition tests: the race engine's recording fakes, the real competition service plugged
// in, the default driver register in a temporary data folder, and a heat engine that records
// what the competition window asks of it.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>

#include "competition/data.h"
#include "competition/heatengine.h"
#include "competition/participants.h"
#include "competition/raceconfig.h"
#include "competition/service.h"
#include "core/paths.h"
#include "core/settings.h"
#include "registers/lookups.h"
#include "registers/registerwindow.h"
#include "tests/race/runtest.h"

// No override does any work, so heats change only through the test or the window. DelRaceNR also
// records its argument, as in "DelRaceNR(2)".
class RecordingHeats : public HeatEngine {
 public:
  void InitRaceConfig() override { calls << "InitRaceConfig"; }
  void RennAufstellung() override { calls << "RennAufstellung"; }
  void RennAufstellungAnzeigen() override { calls << "RennAufstellungAnzeigen"; }
  void StartRace() override { calls << "StartRace"; }
  void DelRaceNR(int16_t n) override { calls << QStringLiteral("DelRaceNR(%1)").arg(n); }
  void Platzierung() override { calls << "Platzierung"; }
  void RaceOver() override { calls << "RaceOver"; }
  void NewFillRace() override { calls << "NewFillRace"; }
  void ShowResults() override { calls << "ShowResults"; }
  void RaiseResults() override { calls << "RaiseResults"; }
  void CloseResults() override { calls << "CloseResults"; }
  QStringList calls;
};

class CompetitionTest : public RunningRaceTest {
 protected:
  void SetUp() override {
    RunningRaceTest::SetUp();
    ResetRegisterTables();
    ResetCompetitionData();
    SettingsRecord& st = Live();
    // Needs the base SetUp to have run, which provides the data folder.
    st.sDriverImageFolder = JoinPath(dataFolder(), QStringLiteral("DriverImages/"));
    st.sDriverImageMark = QStringLiteral("/");
    SetCompetition(&CompetitionServices());
    SetHeatEngine(&heats);
  }
  void TearDown() override {
    UnloadRaceConfig();
    UnloadRegisterWindows();
    ResetRegisterTables();
    // The engine is a member of this fixture, so it is unplugged before the fixture is destroyed.
    SetHeatEngine(nullptr);
    ResetCompetitionData();
    RunningRaceTest::TearDown();
  }

  // Public for the case tables' lambdas.
 public:
  // The window loaded as the mode choice loads it.
  FrmRaceConfig& window() {
    FrmRaceConfig& w = frmRaceConfig();
    if (!loaded_) {
      w.Form_Load();
      loaded_ = true;
    }
    return w;
  }
  QStringList listed() { return Entries(window().lstDriver); }
  QList<int> selected() {
    QList<int> out;
    QListWidget* l = window().lstDriver;
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) out << i;
    return out;
  }
  void select(QList<int> rows) {
    QListWidget* l = window().lstDriver;
    l->clearSelection();
    // Rows count from 0 and must exist: item() returns null past the end.
    for (int r : rows) l->item(r)->setSelected(true);
  }
  void type(const QString& name) {
    window().txtDriver->setText(name);
    // 13 is the Return key, which submits the name.
    window().txtDriver_KeyPress(13);
  }

  RecordingHeats heats;

 private:
  bool loaded_ = false;
};

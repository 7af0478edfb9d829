// The options window in the running program: opened by the function button, changed by typed
// keys and closed by F10 or F11, with the real hosts behind it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/hardwarestart.h"
#include "app/optionshost.h"
#include "app/wiring.h"
#include "core/inikeys.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "options/optionswindow.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/state.h"
#include "records/service.h"
#include "reporter/service.h"
#include "testsupport.h"
#include "timing/comportform.h"

namespace {
class OptionsPathTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitIniNameTables();
    InitSettingsDefaults();
    SettingsRecord& s = Live();
    s.sIniFile = tempPath(QStringLiteral("talmeko.ini"));
    s.iRaceLaps = 10;
    s.iLaneCount = 2;
    gReporterOn = false;
    writeIni("[SET]\r\nRundenAnzahl=10\r\nEigeneZeile=bleibt\r\n");
    WireOptions();
  }
  void TearDown() override {
    UnwireOptions();
    UnloadComPortForm();
    TalmekoTest::TearDown();
  }
  static void writeIni(const QByteArray& bytes) {
    QFile f(Live().sIniFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray iniBytes() {
    QFile f(Live().sIniFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Presses the options button; `script` runs on the modal window once it is shown. A window
  // that does not appear fails the test instead of hanging it.
  // Empties a number box with its editing keys.
  static void clearBox(QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_End);
    for (qsizetype i = box->text().size(); i > 0; --i) QTest::keyClick(box, Qt::Key_Backspace);
  }
  void pressOptionsButton(const std::function<void(FrmOpt&)>& script) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* w = dynamic_cast<FrmOpt*>(QApplication::activeModalWidget());
      if (!w) {
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      seen = true;
      script(*w);
    });
    CmdF_Click(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen) << "the options window did not open modal";
    EXPECT_EQ(OptionsHostWindow().window(), nullptr) << "the window outlived its closing key";
  }
};

class RecordingWizard final : public HardwareWizard {
 public:
  void ShowForPort() override { ++shown; }
  bool Available() const override { return true; }
  int shown = 0;
};
}  // namespace

TEST_F(OptionsPathTest, TypedValueReachesTheSettingsAndTheFileOnF10) {
  pressOptionsButton([](FrmOpt& w) {
    QLineEdit* laps = w.txt[1];
    clearBox(laps);
    QTest::keyClicks(laps, QStringLiteral("2x5"));          // the letter is dropped
    QTest::keyClick(laps, Qt::Key_F10, Qt::ShiftModifier);  // does nothing
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(laps, Qt::Key_F10);
  });
  EXPECT_EQ(Live().iRaceLaps, 25);
  const QByteArray ini = iniBytes();
  EXPECT_TRUE(ini.contains("RundenAnzahl=25\r\n")) << ini.constData();
  EXPECT_TRUE(ini.contains("EigeneZeile=bleibt\r\n"));
  EXPECT_FALSE(ini.contains("RundenAnzahl=10"));
}

TEST_F(OptionsPathTest, F11AppliesNothingAndShowsTheWizard) {
  RecordingWizard wizard;
  SetHardwareWizard(&wizard);
  const QByteArray before = iniBytes();
  pressOptionsButton([](FrmOpt& w) {
    clearBox(w.txt[1]);
    QTest::keyClicks(w.txt[1], QStringLiteral("77"));
    QTest::keyClick(w.txt[1], Qt::Key_F11);
  });
  SetHardwareWizard(nullptr);
  EXPECT_EQ(wizard.shown, 1);
  EXPECT_EQ(Live().iRaceLaps, 10);
  EXPECT_EQ(iniBytes(), before);
}

TEST_F(OptionsPathTest, PrintQuestionEndsInTheRealPrintoutWindow) {
  gLanes[1].iLaps = 3;
  RecordsHost().printWindow().chkFenster->setChecked(true);
  prompts->answer(vb::Yes);
  prompts->answer(vb::OK);
  pressOptionsButton([](FrmOpt& w) { w.chk[4]->click(); });
  EXPECT_EQ(prompts->texts().value(0),
            QStringLiteral("Dialog zum Drucken von Renndaten öffnen?\r\n"));
  EXPECT_TRUE(Live().bPrintAtRaceEnd);
  EXPECT_FALSE(RecordsHost().printWindow().chkFenster->isChecked());
  EXPECT_TRUE(RecordsHost().printWindow().isVisible());
  EXPECT_TRUE(iniBytes().contains("HTMLDruckAktiv=True\r\n")) << "saved on the way out";
  RecordsHost().printWindow().hide();
}

TEST_F(OptionsPathTest, NewCharacterReloadsTheRealReporter) {
  gReporterOn = true;
  gReporterCharacterFile = QStringLiteral("merlin.acs");
  ReporterHost().Load();
  prompts->clear();
  pressOptionsButton([](FrmOpt& w) {
    w.cmbAgent->setEditText(QStringLiteral("anderer.acs"));
    QTest::keyClick(w.txt[1], Qt::Key_F10);
  });
  EXPECT_EQ(gReporterCharacterFile, QStringLiteral("anderer.acs"));
  EXPECT_TRUE(ReporterHost().hostLoaded());
  // The host loaded the new character (missing here, which it says).
  ASSERT_FALSE(prompts->texts().isEmpty());
  EXPECT_TRUE(prompts->texts().last().endsWith(QStringLiteral("anderer.acs")));
  EXPECT_TRUE(iniBytes().contains("anderer.acs\r\n"));
  ReporterHost().Unload();
}

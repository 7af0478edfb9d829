#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/prompt.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/services.h"
#include "race/state.h"
#include "race/stop.h"
#include "screen/modewindow.h"
#include "screen/racescreen.h"
#include "tests/race/racetest.h"

namespace {

// The mode window over a normal race of 20 laps on three lanes.
class ModeWindowTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(3, 20);
  }
  // "&Ok" in the mode window's logic with the mode chosen and Yes to the question.
  void choose(int mode) {
    prompts->answer(vb::Yes);
    ModeWindowValues v = ModeWindowLoad();
    v.iMode = mode;
    ModeWindowOk(v);
  }
};

// A race that the control unit's start light starts while the mode question is open is not
// ended silently by "Ja": the race's own stop asks whether to abort it. Kept, it runs on in
// its mode; aborted, the mode changes. The mode button leaves a running race's buttons alone.
TEST_F(ModeWindowTest, ARaceStartedUnderTheQuestionEndsOnlyByItsOwnStop) {
  const auto startRace = [&] {
    ScriptRandom({0.0});
    CmdF_Click(0);
    time->advanceMs(5 * 999 + 1000);
    ASSERT_TRUE(s().bRaceReleased);
    firstCrossings();
    crossAfter(5, 1);
  };
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    FrmModus w;
    w.show();
    w.optMod(kModeTraining)->setChecked(true);
    prompts->clear();
    prompts->onAsk = [&](const PromptRequest& r) {
      if (r.text.startsWith("Aktueller Rennmodus")) startRace();
    };
    prompts->answer(vb::Yes);
    prompts->answer(abort ? vb::Yes : vb::No);  // "Soll das Rennen wirklich abgebrochen werden ?"
    QTest::mouseClick(w.cmd(0), Qt::LeftButton);
    prompts->onAsk = nullptr;
    EXPECT_EQ(prompts->texts(), (QStringList{"Aktueller Rennmodus 'normales Rennen ' beenden?\r\n",
                                             "Soll das Rennen wirklich abgebrochen werden ?"}));
    EXPECT_EQ(s().bRaceReleased, !abort);
    EXPECT_EQ(gTrainingMode, abort);
    EXPECT_EQ(s().iRaceMode, abort ? kModeTraining : kModeNormal);
    EXPECT_EQ(lane(1).iLaps, 1);
    if (!abort) RennenStopp(true);
  }

  choose(kModeNormal);
  fakes.screen.onModeWindow = startRace;
  CmdF_Click(6);
  fakes.screen.onModeWindow = nullptr;
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(MainModel().CmdF[2].bEnabled);  // Stop
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  EXPECT_FALSE(MainModel().CmdF[6].bEnabled);
}

TEST_F(ModeWindowTest, LimitBoxesTakeTypedDigitsOnly) {
  FrmModus w;
  QLineEdit* box = w.txtTraining();
  box->clear();
  QTest::keyClicks(box, "1a2,-3 x");
  EXPECT_EQ(box->text(), "123");
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "12");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "12");
  // Delete types nothing; on Linux its key event carries the text DEL.
  box->setCursorPosition(0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
  QApplication::sendEvent(box, &del);
  EXPECT_EQ(box->text(), "2");
  box->setText("12");
  // Text that arrives without typing is taken as it is; Ok reads its leading number.
  box->setText("7x");
  w.chkTrainingMitEinstellungen()->setChecked(true);
  w.optMod(kModeTraining)->setChecked(true);
  QTest::mouseClick(w.cmd(0), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_TRUE(gTrainingMode);
  EXPECT_EQ(gTrainingLimit, 7);
}

// Ctrl+A selects the limit, so a typed digit replaces it instead of joining it.
TEST_F(ModeWindowTest, CtrlASelectsTheLimitToTypeOver) {
  FrmModus w;
  QLineEdit* box = w.txtTraining();
  ASSERT_EQ(box->text(), "3");
  box->setCursorPosition(0);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->selectedText(), "3");
  QTest::keyClicks(box, "1");
  EXPECT_EQ(box->text(), "1");
  // Escape from the box leaves the window unchanged, as "&Abbruch" does.
  w.show();
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(gTrainingLimit, 0);
}

// A ticked limit outside its range is refused with a message naming the range; the window
// stays open with the limit selected, and no mode variable changes. An unticked limit is not
// taken, so it is not checked.
TEST_F(ModeWindowTest, LimitOutsideItsRangeIsRefused) {
  struct Row {
    bool quali, byTime;
    const char* typed;
    const char* message;
  };
  const Row rows[] = {
      {false, true, "0",
       "„0“ ist für das Trainingsende kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis 546 "
       "Minuten eingeben."},
      {false, false, "40000",
       "„40000“ ist für das Trainingsende kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis "
       "32767 Runden eingeben."},
      {true, true, "600",
       "„600“ ist für das Qualifying kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis 546 "
       "Minuten eingeben."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    FrmModus w;
    w.show();
    QCheckBox* check = r.quali ? w.chkQualiMitEinstellungen() : w.chkTrainingMitEinstellungen();
    QRadioButton* kind = r.quali ? w.optQuali(r.byTime ? 1 : 0) : w.optTraning(r.byTime ? 1 : 0);
    QLineEdit* box = r.quali ? w.txtQuali() : w.txtTraining();
    check->setChecked(true);
    kind->setChecked(true);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, r.typed);
    w.optMod(kModeTraining)->setChecked(true);
    prompts->clear();
    QTest::mouseClick(w.cmd(0), Qt::LeftButton);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, QString::fromUtf8(r.message));
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.focusWidget(), box);
    EXPECT_EQ(box->selectedText(), QString::fromUtf8(r.typed));
    EXPECT_FALSE(gTrainingMode);
    EXPECT_FALSE(gTrainingLimited);
    EXPECT_FALSE(gQualifyingLimited);
  }
  FrmModus w;
  w.txtQuali()->setText("0");  // not ticked
  w.chkTrainingMitEinstellungen()->setChecked(true);
  w.optTraning(1)->setChecked(true);
  w.txtTraining()->setText("546");
  prompts->clear();
  QTest::mouseClick(w.cmd(0), Qt::LeftButton);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(gTrainingLimit, 546 * 60);
}

TEST_F(ModeWindowTest, ShowsTheModeAndLimitsAndCancelChangesNothing) {
  choose(kModeQualifying);
  gQualifyingLimited = true;
  gQualifyingEndKind = 1;
  gQualifyingLimit = 600;
  FrmModus w;
  EXPECT_EQ(w.windowTitle(), "Modus");
  EXPECT_TRUE(w.optMod(kModeQualifying)->isChecked());
  EXPECT_EQ(w.optMod(0)->text(), "&normales Rennen ");
  EXPECT_EQ(w.optMod(kModeGroupRace)->toolTip(), "Fahrer werden duchgewechselt");
  EXPECT_TRUE(w.chkQualiMitEinstellungen()->isChecked());
  EXPECT_TRUE(w.optQuali(1)->isChecked());
  EXPECT_EQ(w.txtQuali()->text(), "10");
  EXPECT_EQ(w.fraQualiAnzahl()->text(), "min");
  // The open training shows what the window showed when it was closed with "&Ok": laps, 3.
  EXPECT_TRUE(w.optTraning(0)->isChecked());
  EXPECT_EQ(w.fraTrainigAnzahl()->text(), "Rundenanzahl");
  EXPECT_EQ(w.txtTraining()->text(), "3");
  w.optQuali(0)->setChecked(true);
  EXPECT_EQ(w.fraQualiAnzahl()->text(), "Rundenanzahl");

  w.optMod(kModeNormal)->setChecked(true);
  w.txtQuali()->setText("1");
  prompts->clear();
  QTest::mouseClick(w.cmd(1), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(gQualifyingMode);
  EXPECT_EQ(gQualifyingLimit, 600);
  EXPECT_EQ(gQualifyingEndKind, 1);
}

TEST_F(ModeWindowTest, OpensModallyAndOkAppliesTheChoice) {
  QTimer::singleShot(0, [] {
    auto* w = dynamic_cast<FrmModus*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->optMod(kModeGroupRace)->setChecked(true);
    w->cmd(0)->click();
  });
  EXPECT_TRUE(ShowModeWindow());
  EXPECT_EQ(s().iRaceMode, kModeGroupRace);
  EXPECT_EQ(s().sModeText, "einfaches Gruppenrennen");

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(ShowModeWindow());
  EXPECT_EQ(s().iRaceMode, kModeGroupRace);
}

TEST_F(ModeWindowTest, TheRaceScreenOpensItForTheEngine) {
  MainRaceScreen screen;
  SetRaceScreen(&screen);
  QTimer::singleShot(0, [] {
    auto* w = dynamic_cast<FrmModus*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->optMod(kModeTraining)->setChecked(true);
    w->cmd(0)->click();
  });
  Screen().ShowModeWindow();
  EXPECT_TRUE(gTrainingMode);
  SetRaceScreen(nullptr);
}

}  // namespace

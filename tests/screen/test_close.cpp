#include <QApplication>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "core/hardware.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "core/version.h"
#include "race/carevent.h"
#include "race/model.h"
#include "race/services.h"
#include "race/state.h"
#include "tests/screen/screentest.h"
#include "timing/comportform.h"
#include "timing/usbbox.h"

namespace {

class CloseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setUpRace(4);
    Live().sIniFile = tempPath("talmeko.ini");
    QFile f(Live().sIniFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The reporter was switched on once; a switch never answered stays unwritten.
    f.write("[SET]\r\nSpurAnzahl=4\r\n[AGENT]\r\nAN=True\r\n");
    f.close();
    window();
    main->onEnd = [this] { ended = true; };
  }
  QString ini() {
    QFile f(Live().sIniFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  bool ended = false;
};

// From the first start lamp until the race stops the close is refused, and the user is told
// why; nothing is written and the program does not end.
TEST_F(CloseTest, RefusedDuringARaceSayingWhy) {
  Live().bStartPhase = true;
  EXPECT_FALSE(main->close());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Während eines Rennens kann das Programm nicht beendet werden.\r\n"
            "Bitte zuerst das Rennen beenden (Stopp, F3).");
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(ended);
  EXPECT_FALSE(ini().contains("Spieler1"));
}

// Closing during the countdown: the message that says why stands while the lamps go on; the
// race is released on time and runs, and nothing of the close happens.
TEST_F(CloseTest, TheRefusalDuringTheCountdownHoldsNothingUp) {
  QTest::keyClick(main.get(), Qt::Key_F1);
  for (int i = 0; i < 2000 && !Live().bStartPhase; ++i) time->advanceMs(10);
  ASSERT_TRUE(Live().bStartPhase) << "the first lamp";
  ASSERT_FALSE(Live().bRaceReleased);
  prompts->onAsk = [this](const PromptRequest&) { time->advanceSeconds(10); };  // read slowly
  EXPECT_FALSE(main->close());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.startsWith("Während eines Rennens"));
  EXPECT_TRUE(Live().bRaceReleased) << "the lamps went on behind the message";
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(ended);
  EXPECT_FALSE(ini().contains("Spieler1"));
}

// The close box in the go second: the message stands beside the race, which goes on. The light
// goes after its second and laps count, however long the message is read.
TEST_F(CloseTest, TheRefusalInTheGoSecondHoldsNothingUp) {
  Ticks releasedAt = 0;
  time->onWaitStep = [&] {
    QCoreApplication::processEvents();
    if (Live().bRaceReleased && releasedAt == 0) {
      releasedAt = time->now();
      EXPECT_FALSE(main->close());
    }
  };
  // A box that waits for its answer holds its caller while it is read.
  prompts->onAsk = [this](const PromptRequest& r) {
    if (r.kind != PromptKind::Notice) time->advanceSeconds(5);
  };
  QTest::keyClick(main.get(), Qt::Key_F1);
  for (int i = 0; i < 3000 && !Live().bRaceReleased; ++i) time->advanceMs(10);
  time->onWaitStep = nullptr;
  ASSERT_GT(releasedAt, 0) << "closed in the go second";
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.startsWith("Während eines Rennens"));
  EXPECT_FALSE(MainModel().ampel.bVisible);
  EXPECT_LE(time->now() - releasedAt, SecondsToTicks(1.1)) << "the light went after its second";
  const int16_t laps = gLanes[1].iLaps;
  CarEvent(1, 0);
  time->advanceSeconds(3);
  CarEvent(1, 0);
  EXPECT_EQ(gLanes[1].iLaps, laps + 1);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(ended);
}

// A time race whose clock has run out holds the close for what it still does, and the user is
// told that, not that a race is running: its last laps awaited (all must finish), or its
// results and printout being made (a close that comes meanwhile, as the printout's wait lets
// events run). Once the race has ended the close asks as ever.
TEST_F(CloseTest, ATimeRaceAtItsEndSaysWhatHoldsTheClose) {
  struct Printout final : Records {
    std::function<void()> making;
    void RacePrintOut() override {
      if (making) making();
    }
  };
  struct Case {
    const char* name;
    bool allMustFinish;
    const char* held;
  };
  const Case cases[] = {
      {"its last laps awaited", true,
       "Die Rennzeit ist abgelaufen, das Rennen wartet noch auf die letzten Runden.\r\n"
       "Bitte warten oder das Rennen beenden (Stopp, F3)."},
      {"its printout being made", false,
       "Das Rennen ist zu Ende, seine Ergebnisse werden noch gespeichert.\r\n"
       "Danach kann das Programm beendet werden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(2);
    window();
    main->onEnd = [this] { ended = true; };
    Printout printout;
    SetRecords(&printout);
    SettingsRecord& s = Live();
    s.iRaceType = 1;
    s.dRaceDuration = 10;
    s.bEndWhenAllFinished = c.allMustFinish;
    s.bPrintAtRaceEnd = !c.allMustFinish;
    QStringList refusals;
    printout.making = [&] {
      prompts->clear();
      EXPECT_FALSE(main->close());
      for (const auto& r : prompts->asked()) refusals << r.text;
    };
    startAndRelease();
    crossAfter(1, 1);
    crossAfter(1, 2);
    crossAfter(3, 1);
    time->advanceSeconds(6);  // the time is up; lane 2 is on its last lap
    if (c.allMustFinish) {
      ASSERT_TRUE(Live().bStartPhase);
      prompts->clear();
      EXPECT_FALSE(main->close());
      for (const auto& r : prompts->asked()) refusals << r.text;
      crossAfter(1, 1);
      crossAfter(0.5, 2);  // the last lap: the clock's next tick ends the race
      time->advanceSeconds(1);
    }
    ASSERT_FALSE(Live().bStartPhase) << "the race ended";
    EXPECT_EQ(refusals, QStringList{QString::fromUtf8(c.held)});
    prompts->clear();
    prompts->answer(vb::No);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text, "Programm beenden?");
    EXPECT_FALSE(ended);
    SetRecords(nullptr);
  }
}

TEST_F(CloseTest, NeinKeepsEverything) {
  prompts->answer(vb::No);
  EXPECT_FALSE(main->Form_Unload());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Programm beenden?");
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(ini().contains("Spieler1"));
  EXPECT_FALSE(ended);
}

TEST_F(CloseTest, JaWritesTheKeysInOrderAndEnds) {
  MainModel().mnuAktivChecked = {false, true, true, false, true, true, true, true, true};
  Live().dTrackRecord = 7.1234;
  Live().sTrackRecordHolder = "Anna";
  prompts->answer(vb::Yes);
  EXPECT_TRUE(main->Form_Unload());
  const QString text = ini();
  QStringList keys;
  for (const QString& line : text.split("\r\n")) {
    if (line.contains('=')) keys << line.section('=', 0, 0);
  }
  EXPECT_EQ(keys, QStringList({"SpurAnzahl",
                               "Spieler1",
                               "Spieler2",
                               "Spieler3",
                               "Spieler4",
                               "Spieler5",
                               "Spieler6",
                               "Spieler7",
                               "Spieler8",
                               "Car1",
                               "Car2",
                               "Car3",
                               "Car4",
                               "StreckenRekord",
                               "StreckenRekordName",
                               "HTMLDruckVorlage",
                               "GAPPic",
                               "SpurAktiv1",
                               "SpurAktiv2",
                               "SpurAktiv3",
                               "SpurAktiv4",
                               "AN"}));
  EXPECT_TRUE(text.contains("Spieler8=Hugo"));
  EXPECT_TRUE(text.contains("StreckenRekord=7,1234"));
  EXPECT_TRUE(text.contains("SpurAktiv3=False"));
  EXPECT_TRUE(text.contains("[AGENT]\r\nAN=False"));
  EXPECT_TRUE(Live().bClosing);
  EXPECT_EQ(Live().iRaceMode, 0);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(main->isVisible());
}

// A stored gap-picture number outside the menu ticks no entry, and the close keeps it.
TEST_F(CloseTest, AGapPictureNumberOutsideTheMenuIsKept) {
  QFile f(Live().sIniFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[SET]\r\nSpurAnzahl=4\r\nGAPPic=5\r\n");
  f.close();
  main->SetGapPictureChoice(5);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(main->mnuGAPPicShow(i)->isChecked()) << i;
  EXPECT_EQ(main->GapPictureChoice(), -1);
  prompts->answer(vb::Yes);
  EXPECT_TRUE(main->Form_Unload());
  EXPECT_TRUE(ini().contains("GAPPic=5\r\n"));
}

TEST_F(CloseTest, TrainingSavesTheNormalRace) {
  gSettings[0] = Live();
  gSettings[0].sTrackRecordHolder = "Normal";
  Live().sTrackRecordHolder = "Training";
  gTrainingMode = true;
  prompts->answer(vb::Yes);
  EXPECT_TRUE(main->Form_Unload());
  EXPECT_TRUE(ini().contains("StreckenRekordName=Normal"));
  EXPECT_FALSE(gTrainingMode);
}

TEST_F(CloseTest, AStartDuringTheQuestionCancelsTheClose) {
  prompts->onAsk = [](const PromptRequest&) { Live().bStartPhase = true; };
  prompts->answer(vb::Yes);
  EXPECT_FALSE(main->Form_Unload());
  EXPECT_FALSE(ini().contains("Spieler1"));
  EXPECT_FALSE(ended);
}

TEST_F(CloseTest, TheBoxGetsItsIdleModeOnlyAfterItsHandshake) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios t{};
  ::tcgetattr(master, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(master, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  auto received = [master] {
    QApplication::processEvents();
    QByteArray out;
    char buf[64];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  };
  qputenv("TALMEKO_PORTS", QByteArray("7=") + name);
  ASSERT_EQ(frmComPort().MSComm3.open(7), 0);

  for (const bool alive : {false, true}) {
    window();
    main->onEnd = [] {};
    main->setBoxIdle = [] { SetUsbBoxMode(0); };
    Live().bClosing = false;
    gUsbBox[1].bAlive = alive;
    prompts->answer(vb::Yes);
    EXPECT_TRUE(main->Form_Unload());
    EXPECT_EQ(received(), alive ? QByteArray("0>0") : QByteArray()) << alive;
  }
  UnloadComPortForm();
  qunsetenv("TALMEKO_PORTS");
  ::close(slave);
  ::close(master);
}

TEST_F(CloseTest, AMinimisedWindowIsSavedWithItsNormalPlacement) {
  main->resize(TwipsToPixels(12600), TwipsToPixels(9000));
  main->setWindowState(Qt::WindowMinimized);
  prompts->answer(vb::Yes);
  EXPECT_TRUE(main->Form_Unload());
  auto store = OpenUserStore(version::kProductName);
  EXPECT_EQ(store->value(UserStoreKey("frmMain", "WindowState")).toString(), "0");
  EXPECT_EQ(store->value(UserStoreKey("frmMain", "Width")).toString(), "12600");
  EXPECT_EQ(store->value(UserStoreKey("frmMain", "Height")).toString(), "9000");
}

TEST_F(CloseTest, TitleAndLoad) {
  main->MainTitel();
  EXPECT_EQ(main->windowTitle(), "Talmeko   Version 4.2.0");
  Live().lMainDesignWidth = 12000;
  Live().lMainDesignHeight = 8595;
  main->Form_Load();
  EXPECT_GE(main->width(), TwipsToPixels(12000));
}

// The settings file gets the track record as the last race left it: an aborted race that kept
// nothing leaves the record from before it, a race whose results were kept the one it set.
TEST_F(CloseTest, TheRecordWrittenIsTheOneBeforeARaceThatWasThrownAway) {
  for (const int save : {vb::No, vb::Yes}) {
    SCOPED_TRACE(save == vb::Yes ? "kept" : "thrown away");
    setUpRace(4);
    Live().sIniFile = tempPath("talmeko.ini");
    Live().dTrackRecord = 1.85;
    Live().sTrackRecordHolder = QStringLiteral("Zora");
    gLanes[4].sDriverName.clear();  // finished from Start on: the save question comes
    window();
    main->onEnd = [this] { ended = true; };
    startAndRelease();
    crossAfter(0.5, 1);
    crossAfter(2.0, 1);
    crossAfter(1.2, 1);  // 1,2 s beats the record
    ASSERT_EQ(Live().sTrackRecordHolder, "Anna");
    prompts->clear();
    prompts->answer(vb::Yes);  // "Soll das Rennen wirklich abgebrochen werden ?"
    prompts->answer(save);     // "Sollen die Renndaten gespeichert werden?"
    QTest::keyClick(main.get(), Qt::Key_F3);
    ASSERT_FALSE(Live().bRaceReleased);
    prompts->answer(vb::Yes);  // "Programm beenden?"
    EXPECT_TRUE(main->Form_Unload());
    const QString text = ini();
    EXPECT_TRUE(
        text.contains(save == vb::Yes ? "StreckenRekord=1,2\r\n" : "StreckenRekord=1,85\r\n"))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(save == vb::Yes ? "StreckenRekordName=Anna" : "StreckenRekordName=Zora"));
  }
}

}  // namespace

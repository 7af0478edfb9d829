/*
 * Compares the global message table with a second, hand-written copy of its texts. Each test fills
 * the table through InitMessageTexts and then looks entries up by kind and number, either directly
 * or through the named constants. The table and the lap list header are shared state, so the
 * fixture resets the messages before and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "core/messages.h"
#include "core/settings.h"
#include "testsupport.h"

namespace {
// Every text the table holds, by (kind, number); every other entry stays empty.
const std::map<std::pair<int, int>, QString>& Expected() {
  // A gap in the numbering, such as {3, 2}, is deliberate here: a pair that is not listed is
  // expected to be empty in the table.
  static const std::map<std::pair<int, int>, QString> texts = {
      {{1, 1}, "Keine serielle Schnitstelle ausgewählt/definiert!"},
      {{1, 2}, "F R Ü H S T A R T von "},
      {{1, 3}, "STRECKENREKORD von "},
      {{1, 4}, "Rundenbestzeit von "},
      {{1, 5}, "PAUSE aktiv"},
      {{1, 6}, "Nachlaufzeit aktiv"},
      {{2, 1}, "Bitte serielle Schnitstelle eingeben!\""},
      {{2, 2}, "Bitte eine Zahl eingeben!"},
      {{3, 1}, "Schnitstelle kann nicht initialisiert werden"},
      {{3, 3}, "Reporter Datei nicht vorhanden, bitte nachinstallatieren!"},
      {{3, 4}, "Keine Reporter Unterstützung möglich, bitte Talmeko installieren!"},
      {{3, 5},
       "Es sind noch nicht alle Software Pakete für \r\ndie Reporter Unterstützung installiert "
       "worden.\r\nSoll folgendes Setup Paket installiert werden ? "},
      {{3, 6}, "Soll der Reporter aktiviert werden ?"},
      {{4, 1}, "PRO-X"},
  };
  return texts;
}

void ExpectWholeTable() {
  // Walks 6 kinds by 51 numbers, 306 entries, so a text stored in the wrong slot fails twice: once
  // where it is missing and once where it landed.
  for (int kind = 0; kind < 6; ++kind) {
    for (int number = 0; number < 51; ++number) {
      const auto it = Expected().find({kind, number});
      const QString want = it == Expected().end() ? QString() : it->second;
      EXPECT_EQ(gMessages[kind][number].sText, want) << "kind " << kind << ", number " << number;
    }
  }
  EXPECT_EQ(Live().sLapListHeader, "Runde |Zeit [sec] |km/h   ");
}
}  // namespace

class MessagesTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    // The base fixture is set up first and torn down last, so both resets run while it is in
    // place.
    ResetMessages();
  }
  void TearDown() override {
    ResetMessages();
    TalmekoTest::TearDown();
  }
};

TEST_F(MessagesTest, EveryEntryHoldsExactlyItsTextAndTheRestIsEmpty) {
  InitMessageTexts();
  ExpectWholeTable();
}

TEST_F(MessagesTest, ConstantsNameTheirEntries) {
  InitMessageTexts();
  const std::pair<MessageId, std::pair<int, int>> cases[] = {
      {MSG_NO_PORT, {1, 1}},
      {MSG_FALSE_START, {1, 2}},
      {MSG_TRACK_RECORD, {1, 3}},
      {MSG_BEST_LAP, {1, 4}},
      {MSG_PAUSE_ACTIVE, {1, 5}},
      {MSG_RUN_ON_ACTIVE, {1, 6}},
      {MSG_ENTER_PORT, {2, 1}},
      {MSG_ENTER_NUMBER, {2, 2}},
      {MSG_PORT_INIT_FAILED, {3, 1}},
      {MSG_REPORTER_FILE_MISSING, {3, 3}},
      {MSG_NO_REPORTER_SUPPORT, {3, 4}},
      {MSG_INSTALL_REPORTER, {3, 5}},
      {MSG_ACTIVATE_REPORTER, {3, 6}},
      {MSG_SENSOR_SYSTEM, {4, 1}},
  };
  // The lookup uses at(), which throws for a pair that Expected() does not list, so a wrong pair
  // in the cases cannot pass as an empty text.
  for (const auto& [id, at] : cases)
    EXPECT_EQ(Msg(id), Expected().at(at)) << at.first << "," << at.second;
  // The installer question breaks into three lines at its two CR LF pairs.
  EXPECT_EQ(Msg(MSG_INSTALL_REPORTER).split("\r\n").size(), 3);
}

TEST_F(MessagesTest, SecondCallChangesNothingAndSetsTheHeaderAgain) {
  InitMessageTexts();
  // A changed header shows that the second call really writes it again; without this line a call
  // that did nothing would pass too.
  Live().sLapListHeader = "anders";
  InitMessageTexts();
  ExpectWholeTable();
}

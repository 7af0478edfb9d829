/*
 * Holds the program's German message texts in one table, addressed by the kind and number of a
 * MessageId. InitMessageTexts fills the entries through Set, and ResetMessages empties the texts
 * again, so a text is there only between the two.
 */
#include "core/messages.h"

#include "core/settings.h"

// The sizes limit a MessageId to kinds 0 to 5 and numbers 0 to 50; Set indexes without checking.
std::array<std::array<MessageRecord, 51>, 6> gMessages;

namespace {
void Set(MessageId id, const QString& text) { gMessages[id.kind][id.number].sText = text; }
}  // namespace

void InitMessageTexts() {
  Set(MSG_NO_PORT, QStringLiteral("Keine serielle Schnitstelle ausgewählt/definiert!"));
  // Ends in a blank after "von", so that a name can follow directly.
  Set(MSG_FALSE_START, QStringLiteral("F R Ü H S T A R T von "));
  Set(MSG_TRACK_RECORD, QStringLiteral("STRECKENREKORD von "));
  Set(MSG_BEST_LAP, QStringLiteral("Rundenbestzeit von "));
  Set(MSG_PAUSE_ACTIVE, QStringLiteral("PAUSE aktiv"));
  Set(MSG_RUN_ON_ACTIVE, QStringLiteral("Nachlaufzeit aktiv"));
  Set(MSG_ENTER_PORT, QStringLiteral("Bitte serielle Schnitstelle eingeben!\""));
  Set(MSG_ENTER_NUMBER, QStringLiteral("Bitte eine Zahl eingeben!"));
  Set(MSG_PORT_INIT_FAILED, QStringLiteral("Schnitstelle kann nicht initialisiert werden"));
  Set(MSG_REPORTER_FILE_MISSING,
      QStringLiteral("Reporter Datei nicht vorhanden, bitte nachinstallatieren!"));
  Set(MSG_NO_REPORTER_SUPPORT,
      QStringLiteral("Keine Reporter Unterstützung möglich, bitte Talmeko installieren!"));
  Set(MSG_INSTALL_REPORTER, QStringLiteral("Es sind noch nicht alle Software Pakete für \r\n"
                                           "die Reporter Unterstützung installiert worden.\r\n"
                                           "Soll folgendes Setup Paket installiert werden ? "));
  Set(MSG_ACTIVATE_REPORTER, QStringLiteral("Soll der Reporter aktiviert werden ?"));
  Set(MSG_SENSOR_SYSTEM, QStringLiteral("PRO-X"));
  // Kept in the live record, not in gMessages, so ResetMessages leaves it as it is.
  Live().sLapListHeader = QStringLiteral("Runde |Zeit [sec] |km/h   ");
}

void ResetMessages() {
  for (auto& kind : gMessages)
    for (auto& m : kind) m.sText.clear();
}

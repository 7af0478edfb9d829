#pragma once
// Notices, prompts and message-box texts that several windows share.
#include <QString>
#include <array>

struct MessageRecord {
  QString sText;
};

// Kinds 0..5, numbers 0..50.
extern std::array<std::array<MessageRecord, 51>, 6> gMessages;

struct MessageId {
  int kind;
  int number;
};

constexpr MessageId MSG_NO_PORT{1, 1};
constexpr MessageId MSG_FALSE_START{1, 2};
constexpr MessageId MSG_TRACK_RECORD{1, 3};
constexpr MessageId MSG_BEST_LAP{1, 4};
constexpr MessageId MSG_PAUSE_ACTIVE{1, 5};
constexpr MessageId MSG_RUN_ON_ACTIVE{1, 6};
constexpr MessageId MSG_ENTER_PORT{2, 1};
constexpr MessageId MSG_ENTER_NUMBER{2, 2};
constexpr MessageId MSG_PORT_INIT_FAILED{3, 1};
constexpr MessageId MSG_REPORTER_FILE_MISSING{3, 3};
constexpr MessageId MSG_NO_REPORTER_SUPPORT{3, 4};
constexpr MessageId MSG_INSTALL_REPORTER{3, 5};
constexpr MessageId MSG_ACTIVATE_REPORTER{3, 6};
constexpr MessageId MSG_SENSOR_SYSTEM{4, 1};

inline const QString& Msg(MessageId id) { return gMessages[id.kind][id.number].sText; }

// Fills the table and the lap-list header of the live settings record.
void InitMessageTexts();
// Every entry back to "" (program start).
void ResetMessages();

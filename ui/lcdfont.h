#pragma once
// The LCD digit font of the race screen.
#include <QFont>
#include <QString>
#include <QStringList>

// Registers "LCDfont.ttf" from the program folder for this program's windows. A missing or
// unreadable file is skipped without a message. Returns the families the file brought.
QStringList RegisterLcdFont();
// The family to ask for where the race screen uses the digit font's face name: the family
// the registered file reports, else the face name of the settings record ("LCDfont").
QString LcdFontFamily();
QFont LcdFont(double pointSize);
// Forgets the registered family (test fixtures; the font stays in the font database).
void ResetLcdFont();

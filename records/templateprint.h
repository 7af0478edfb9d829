#pragma once
// The race printout from a user's HTML template: one page per placed lane, or one page that
// names several drivers by lane number ("Driver_Name#1", "Driver_Name#2", ...).
#include <QString>

#include "records/templates.h"

struct TemplatePrintout {
  QString sText;       // the filled text
  QString sShowFile;   // "@Print_TK.htm", the file to show and print ("" when the run failed)
  QString sSavedFile;  // the dated copy when only saving, else ""
  TemplateEncoding encoding = TemplateEncoding::Cp1252;
};

// True when the text names lanes 1 and 2 by number, each after its first character.
bool IsSeveralDriversTemplate(const QString& sTemplate);

// Fills sTemplateText with the current lanes' results (lap times through the race screen's
// RoundTimes); no files.
QString FillRaceTemplate(const QString& sTemplateText);

// Reads the template, fills it and writes "@Print_TK.htm" (and with bOnlySave the dated
// copy) beside it, or below the data folder when its folder cannot be written.
TemplatePrintout HTML_RennenDrucken(const QString& sHTMLVorlage, bool bOnlySave);

// Tells the user that a printout's page could not be written (a full disk) and that no result
// is lost by it.
void PrintoutNotWritten(const QString& sFileName);

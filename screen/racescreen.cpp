/*
 * Forwards to the free functions; without the leading :: ShowDebugWindow would call itself.
 */
#include "screen/racescreen.h"

#include <QApplication>

#include "screen/modewindow.h"
#include "ui/debugwindow.h"

void MainRaceScreen::ShowModeWindow() { ::ShowModeWindow(QApplication::activeWindow()); }

void MainRaceScreen::ShowDebugWindow() { ::ShowDebugWindow(); }

#pragma once
// The standard race printout: a table of places, times and gaps, then every lane's lap times.
#include <QString>

// The printout's HTML for the current lanes (lap times through the race screen's RoundTimes).
QString RennenDrucken();

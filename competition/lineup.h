#pragma once
// The plain rules of a competition: spreading the participants over heats and lanes by the
// four distribution kinds, clearing a heat, and the overall places and points.
#include <array>
#include <optional>
#include <vector>

#include "competition/data.h"

// The participant on each lane (1..8) of one heat; 0 is an empty lane.
using HeatSlots = std::array<int16_t, kHeatSlots>;

// The heats of kind 1..4 for N participants on L lanes, in driving order. Kind 3 with N not
// a multiple of L gives nothing (std::nullopt); an unknown kind gives no heats.
std::optional<std::vector<HeatSlots>> DistributeHeats(int iKind, int N, int L);

// The line-up of class c: its kind becomes iKind; the participants who have no heat yet (all
// of a fresh class, the added ones of a class whose heats began) get the heats of the kind
// among themselves (kind 4: every pair with one of them), after the heats the class has, which
// keep their slots, status and results; iHeatCount the last heat filled. False when kind 3
// refuses their count (the class keeps its heats).
bool LineUpClass(CompetitionClassRecord& c, int iKind, int L);

// Heat n open again with its lane results cleared (participants and lap lists stay); every
// participant's sums computed again, places and best laps cleared. Nothing for n outside.
void ClearHeat(CompetitionClassRecord& c, int n, int L);

// Overall places (laps most first, then the smaller total; equal ones in index order; a total
// of 0 or below unplaced) and points (L - heat place + 1 per slot of every finished heat).
void PlaceAndScore(CompetitionClassRecord& c, int L);

// The heat to start: r when it is open, else the lowest open heat; 0 when none is open.
int HeatToStart(const CompetitionClassRecord& c, int r);

// A lap-time correction of lane iLane in heat iHeat: the lap list replaced (element 0 unused),
// the lane's total and laps from it; its best lap kept while still true (the lap it was still
// there unchanged, no corrected lap faster), else the smallest lap above 0 (1E+33 for none); the
// lane's driver's totals and best lap (2E+12 for none) over his finished heats, and the
// heat's places anew (more laps first, then the smaller total, equal ones in lane order; a
// lane without a total unplaced). False for a heat or lane outside.
bool ModRoundTimes(CompetitionClassRecord& c, int iHeat, int iLane, const std::vector<double>& laps,
                   int L);
// The places of a heat's lanes 1..L anew, as ModRoundTimes gives them.
void PlaceHeat(HeatRecord& heat, int L);

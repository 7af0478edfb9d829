#pragma once
// The lane limit: every table with a slot per lane is sized kMaxLanes + 1 from it. Lanes are
// numbered 1..kMaxLanes; element 0 of a lane table is not a lane.

constexpr int kMaxLanes = 8;

// The lanes that take part: iLaneCount of the live settings, kept within 0..kMaxLanes so that
// no loop runs past a lane table whatever the settings file held.
int LaneCount();

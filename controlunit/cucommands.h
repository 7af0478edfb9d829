#pragma once
// The program commands of the control unit: speed, brake and fuel per car, the position
// tower's lap count and the two resets. Each command waits for the unit's "J" in a queue, one
// at a time, and is written again while it waits; a command the unit leaves unacknowledged
// for 10 s is given up and logged, and the queue goes on. Every call returns at once; a caller
// that needs the order chains on the completion.
#include <QString>
#include <cstdint>
#include <functional>

// Told when the command was acknowledged (true) or given up (false).
using CuDone = std::function<void(bool acknowledged)>;

// IDAuto: car address 0..5; -1 writes the command for cars 0..5 at once, nothing waits.
// Values above 15 are sent as 15.
bool SETSpeed(int16_t iWert, int16_t IDAuto = 0, CuDone done = {});
void SETBrake(int16_t iWert, int16_t IDAuto = 0, CuDone done = {});
void SETTank(int16_t iWert, int16_t IDAuto = 0, CuDone done = {});
// The leader's lap count to the position tower (only with bPositionTower): 200 and more shown as
// 100 + the last two digits. A count still waiting in the queue is replaced by a newer one.
void SETTower(int32_t iRunde, CuDone done = {});
// Full reset of the unit, and the reset of its tanks.
void SETCUReset(CuDone done = {});
void SETCUStart_Reset(CuDone done = {});

// The acknowledgement "J": the waiting command's rest is written once more and the next one
// in the queue starts.
void CuCommandAcknowledged();

// Commands waiting or queued (the waiting one included).
int CuCommandsQueued();
// How long a command may wait for its "J".
constexpr int kCuGiveUpMs = 10000;

// The queue emptied, its timer off. Part of ResetControlUnitLink.
void ResetCuCommands();

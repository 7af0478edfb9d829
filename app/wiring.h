#pragma once
// Plugs every implementation in: the real dialogs and the message-box window behind the prompt
// seam, the sound player, the race screen, the timing interfaces, the control unit, the camera,
// the registers, records, reporter and competitions behind the engine's services
// (race/services.h) and the interfaces the lower folders declare. Call once, right after the
// application exists.
class ControlUnitPort;
class RecordsService;
class ReporterService;

void WireServices();
// The records and reporter hosts, for the start-up steps that need more than the interface.
RecordsService& RecordsHost();
ReporterService& ReporterHost();
// The control unit's serial object as the timing interfaces reach it (the port search).
ControlUnitPort& ControlUnitPortForTiming();
// The program's end: the windows and devices that hold ports, threads or cameras go, while
// the application still exists.
void UnwireAtClose();

#pragma once
// Plugs every implementation in: the real dialogs and the message-box window behind the prompt
// seam, the sound player, and the race screen behind the engine's services (race/services.h).
// Subsystems join here as they are built. Call once, right after the application exists.
void WireServices();

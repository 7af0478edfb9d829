// Placeholder until the start sequence is built: Start does nothing yet.
#include "race/start.h"

bool CmdF_Start() { return true; }

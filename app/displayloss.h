#pragma once
// The X server going away (the display closed, the remote session dropped): Qt then ends the
// process with exit(), whose clean-up destroys the windows that live in statics without a
// display and crashes. Installed once the application exists, this ends the program at that
// moment itself: what still waits to be written is written, and nothing touches a window again.
void EndInOrderWhenTheDisplayGoes();

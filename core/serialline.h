#pragma once
// Whether a serial line is still there. A read that finds nothing makes the serial port report
// "resource temporarily unavailable" just as a device that has gone does; only a hung-up line
// (a pulled plug, the far side of a terminal closed) has gone.
bool SerialLineAlive(int fd);

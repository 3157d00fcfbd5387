// The millisecond pause of "-t", WAIT and NOP.
#pragma once

namespace zorvi::simulator {

// The real pause, one sleep of that many milliseconds; values of 0 or less
// do not pause.
void sleepMilliseconds(int milliseconds);

}  // namespace zorvi::simulator

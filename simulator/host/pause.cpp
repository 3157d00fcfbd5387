/*
 * Pauses the calling thread for a number of milliseconds, resuming with the time left whenever a
 * signal cuts the sleep short.
 */
#include "pause.h"

#include <cerrno>
#include <ctime>

namespace zorvi::simulator {

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    const long long micro = static_cast<long long>(milliseconds) * 1000;
    timespec wait{static_cast<time_t>(micro / 1000000), static_cast<long>(micro % 1000000) * 1000};
    timespec left{};
    while (::nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

}  // namespace zorvi::simulator

/*
 * Counts the processors in the process's affinity mask (GetProcessAffinityMask or
 * sched_getaffinity), falling back to std::thread::hardware_concurrency when the call fails or the
 * mask is empty.
 */
#include "platform/Processors.h"

#include "platform/WindowsApi.h"

#ifdef _WIN32
#include <bit>
#else
#include <sched.h>
#endif

#include <thread>

unsigned UsableCores() {
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // hardware_concurrency returns 0 when it cannot tell; the result is then 1.
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

/*
 * Counts calls and bytes cheaply, reads the clock only now and then, and posts progress at most
 * once per refresh period after the quiet period.
 */
#include "worker/ProgressMeter.h"

#include <utility>

namespace {

constexpr int CallsPerCheck = 64;
constexpr int64_t BytesPerCheck = int64_t{1} << 20;

} // namespace

TProgressMeter::TProgressMeter(const TWorkClock& clock, TPost post)
    : FClock(clock), FPost(std::move(post)), FStart(clock()), FNextPost(FStart + QuietPeriod) {}

void TProgressMeter::Report(int64_t start, int64_t end, int64_t current) {
    const int64_t done = current - start;
    // Clock checked on the 64th call, or once 1 MiB more is done.
    if (++FCalls < CallsPerCheck && done - FCheckedAt < BytesPerCheck)
        return;
    FCalls = 0;
    FCheckedAt = done;
    const TWorkTime now = FClock();
    // Nothing is posted before the quiet period ends, nor once the read has reached its end.
    if (now < FNextPost || current >= end)
        return;
    FNextPost = now + RefreshPeriod;
    FPost(done, end - start, now - FStart);
}

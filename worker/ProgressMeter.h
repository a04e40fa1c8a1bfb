#pragma once

#include "worker/FileWork.h"

#include <chrono>
#include <cstdint>
#include <functional>

// The progress sink of one digest: passes on how far it is a few times a second, and never for
// a digest that ends within its first half second. Between reports it only counts, so that it
// costs next to nothing per read chunk: the clock is read once per 64 chunks or per MiB.
class TProgressMeter final : public TProgressSink {
public:
    static constexpr std::chrono::milliseconds QuietPeriod{500};
    static constexpr std::chrono::milliseconds RefreshPeriod{250};

    using TPost =
        std::function<void(int64_t done, int64_t total, std::chrono::nanoseconds elapsed)>;

    // The clock must outlive the meter.
    TProgressMeter(const TWorkClock& clock, TPost post);

    void Report(int64_t start, int64_t end, int64_t current) override;

private:
    const TWorkClock& FClock;
    TPost FPost;
    TWorkTime FStart;
    TWorkTime FNextPost;
    int64_t FCheckedAt = 0;
    int FCalls = 0;
};

#pragma once

#include <QString>

#include <cstdint>

// The status of a digest under way, from a translated format in which %1 is the whole percent
// done, %2 the speed so far ("1.9 GB/s") and %3 the time left at that speed ("3 s", "2 min",
// "1 h 5 min"). Units are decimal (1 GB = 10^9 bytes).
QString ProgressText(const QString& format, int64_t done, int64_t total, double seconds);

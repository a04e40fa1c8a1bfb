/*
 * Turns bytes done, the total and the seconds elapsed into progress text, with the percent, speed
 * and time left filling the format's %1, %2 and %3.
 */
#include "app/ProgressText.h"

#include <cmath>

namespace {

QString SpeedText(double bytesPerSecond) {
    static const char* const units[] = {"B/s", "kB/s", "MB/s", "GB/s", "TB/s"};
    int unit = 0;
    // Stops at TB/s, so faster speeds stay in TB/s with larger numbers.
    while (bytesPerSecond >= 1000 && unit < 4) {
        bytesPerSecond /= 1000;
        ++unit;
    }
    // One decimal while it says something: "1.9 GB/s", "289 MB/s".
    return QStringLiteral("%1 %2")
        .arg(bytesPerSecond, 0, 'f', bytesPerSecond < 10 && unit > 0 ? 1 : 0)
        .arg(QLatin1String(units[unit]));
}

QString TimeText(double seconds) {
    // Rounded up; for example, 90.5 s gives 91, under a minute fails, and (91+59)/60 gives "2
    // min".
    const auto whole = static_cast<int64_t>(std::ceil(seconds));
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    const int64_t minutes = (whole + 59) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    // For example, 3,900 s is 65 minutes, shown as "1 h 5 min".
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

} // namespace

QString ProgressText(const QString& format, int64_t done, int64_t total, double seconds) {
    // For example, 1.5 GB done of 2 GB in 2 s gives 75, "750 MB/s" and 0.67 s left, shown as "1
    // s". A zero total gives 0 percent, and zero seconds or bytes give "0 B/s" with "?" for the
    // time left.
    const int64_t percent = total > 0 ? done * 100 / total : 0;
    const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const QString left =
        speed > 0 ? TimeText(static_cast<double>(total - done) / speed) : QStringLiteral("?");
    return format.arg(percent).arg(SpeedText(speed), left);
}

/*
 * Formats an instant as a UTC date-time in whole seconds; now() formats the clock's current
 * reading.
 */
#include "base/encoding/utc_timestamp.h"

#include <ctime>

namespace qv::UTCTimestamp {

std::string format(std::chrono::system_clock::time_point instant) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    // A four-digit year gives 20 characters, well inside the 32.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string now() {
    return format(std::chrono::system_clock::now());
}

}  // namespace qv::UTCTimestamp

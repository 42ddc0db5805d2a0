#pragma once

#include <chrono>
#include <string>

namespace qv::UTCTimestamp {

// ISO 8601 internet date-time in UTC with whole seconds: "2026-03-01T09:30:00Z".
std::string format(std::chrono::system_clock::time_point instant);
std::string now();

}  // namespace qv::UTCTimestamp

// Wall-clock time in milliseconds since 1970 UTC, and its text forms.
#pragma once

#include <cstdint>
#include <string>

namespace jexbroker {

std::int64_t nowMs();

// The date text the client reads, in UTC with the zone written "00:00":
// "2024-05-01T12:00:00.000Z00:00". A time of 0 or less (not reached yet) is
// written as the epoch.
std::string wireDate(std::int64_t ms);
// The same appended to out.
void appendWireDate(std::string& out, std::int64_t ms);

// ISO 8601 UTC time with milliseconds for log lines: "2024-05-01T12:00:00.123Z".
std::string logTime(std::int64_t ms);

}  // namespace jexbroker

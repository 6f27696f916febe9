#include "Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace jexbroker {

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

void breakDown(std::int64_t ms, std::tm& tm, int& millis) {
  if (ms < 0) ms = 0;
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  millis = static_cast<int>(ms % 1000);
  gmtime_r(&secs, &tm);
}

}  // namespace

std::string wireDate(std::int64_t ms) {
  std::tm tm{};
  int millis = 0;
  breakDown(ms, tm, millis);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%02d-%02dT%02d:%02d:%02d.%03dZ00:00", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

std::string logTime(std::int64_t ms) {
  std::tm tm{};
  int millis = 0;
  breakDown(ms, tm, millis);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

}  // namespace jexbroker

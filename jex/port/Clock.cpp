#include "jex/port/Clock.h"

#include <time.h>

namespace jex::detail::clock {

std::int64_t nowSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec);
}

int nowMilliseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(ts.tv_nsec / 1000000);
}

bool toLocal(std::int64_t t, std::tm& out) {
  time_t tt = static_cast<time_t>(t);
  return localtime_r(&tt, &out) != nullptr;
}

bool toUtc(std::int64_t t, std::tm& out) {
  time_t tt = static_cast<time_t>(t);
  return gmtime_r(&tt, &out) != nullptr;
}

std::int64_t fromLocal(std::tm& tm) { return static_cast<std::int64_t>(mktime(&tm)); }

void reloadTimeZone() { tzset(); }

}  // namespace jex::detail::clock

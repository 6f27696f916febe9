// Clock and time-zone services: the current time, broken-down local and UTC
// time, broken-down time back to seconds, and reloading the zone settings.
#ifndef JEX_PORT_INTERNAL_CLOCK_H
#define JEX_PORT_INTERNAL_CLOCK_H

#include <cstdint>
#include <ctime>

namespace jex::detail {

// Whole seconds since 1 January 1970 UTC.
std::int64_t nowSeconds();
// The millisecond part (0 to 999) of the current time.
int nowMilliseconds();
// Broken-down local and UTC time of t; false when t cannot be represented.
bool toLocal(std::int64_t t, std::tm& out);
bool toUtc(std::int64_t t, std::tm& out);
// Seconds of a broken-down local time (mktime); -1 when not representable.
std::int64_t fromLocal(std::tm& tm);
// Reloads the time-zone settings of the environment (tzset).
void reloadTimeZone();
// The current time, seconds and their millisecond part, from one reading.
void clockNow(std::int64_t* seconds, int* milliseconds);

// While one is alive on a thread, clockNow there gives its time (so that
// tests can compare values that took "the current time" at different
// moments).
class FixedClock {
 public:
  FixedClock(std::int64_t seconds, int milliseconds);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  friend void clockNow(std::int64_t*, int*);
  std::int64_t fSeconds;
  int fMilliseconds;
  const FixedClock* fOuter;
};

// While a scope is open on a thread (one broker operation), the zone
// settings are reloaded at most once (reloadTimeZoneInScope) and the
// standard offset worked out once is kept (scopedOffset/keepOffset);
// outside scopes every reload happens.
class ZoneScope {
 public:
  ZoneScope();
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool fOuter;
};
void reloadTimeZoneInScope();
bool scopedOffset(long* minutes);
void keepOffset(long minutes);

}  // namespace jex::detail

#endif

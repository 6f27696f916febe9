/*
 * Reads the system clock and converts between epoch seconds and calendar fields, with two
 * per-thread layers on top. A FixedClock replaces the time that clockNow gives on its thread,
 * while nowSeconds and nowMilliseconds keep reading the system clock. While a ZoneScope is open,
 * reloadTimeZoneInScope reloads the zone once, and an offset stored by keepOffset can be read back
 * through scopedOffset.
 */
#include "jex/port/internal/Clock.h"

#include <time.h>

#include <mutex>

namespace jex::detail {
namespace {
// The C library's time-zone state (what tzset loads, and localtime_r and
// mktime read) belongs to the process: the calls that use it go one at a
// time, whatever the C library itself guarantees.
std::mutex gZoneMutex;
}  // namespace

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
  std::lock_guard<std::mutex> lock(gZoneMutex);
  return localtime_r(&tt, &out) != nullptr;
}

// Takes no lock, since a conversion to UTC does not depend on the local zone.
bool toUtc(std::int64_t t, std::tm& out) {
  time_t tt = static_cast<time_t>(t);
  return gmtime_r(&tt, &out) != nullptr;
}

std::int64_t fromLocal(std::tm& tm) {
  std::lock_guard<std::mutex> lock(gZoneMutex);
  return static_cast<std::int64_t>(mktime(&tm));
}

void reloadTimeZone() {
  std::lock_guard<std::mutex> lock(gZoneMutex);
  tzset();
}

namespace {
thread_local const FixedClock* tFixedClock = nullptr;
}  // namespace

// Fixed clocks nest: each remembers the one it covers and the destructor puts that back, so they
// must end in reverse order, on the thread that made them.
FixedClock::FixedClock(std::int64_t seconds, int milliseconds)
    : fSeconds(seconds), fMilliseconds(milliseconds), fOuter(tFixedClock) {
  tFixedClock = this;
}
FixedClock::~FixedClock() { tFixedClock = fOuter; }

void clockNow(std::int64_t* seconds, int* milliseconds) {
  if (tFixedClock != nullptr) {
    *seconds = tFixedClock->fSeconds;
    *milliseconds = tFixedClock->fMilliseconds;
    return;
  }
  // One reading gives both parts, so they belong to the same instant even when a second is about
  // to turn.
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = static_cast<std::int64_t>(ts.tv_sec);
  *milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
}

namespace {
struct ScopeState {
  bool open = false;
  bool reloaded = false;
  bool haveOffset = false;
  long offset = 0;
};
thread_local ScopeState tScope;
}  // namespace

// Only the outermost scope on a thread clears the state, at both ends; an inner one shares what is
// already reloaded or kept.
ZoneScope::ZoneScope() : fOuter(!tScope.open) {
  if (fOuter) tScope = ScopeState{true, false, false, 0};
}

ZoneScope::~ZoneScope() {
  if (fOuter) tScope = ScopeState{};
}

void reloadTimeZoneInScope() {
  if (tScope.open && tScope.reloaded) return;
  reloadTimeZone();
  // Outside a scope this stores false, so each such call reloads again.
  tScope.reloaded = tScope.open;
}

bool scopedOffset(long* minutes) {
  if (!tScope.open || !tScope.haveOffset) return false;
  *minutes = tScope.offset;
  return true;
}

void keepOffset(long minutes) {
  if (!tScope.open) return;
  tScope.haveOffset = true;
  tScope.offset = minutes;
}

}  // namespace jex::detail

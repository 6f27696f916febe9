#include "Clock.h"

#include <charconv>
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

namespace {

// v as "%02d" would write it (v is never negative here).
char* twoDigits(char* p, int v) {
  if (v < 0 || v > 99) return std::to_chars(p, p + 12, v).ptr;
  *p++ = static_cast<char>('0' + v / 10);
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

}  // namespace

void appendWireDate(std::string& out, std::int64_t ms) {
  // Written by hand rather than by snprintf: a long job list holds four
  // dates per job. The text is that of "%d-%02d-%02dT%02d:%02d:%02d.%03dZ00:00".
  std::tm tm{};
  int millis = 0;
  breakDown(ms, tm, millis);
  char buf[96];
  char* p = std::to_chars(buf, buf + 12, tm.tm_year + 1900).ptr;
  *p++ = '-';
  p = twoDigits(p, tm.tm_mon + 1);
  *p++ = '-';
  p = twoDigits(p, tm.tm_mday);
  *p++ = 'T';
  p = twoDigits(p, tm.tm_hour);
  *p++ = ':';
  p = twoDigits(p, tm.tm_min);
  *p++ = ':';
  p = twoDigits(p, tm.tm_sec);
  *p++ = '.';
  *p++ = static_cast<char>('0' + millis / 100);
  *p++ = static_cast<char>('0' + millis / 10 % 10);
  *p++ = static_cast<char>('0' + millis % 10);
  out.append(buf, p);
  out += "Z00:00";
}

std::string wireDate(std::int64_t ms) {
  std::string out;
  appendWireDate(out, ms);
  return out;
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

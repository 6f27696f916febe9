#include "jex/value/JexDate.h"

#include <cstring>
#include <string>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/Clock.h"
#include "jex/port/internal/CodePage.h"
#include "jex/value/JexScalars.h"
#include "jex/value/internal/Numbers.h"
#include "jex/value/internal/ValueSupport.h"
#include "jex/value/internal/ValueText.h"

using namespace jex::detail;

namespace {

thread_local bool tDatesDecodedLater = false;

// Appends value in decimal (with its sign), with zeros put in front when
// that form is shorter than width characters.
char* putPadded(char* out, long value, int width) {
  char form[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    form[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) form[n++] = '-';
  for (int i = n; i < width; ++i) *out++ = '0';
  while (n > 0) *out++ = form[--n];
  return out;
}

}  // namespace

namespace jex::detail {

DatesDecodedLater::DatesDecodedLater() : fOuter(!tDatesDecodedLater) { tDatesDecodedLater = true; }
DatesDecodedLater::~DatesDecodedLater() {
  if (fOuter) tDatesDecodedLater = false;
}

}  // namespace jex::detail

JexDate::JexDate() {
  if (tDatesDecodedLater) {
    fPending = kOnFirstUse;
  } else {
    clockNow(&fClockSeconds, &fClockMilliseconds);
    fPending = kClockRead;
  }
}

JexDate::JexDate(int day, int month, int year) {
  setDateToCurrent();
  fDay = day;
  fMonth = month;
  fYear = year;
}

JexDate::JexDate(int day, int month, int year, int hour, int minute, int second) {
  setDateToCurrent();
  fDay = day;
  fMonth = month;
  fYear = year;
  fHour = hour;
  fMinute = minute;
  fSecond = second;
}

JexDate::JexDate(const JexDate& other) : BaseConstruct() { *this = other; }

JexDate::~JexDate() = default;

// A date still waiting for its fields is copied as it is: it settles to the
// same fields either way.
const JexDate& JexDate::operator=(const JexDate& other) {
  if (this == &other) return *this;
  fPending = other.fPending;
  fClockSeconds = other.fClockSeconds;
  fClockMilliseconds = other.fClockMilliseconds;
  fDay = other.fDay;
  fMonth = other.fMonth;
  fYear = other.fYear;
  fHour = other.fHour;
  fMinute = other.fMinute;
  fSecond = other.fSecond;
  fZoneHours = other.fZoneHours;
  fZoneMinutes = other.fZoneMinutes;
  fMilliseconds = other.fMilliseconds;
  fNull = other.fNull;
  return *this;
}

bool JexDate::operator==(const JexDate& other) const {
  const JexDate& a = settled();
  const JexDate& o = other.settled();
  return a.fDay == o.fDay && a.fMonth == o.fMonth && a.fYear == o.fYear && a.fHour == o.fHour &&
         a.fMinute == o.fMinute && a.fSecond == o.fSecond && a.fZoneHours == o.fZoneHours &&
         a.fZoneMinutes == o.fZoneMinutes && a.fMilliseconds == o.fMilliseconds;
}

void JexDate::settle() const {
  JexDate& self = const_cast<JexDate&>(*this);
  std::int64_t seconds = fClockSeconds;
  int milliseconds = fClockMilliseconds;
  if (fPending == kOnFirstUse) clockNow(&seconds, &milliseconds);
  self.setCurrent(seconds, milliseconds);
}

std::size_t JexDate::format(char* buffer) const {
  const JexDate& d = settled();
  char* p = buffer;
  p = putPadded(p, d.fYear, 0);
  *p++ = '-';
  p = putPadded(p, d.fMonth, 2);
  *p++ = '-';
  p = putPadded(p, d.fDay, 2);
  *p++ = 'T';
  p = putPadded(p, d.fHour, 2);
  *p++ = ':';
  p = putPadded(p, d.fMinute, 2);
  *p++ = ':';
  p = putPadded(p, d.fSecond, 2);
  *p++ = '.';
  p = putPadded(p, d.fMilliseconds, 3);
  *p++ = 'Z';
  // The magnitude is taken in a wider type: the most negative int has none.
  const long zoneHours = d.fZoneHours;
  if (zoneHours < 0) *p++ = '-';
  p = putPadded(p, zoneHours < 0 ? -zoneHours : zoneHours, 2);
  *p++ = ':';
  p = putPadded(p, d.fZoneMinutes, 2);
  *p = '\0';
  return static_cast<std::size_t>(p - buffer);
}

JexString& JexDate::getDate() const {
  char text[kTextBytes];
  format(text);
  if (fText == nullptr) fText = std::make_unique<JexString>();
  *fText = text;
  return *fText;
}

namespace {

// The value of k digits at p, or -1 when one of them is no digit.
int digits(const char* p, int k) {
  int v = 0;
  for (int i = 0; i < k; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

// The form the library and the broker write, "2013-11-04T14:05:09.007Z01:00"
// (or "Z-05:00"), read at fixed places; any other text takes the general
// parse, which reads this form to the same fields.
bool JexDate::parseCanonical(const char* t, std::size_t n) {
  const bool west = n == 30 && t[24] == '-';
  if (n != 29 && !west) return false;
  const char* z = t + (west ? 25 : 24);
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' || t[23] != 'Z' ||
      z[2] != ':')
    return false;
  const int year = digits(t, 4), month = digits(t + 5, 2), day = digits(t + 8, 2), hour = digits(t + 11, 2),
            minute = digits(t + 14, 2), second = digits(t + 17, 2), ms = digits(t + 20, 3), zh = digits(z, 2),
            zm = digits(z + 3, 2);
  if ((year | month | day | hour | minute | second | ms | zh | zm) < 0) return false;
  fYear = year;
  fMonth = month;
  fDay = day;
  fHour = hour;
  fMinute = minute;
  fSecond = second;
  fMilliseconds = ms;
  fZoneHours = west ? -zh : zh;
  fZoneMinutes = zm;
  return true;
}

bool JexDate::parse(const char* text, std::size_t n) {
  if (parseCanonical(text, n)) return true;
  // The delimiters that end each of the nine pieces (a blank or "T" ends the day).
  static const char kDelimiters[9][2] = {{'-', '-'}, {'-', '-'}, {' ', 'T'}, {':', ':'}, {':', ':'},
                                         {'.', '.'}, {'Z', 'Z'}, {':', ':'}, {':', ':'}};
  int* const fields[9] = {&fYear,   &fMonth,        &fDay,       &fHour,       &fMinute,
                          &fSecond, &fMilliseconds, &fZoneHours, &fZoneMinutes};
  const char* p = text;
  const char* const end = text + n;
  for (int i = 0; i < 9; ++i) {
    const char a = kDelimiters[i][0];
    const char b = kDelimiters[i][1];
    while (p < end && (*p == a || *p == b)) ++p;
    if (p >= end) return false;
    const char* start = p;
    while (p < end && *p != a && *p != b) ++p;
    *fields[i] = parseInt(start, p);
    if (p < end) ++p;  // the delimiter that ended the piece
  }
  return true;
}

// The text itself is not kept: getDate always rebuilds it from the fields.
void JexDate::setDate(const JexString& given) {
  fPending = kSettled;
  const char* text = given;
  const std::size_t n = std::strlen(text);
  if (n >= 100 || !parse(text, n)) setDateToCurrent();
}

void JexDate::setDateToCurrent() {
  std::int64_t seconds;
  int milliseconds;
  clockNow(&seconds, &milliseconds);
  setCurrent(seconds, milliseconds);
}

// Within one operation the zone is reloaded once and its standard offset
// worked out once.
void JexDate::setCurrent(std::int64_t seconds, int milliseconds) {
  fPending = kSettled;
  reloadTimeZoneInScope();
  long now = static_cast<long>(seconds);
  std::tm local{};
  toLocal(now, local);
  fYear = local.tm_year + 1900;
  fMonth = local.tm_mon + 1;
  fDay = local.tm_mday;
  fHour = local.tm_hour;
  fMinute = local.tm_min;
  fSecond = local.tm_sec;
  long offset;
  if (scopedOffset(&offset)) {
    fZoneHours = static_cast<int>(offset / 60);
    fZoneMinutes = static_cast<int>(offset % 60);
  } else {
    calculateGMTOffset(&now);
    keepOffset(static_cast<long>(fZoneHours) * 60 + fZoneMinutes);
  }
  reloadTimeZoneInScope();
  fMilliseconds = milliseconds;
}

JexString& JexDate::getCurrentDate() {
  setDateToCurrent();
  return getDate();
}

void JexDate::calculateGMTOffset(long* seconds) {
  std::tm utc{};
  toUtc(*seconds, utc);
  utc.tm_isdst = 0;
  long asLocal = static_cast<long>(fromLocal(utc));
  long minutes = static_cast<long>((*seconds - asLocal) / 60.0);
  fZoneHours = static_cast<int>(minutes / 60);
  fZoneMinutes = static_cast<int>(minutes % 60);
}

void JexDate::encode(DOM_Element& parent) {
  if (fNull) {
    genericEncode(fTagName, "", parent);
    return;
  }
  char text[kTextBytes];
  format(text);
  appendTextElement(parent, fTagName, text);
}

// Texts of 100 characters or more read as unparsable (the current time).
void JexDate::decode(DOM_Element element) {
  if (!element.hasChildNodes()) return;
  const char* value = firstChildValue(element);
  if (value == nullptr) value = "";
  JexValueAccess::readDate(*this, value, std::strlen(value));
}

void JexValueAccess::readDate(JexDate& date, const char* utf8, std::size_t bytes) {
  char text[JexDate::kTextBytes];
  const std::size_t n = utf8ToLocalBounded(utf8, bytes, text, 101);
  date.fPending = JexDate::kSettled;
  if (n >= 100 || !date.parse(text, n)) date.setDateToCurrent();
}

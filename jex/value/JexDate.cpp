#include "jex/value/JexDate.h"

#include <cstring>
#include <string>

#include "jex/dom/DomInternal.h"
#include "jex/port/Clock.h"
#include "jex/port/CodePage.h"
#include "jex/value/JexScalars.h"

using namespace jex::detail;

namespace {

std::string padded(long value, std::size_t width) {
  std::string s = formatInt(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Cuts the next piece from text at *pos: skips any run of delimiters, then
// takes characters up to the next delimiter or the end. False when nothing
// is left.
bool nextPiece(const std::string& text, std::size_t* pos, const char* delimiters, std::string* piece) {
  std::size_t start = text.find_first_not_of(delimiters, *pos);
  if (start == std::string::npos) return false;
  std::size_t end = text.find_first_of(delimiters, start);
  if (end == std::string::npos) end = text.size();
  *piece = text.substr(start, end - start);
  *pos = end < text.size() ? end + 1 : end;
  return true;
}

}  // namespace

JexDate::JexDate() { setDateToCurrent(); }

JexDate::JexDate(int day, int month, int year) {
  setDateToCurrent();
  fDay = day;
  fMonth = month;
  fYear = year;
  getDate();
}

JexDate::JexDate(int day, int month, int year, int hour, int minute, int second) {
  setDateToCurrent();
  fDay = day;
  fMonth = month;
  fYear = year;
  fHour = hour;
  fMinute = minute;
  fSecond = second;
  getDate();
}

JexDate::JexDate(const JexDate& other) : BaseConstruct() { *this = other; }

JexDate::~JexDate() = default;

const JexDate& JexDate::operator=(const JexDate& other) {
  if (this == &other) return *this;
  fText = other.getDate();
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

bool JexDate::operator==(const JexDate& o) const {
  return fDay == o.fDay && fMonth == o.fMonth && fYear == o.fYear && fHour == o.fHour && fMinute == o.fMinute &&
         fSecond == o.fSecond && fZoneHours == o.fZoneHours && fZoneMinutes == o.fZoneMinutes &&
         fMilliseconds == o.fMilliseconds;
}

JexString& JexDate::getDate() const {
  std::string text = formatInt(fYear);
  text += "-" + padded(fMonth, 2);
  text += "-" + padded(fDay, 2);
  text += "T" + padded(fHour, 2);
  text += ":" + padded(fMinute, 2);
  text += ":" + padded(fSecond, 2);
  text += "." + padded(fMilliseconds, 3);
  text += "Z";
  // The magnitude is taken in a wider type: the most negative int has none.
  const long zoneHours = fZoneHours;
  if (zoneHours < 0) text += "-";
  text += padded(zoneHours < 0 ? -zoneHours : zoneHours, 2);
  text += ":" + padded(fZoneMinutes, 2);
  fText = text.c_str();
  return fText;
}

void JexDate::setDate(const JexString& given) {
  fText = given;
  const std::string text = static_cast<const char*>(given);
  static const char* const kDelimiters[9] = {"-", "-", " T", ":", ":", ".", "Z", ":", ":"};
  int* const fields[9] = {&fYear, &fMonth, &fDay, &fHour, &fMinute, &fSecond, &fMilliseconds, &fZoneHours,
                          &fZoneMinutes};
  bool complete = text.size() < 100;
  std::size_t pos = 0;
  for (int i = 0; complete && i < 9; ++i) {
    std::string piece;
    if (!nextPiece(text, &pos, kDelimiters[i], &piece)) {
      complete = false;
      break;
    }
    *fields[i] = parseInt(piece.c_str());
  }
  if (!complete) setDateToCurrent();
}

void JexDate::setDateToCurrent() {
  clock::reloadTimeZone();
  long now = static_cast<long>(clock::nowSeconds());
  std::tm local{};
  clock::toLocal(now, local);
  fYear = local.tm_year + 1900;
  fMonth = local.tm_mon + 1;
  fDay = local.tm_mday;
  fHour = local.tm_hour;
  fMinute = local.tm_min;
  fSecond = local.tm_sec;
  calculateGMTOffset(&now);
  clock::reloadTimeZone();
  fMilliseconds = clock::nowMilliseconds();
  getDate();
}

JexString& JexDate::getCurrentDate() {
  setDateToCurrent();
  return fText;
}

void JexDate::calculateGMTOffset(long* seconds) {
  std::tm utc{};
  clock::toUtc(*seconds, utc);
  utc.tm_isdst = 0;
  long asLocal = static_cast<long>(clock::fromLocal(utc));
  long minutes = static_cast<long>((*seconds - asLocal) / 60.0);
  fZoneHours = static_cast<int>(minutes / 60);
  fZoneMinutes = static_cast<int>(minutes % 60);
}

void JexDate::encode(DOM_Element& parent) {
  if (fNull) {
    genericEncode(fTagName, "", parent);
    return;
  }
  appendTextElement(parent, fTagName, static_cast<const char*>(getDate()));
}

void JexDate::decode(DOM_Element element) {
  if (!element.hasChildNodes()) return;
  const char* text = jex::detail::firstChildValue(element);
  setDate(JexString(text ? jex::detail::utf8ToLocalText(text, std::strlen(text)).c_str() : ""));
}

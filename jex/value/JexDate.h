// JexDate: a point in time as local calendar fields, milliseconds and the
// local zone's offset, with one text form, e.g.
// "2013-11-04T14:05:09.007Z01:00" (the "Z" separates the zone offset; the
// fields are local time). Written as one element holding that text under
// the base's tag name (never a multi-reference element).
//
// Contract:
// - Every constructor fills all fields (from the clock where none is
//   given). Setters store what they are given and leave the text stale
//   until the next getDate, which rebuilds it.
// - setDate parses nine numbers (year-month-day, "T" or a blank, hour:
//   minute:second.milliseconds, "Z" zone hours:zone minutes); a text that
//   lacks any of them (or is 100 characters or longer) sets the current
//   time instead.
// - The zone offset is the zone's standard offset (daylight saving is not
//   included); west of UTC both hours and minutes are negative.
// - operator== compares the nine fields; text and null flag take no part.
// - decode of an element without children (or a null handle) keeps the
//   fields; decode follows no reference and never touches the null flag.
#ifndef JEX_VALUE_JEXDATE_H
#define JEX_VALUE_JEXDATE_H

#include "jex/value/JexString.h"

class JEX_API JexDate : public BaseConstruct {
 public:
  JexDate();
  JexDate(int day, int month, int year);
  JexDate(int day, int month, int year, int hour, int minute, int second);
  JexDate(const JexDate& other);
  ~JexDate();
  const JexDate& operator=(const JexDate& other);
  bool operator==(const JexDate& other) const;
  bool operator!=(const JexDate& other) const { return !(*this == other); }

  int getDay() const { return fDay; }
  int getMonth() const { return fMonth; }
  int getYear() const { return fYear; }
  int getHour() const { return fHour; }
  int getMinute() const { return fMinute; }
  int getSecond() const { return fSecond; }
  int getMilliSeconds() const { return fMilliseconds; }
  int getTimeZoneHours() const { return fZoneHours; }
  int getTimeZoneMinutes() const { return fZoneMinutes; }

  void setDay(int v) { fDay = v; }
  void setMonth(int v) { fMonth = v; }
  void setYear(int v) { fYear = v; }
  void setHour(int v) { fHour = v; }
  void setMinute(int v) { fMinute = v; }
  void setSecond(int v) { fSecond = v; }
  void setMilliSeconds(int v) { fMilliseconds = v; }
  void setTimeZone(int hours, int minutes) {
    fZoneHours = hours;
    fZoneMinutes = minutes;
  }

  JexString& getDate() const;
  void setDate(const JexString& text);
  void setDateToCurrent();
  JexString& getCurrentDate();

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 protected:
  void calculateGMTOffset(long* seconds);

 private:
  mutable JexString fText;
  int fDay = 1;
  int fMonth = 1;
  int fYear = 1970;
  int fHour = 0;
  int fMinute = 0;
  int fSecond = 0;
  int fZoneHours = 0;
  int fZoneMinutes = 0;
  int fMilliseconds = 0;
};

#endif

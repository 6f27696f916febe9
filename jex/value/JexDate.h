// JexDate: a point in time as local calendar fields, milliseconds and the
// local zone's offset, with one text form, e.g.
// "2013-11-04T14:05:09.007Z01:00" (the "Z" separates the zone offset; the
// fields are local time). Written as one element holding that text under
// the base's tag name (never a multi-reference element).
//
// Contract:
// - Every constructor fills all fields (from the clock where none is
//   given; the default constructor reads the clock and breaks the time
//   down when a field is first used). Setters store what they are given;
//   getDate rebuilds the text from the fields.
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

#include <cstddef>
#include <cstdint>
#include <memory>

#include "jex/value/JexString.h"

// A point in time (see the contract above).
class JEX_API JexDate : public BaseConstruct {
 public:
  JexDate();
  // A date from calendar fields (local time; the fields not given, and the
  // zone, from the clock), a copy, and assignment and comparison of the nine
  // fields.
  //@{
  JexDate(int day, int month, int year);
  JexDate(int day, int month, int year, int hour, int minute, int second);
  JexDate(const JexDate& other);
  ~JexDate();
  const JexDate& operator=(const JexDate& other);
  bool operator==(const JexDate& other) const;
  bool operator!=(const JexDate& other) const { return !(*this == other); }
  //@}

  // The fields: local calendar date and time, milliseconds, and the zone's
  // standard offset (negative hours and minutes west of UTC).
  //@{
  int getDay() const { return settled().fDay; }
  int getMonth() const { return settled().fMonth; }
  int getYear() const { return settled().fYear; }
  int getHour() const { return settled().fHour; }
  int getMinute() const { return settled().fMinute; }
  int getSecond() const { return settled().fSecond; }
  int getMilliSeconds() const { return settled().fMilliseconds; }
  int getTimeZoneHours() const { return settled().fZoneHours; }
  int getTimeZoneMinutes() const { return settled().fZoneMinutes; }
  //@}

  // Stores each field as given (setTimeZone the zone's hours and minutes).
  //@{
  void setDay(int v) { settled().fDay = v; }
  void setMonth(int v) { settled().fMonth = v; }
  void setYear(int v) { settled().fYear = v; }
  void setHour(int v) { settled().fHour = v; }
  void setMinute(int v) { settled().fMinute = v; }
  void setSecond(int v) { settled().fSecond = v; }
  void setMilliSeconds(int v) { settled().fMilliseconds = v; }
  void setTimeZone(int hours, int minutes) {
    settled().fZoneHours = hours;
    fZoneMinutes = minutes;
  }
  //@}

  // The text form: getDate rebuilds it from the fields (the object keeps it
  // until the next call), setDate parses one (see the contract above);
  // setDateToCurrent takes the clock's time, and getCurrentDate does that
  // and answers the new text form.
  //@{
  JexString& getDate() const;
  void setDate(const JexString& text);
  void setDateToCurrent();
  JexString& getCurrentDate();
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 protected:
  // The standard offset of the local zone from UTC, in seconds.
  void calculateGMTOffset(long* seconds);

 private:
  friend class JexValueAccess;

  // A date made as "the current time" is broken down into its fields only
  // when they are first used: decoding, which replaces the fields, then
  // never needs the zone settings. kClockRead holds the moment of
  // construction; kOnFirstUse (dates of records the library creates to
  // decode into) reads the clock when the fields are first used.
  enum Pending : unsigned char { kSettled, kClockRead, kOnFirstUse };

  JexDate& settled() const {
    if (fPending != kSettled) settle();
    return const_cast<JexDate&>(*this);
  }
  void settle() const;
  void setCurrent(std::int64_t seconds, int milliseconds);
  // Parses the nine numbers of a text of n bytes; false when one is missing.
  bool parse(const char* text, std::size_t n);
  bool parseCanonical(const char* text, std::size_t n);
  // Writes the text form into buffer (at least kTextBytes) and returns its length.
  std::size_t format(char* buffer) const;
  static constexpr std::size_t kTextBytes = 128;

  // The text form handed out by getDate, made on first use.
  mutable std::unique_ptr<JexString> fText;
  mutable std::int64_t fClockSeconds = 0;
  mutable int fClockMilliseconds = 0;
  mutable Pending fPending = kSettled;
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

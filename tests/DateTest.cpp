// JexDate: the text form and its parsing, the current time, the standard
// zone offset under time zones with summer time, the element form, copies.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "jex/value/JexDate.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// Sets TZ for a scope and restores the previous setting afterwards.
class TimeZone {
 public:
  // Both setenv and tzset act on the whole process, so instances must end in the reverse order of
  // their creation; scoped locals give that. The tzset call makes the C library take up the new
  // zone at once.
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    fHad = old != nullptr;
    // Takes a copy, because the pointer from getenv may no longer hold the old value once setenv
    // has run.
    if (fHad) fOld = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts TZ back, then calls tzset again so that the library's zone data follows the variable.
  ~TimeZone() {
    if (fHad)
      ::setenv("TZ", fOld.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Tells a TZ that was not set from one set to an empty text; the first must be unset again, not
  // set to "".
  bool fHad = false;
  std::string fOld;
};

// Opens the protected zone computation.
struct ZoneProbe : JexDate {
  // The parameter is a by-value copy, so the pointer handed on is good only during this call. The
  // result is read back through the zone getters.
  void offsetAt(long seconds) { calculateGMTOffset(&seconds); }
};

// The constructor takes day, month, year, hour, minute, second, so this is 4 November 2013,
// 14:05:09.007, in the given zone. The expected texts below are built on these values.
JexDate sample(int zoneHours, int zoneMinutes) {
  JexDate d(4, 11, 2013, 14, 5, 9);
  d.setMilliSeconds(7);
  d.setTimeZone(zoneHours, zoneMinutes);
  return d;
}

// The year in local time, with tm_year counted from 1900. It is the mark by which the tests tell
// that a date was filled from the clock.
int currentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

constexpr long kJuly2023 = 1689422400;     // 15 July 2023 12:00 UTC
constexpr long kJanuary2023 = 1673784000;  // 15 January 2023 12:00 UTC

}  // namespace

TEST(Date, TextFormOfEveryZoneShapeAndItsRoundTrip) {
  struct Case {
    int hours, minutes;
    const char* text;
  };
  // Hours and minutes each carry their own sign, and a positive zone gets no plus. Hours are
  // padded to two digits after the sign, so -5 gives "-05". Negative minutes are written as they
  // are, so 0 and -5 give "00:-5".
  const Case cases[] = {
      {1, 0, "2013-11-04T14:05:09.007Z01:00"},      {-5, 0, "2013-11-04T14:05:09.007Z-05:00"},
      {-10, 0, "2013-11-04T14:05:09.007Z-10:00"},   {5, 30, "2013-11-04T14:05:09.007Z05:30"},
      {-3, -30, "2013-11-04T14:05:09.007Z-03:-30"}, {0, 0, "2013-11-04T14:05:09.007Z00:00"},
      {0, -5, "2013-11-04T14:05:09.007Z00:-5"},
  };
  for (const Case& c : cases) {
    JexDate d = sample(c.hours, c.minutes);
    EXPECT_STREQ(d.getDate(), c.text);

    // Starts from a date that differs from the sample in every date and time field, so a field
    // that setDate left alone would fail the comparison.
    JexDate parsed(1, 1, 2000, 0, 0, 0);
    parsed.setDate(JexString(c.text));
    EXPECT_TRUE(parsed == d) << c.text;
    EXPECT_EQ(parsed.getTimeZoneHours(), c.hours) << c.text;
    EXPECT_EQ(parsed.getTimeZoneMinutes(), c.minutes) << c.text;
    EXPECT_STREQ(parsed.getDate(), c.text);
  }
}

TEST(Date, FieldPadding) {
  JexDate d = sample(1, 0);
  d.setMilliSeconds(45);
  // The year is written without padding, so 999 stays three digits, while 45 milliseconds become
  // "045".
  d.setYear(999);
  d.setMonth(1);
  d.setDay(2);
  d.setHour(3);
  d.setMinute(0);
  d.setSecond(59);
  EXPECT_STREQ(d.getDate(), "999-01-02T03:00:59.045Z01:00");
  d.setMilliSeconds(999);
  EXPECT_STREQ(d.getDate(), "999-01-02T03:00:59.999Z01:00");
}

TEST(Date, ExtremeFieldsWriteWithoutOverflow) {
  // Parsed numbers saturate at the 32-bit limits; writing the most negative
  // zone hours must still give its magnitude.
  JexDate d;
  // The number lies below the range of int, so parsing stops at INT_MIN, which is -2147483648.
  d.setDate(JexString("2013-11-04T14:05:09.007Z-99999999999:00"));
  EXPECT_EQ(d.getTimeZoneHours(), INT_MIN);
  EXPECT_STREQ(d.getDate(), "2013-11-04T14:05:09.007Z-2147483648:00");
  // The magnitude of INT_MIN does not fit in an int. Zone hours, zone minutes and year are all put
  // there, and each must come out with exactly one minus sign.
  d.setTimeZone(INT_MIN, INT_MIN);
  d.setYear(INT_MIN);
  EXPECT_STREQ(d.getDate(), "-2147483648-11-04T14:05:09.007Z-2147483648:-2147483648");
}

TEST(Date, ParsingAcceptsABlankForTAndSignedNumbers) {
  JexDate d;
  d.setDate(JexString("2013-11-04 14:05:09.007Z-05:00"));
  EXPECT_EQ(d.getYear(), 2013);
  EXPECT_EQ(d.getMonth(), 11);
  EXPECT_EQ(d.getDay(), 4);
  EXPECT_EQ(d.getHour(), 14);
  EXPECT_EQ(d.getMinute(), 5);
  EXPECT_EQ(d.getSecond(), 9);
  EXPECT_EQ(d.getMilliSeconds(), 7);
  EXPECT_EQ(d.getTimeZoneHours(), -5);

  JexDate plus;
  // A plus before the zone hours is read but not kept: the date writes its text anew from the
  // fields, without the sign.
  plus.setDate(JexString("2013-11-04T14:05:09.007Z+01:00"));
  EXPECT_TRUE(plus == sample(1, 0));  // equal fields, different texts
  EXPECT_STREQ(static_cast<const char*>(plus.getDate()), "2013-11-04T14:05:09.007Z01:00");
}

TEST(Date, IncompleteTextsGiveTheCurrentTime) {
  const int year = currentYear();
  // Each text lacks something: the time, the milliseconds, the zone or the zone minutes. The last
  // one has separators but no digits between them.
  for (const char* text : {"2013-11-04", "2013-11-04T14:05:09Z", "2013-11-04T14:05:09.007",
                           "2013-11-04T14:05:09.007Z01", "", "garbage", "----::.Z::"}) {
    // Starts in 2013, so fields that were kept, or taken from the readable part of the text, would
    // show up as the wrong year.
    JexDate d = sample(1, 0);
    d.setDate(JexString(text));
    EXPECT_EQ(d.getYear(), year) << text;
    EXPECT_NE(d.getYear(), 2013) << text;
  }
  // A text of 100 characters or more is not read either.
  JexDate longText = sample(1, 0);
  // The first 29 characters are a complete date that would be read on their own; the 80 blanks
  // bring the text to 109, so only its length can be the reason for refusing it.
  longText.setDate(JexString(("2013-11-04T14:05:09.007Z01:00" + std::string(80, ' ')).c_str()));
  EXPECT_EQ(longText.getYear(), year);
}

TEST(Date, ConstructorsFillTheRestFromTheClock) {
  JexDate day(4, 11, 2013);
  EXPECT_EQ(day.getDay(), 4);
  EXPECT_EQ(day.getMonth(), 11);
  EXPECT_EQ(day.getYear(), 2013);
  JexDate now;
  EXPECT_EQ(now.getYear(), currentYear());
  EXPECT_GE(now.getMilliSeconds(), 0);
  EXPECT_LE(now.getMilliSeconds(), 999);
  // The plain form has 29 characters, and a minus sign on the hours or the minutes adds one. A
  // zone of -3 and -30 therefore gives 31.
  EXPECT_EQ(std::string(now.getCurrentDate()).size(), std::string("2013-11-04T14:05:09.007Z00:00").size() +
                                                          (now.getTimeZoneHours() < 0 ? 1 : 0) +
                                                          (now.getTimeZoneMinutes() < 0 ? 1 : 0));
}

TEST(Date, StandardOffsetIgnoresSummerTime) {
  struct Case {
    const char* zone;
    long at;
    int hours, minutes;
  };
  // Places with summer time are asked in July, when their clocks run an hour ahead of the standard
  // offset: Berlin is then at +2 but must give 1. St. John's and Kolkata add half hours, and west
  // of Greenwich both parts are negative.
  const Case cases[] = {
      {"Europe/Berlin", kJuly2023, 1, 0},
      {"Europe/Berlin", kJanuary2023, 1, 0},
      {"America/St_Johns", kJuly2023, -3, -30},
      {"America/St_Johns", kJanuary2023, -3, -30},
      {"America/New_York", kJuly2023, -5, 0},
      {"Asia/Kolkata", kJuly2023, 5, 30},
      {"UTC", kJuly2023, 0, 0},
  };
  for (const Case& c : cases) {
    // Must stand before the probe, whose constructor already reads the clock, and must last until
    // offsetAt has run.
    TimeZone zone(c.zone);
    ZoneProbe probe;
    probe.offsetAt(c.at);
    EXPECT_EQ(probe.getTimeZoneHours(), c.hours) << c.zone << " at " << c.at;
    EXPECT_EQ(probe.getTimeZoneMinutes(), c.minutes) << c.zone << " at " << c.at;
  }
  TimeZone berlin("Europe/Berlin");
  ZoneProbe summer;
  // The text has to show the standard offset as well, not just the getters.
  summer.offsetAt(kJuly2023);
  EXPECT_NE(std::string(summer.getDate()).find("Z01:00"), std::string::npos) << summer.getDate();
}

TEST(Date, CurrentTimeFollowsAChangedZone) {
  {
    // The block ends this zone before the next one begins, so the second half would fail if an
    // offset worked out here were remembered.
    TimeZone zone("America/St_Johns");
    JexDate d;
    EXPECT_EQ(d.getTimeZoneHours(), -3);
    EXPECT_EQ(d.getTimeZoneMinutes(), -30);
  }
  {
    TimeZone zone("Europe/Berlin");
    JexDate d;
    d.setDateToCurrent();
    EXPECT_EQ(d.getTimeZoneHours(), 1);
    EXPECT_EQ(d.getTimeZoneMinutes(), 0);
  }
}

TEST(Date, CopyAndAssignmentRebuildTheTextAndTakeFieldsAndNullFlag) {
  JexDate source = sample(1, 0);
  source.setTagName("iWhen");
  // The sample was built with second 9. A copy that took over the old text instead of writing it
  // from the fields would show 09 where 30 is expected below.
  source.setSecond(30);  // text now stale
  source.setNull(true);
  JexDate copy(source);
  EXPECT_TRUE(copy == source);
  EXPECT_TRUE(copy.isNull());
  EXPECT_STREQ(copy.getDate(), "2013-11-04T14:05:30.007Z01:00");

  JexDate target(1, 1, 2000, 0, 0, 0);
  target.setTagName("iOther");
  target = source;
  EXPECT_TRUE(target == source);
  EXPECT_TRUE(target.isNull());
  // Assignment takes the fields and the null flag, but the target keeps its own tag name, so a
  // member still encodes under its own element.
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "iOther");

  // Equality goes down to the millisecond: 8 against 7 is enough to make two dates differ.
  JexDate later = sample(1, 0);
  later.setMilliSeconds(8);
  EXPECT_FALSE(later == sample(1, 0));
}

class DateXml : public XmlTest {};

TEST_F(DateXml, EncodesOnePlainElementAndDecodesItsText) {
  RequestFrame t;
  JexDate d = sample(1, 0);
  d.setTagName("iLastHeartbeat");
  d.encode(t.request);
  // A null date still writes its element, empty and marked with xsi:null, although the constructor
  // filled its fields from the clock.
  JexDate absent;
  absent.setNull(true);
  absent.setTagName("iStarted");
  absent.encode(t.request);
  EXPECT_EQ(t.xml(),
            "<s:Body><req><iLastHeartbeat>2013-11-04T14:05:09.007Z01:00</iLastHeartbeat>"
            "<iStarted xsi:null=\"1\"/></req></s:Body>");

  DOM_Document doc = parseReply("<r><a>2013-11-04 14:05:09.007Z-05:00</a><b/></r>");
  JexDate read = sample(1, 0);
  read.decode(firstElement(doc, "a"));
  EXPECT_EQ(read.getTimeZoneHours(), -5);
  read.decode(firstElement(doc, "b"));  // no children: kept
  read.decode(DOM_Element());
  // Neither the empty element nor the null handle may change anything, so the zone and year are
  // still those read from the first element.
  EXPECT_EQ(read.getTimeZoneHours(), -5);
  EXPECT_EQ(read.getYear(), 2013);
}

// Regression tests for faults the fuzz targets found (fuzz/): each case is
// the smallest input that showed the fault.
#include <gtest/gtest.h>

#include "jex/JexClientLib.h"

// A zone of the lowest int (a parsed "-99999999999" saturates there) was
// negated as an int when the text was rebuilt: undefined behaviour, and in
// practice the text "Z--2147483648".
TEST(FuzzFindings, DateZoneAtTheLowestIntIsWrittenWithOneSign) {
  JexDate date;
  date.setDate(JexString("2013-11-04T14:05:09.007Z-99999999999:00"));
  EXPECT_EQ(date.getTimeZoneHours(), -2147483647 - 1);
  EXPECT_STREQ(date.getDate(), "2013-11-04T14:05:09.007Z-2147483648:00");
}

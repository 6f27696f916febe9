// Regression tests for faults the fuzz targets found (fuzz/): each case is
// the smallest input that showed the fault.
#include <gtest/gtest.h>

#include <string>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlParser.h"

// A zone of the lowest int (a parsed "-99999999999" saturates there) was
// negated as an int when the text was rebuilt: undefined behaviour, and in
// practice the text "Z--2147483648".
TEST(FuzzFindings, DateZoneAtTheLowestIntIsWrittenWithOneSign) {
  JexDate date;
  date.setDate(JexString("2013-11-04T14:05:09.007Z-99999999999:00"));
  EXPECT_EQ(date.getTimeZoneHours(), -2147483647 - 1);
  EXPECT_STREQ(date.getDate(), "2013-11-04T14:05:09.007Z-2147483648:00");
}

// Elements nested one inside another made the XML library's namespace
// lookups, and so the parse, grow with the square of the reply: 32,000
// levels took a second, a reply of a few megabytes minutes. Replies nested
// deeper than the limit are refused as soon as the limit is passed; empty
// and side-by-side elements do not count.
TEST(FuzzFindings, RepliesNestedTooDeepAreRefused) {
  auto nested = [](int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  const int limit = jex::detail::kMaxNestingDepth;
  {
    SOAP_Message m;
    EXPECT_NO_THROW(m.genericDecode(DOMString(nested(limit - 1, std::string(1000, 'x') + "<e/><e/><e/>").c_str())));
    EXPECT_NO_THROW(m.genericDecode(DOMString(nested(limit, "").c_str())));
    std::string wide = "<r>";
    for (int i = 0; i < 3 * limit; ++i) wide += "<e/><f>t</f>";
    EXPECT_NO_THROW(m.genericDecode(DOMString((wide + "</r>").c_str())));
    EXPECT_THROW(m.genericDecode(DOMString(nested(limit + 1, "").c_str())), jex::detail::NestingTooDeep);
    EXPECT_THROW(m.genericDecode(DOMString(nested(limit, "<e/>").c_str())), jex::detail::NestingTooDeep);
  }
}

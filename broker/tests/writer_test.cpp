// The pieces of the reply writer that the wire tests only see masked or in
// passing: date texts at the edges of their range, and escaping at the ends
// of runs of plain text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Clock.h"
#include "WireWriter.h"

using namespace jexbroker;

namespace {

TEST(Writer, DatesAsTheClientReadsThem) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z00:00"},
      {-5, "1970-01-01T00:00:00.000Z00:00"},  // not reached yet: the epoch
      {std::numeric_limits<std::int64_t>::min(), "1970-01-01T00:00:00.000Z00:00"},
      {7, "1970-01-01T00:00:00.007Z00:00"},
      {86399999, "1970-01-01T23:59:59.999Z00:00"},
      {951782400123, "2000-02-29T00:00:00.123Z00:00"},
      {1798761599050, "2026-12-31T23:59:59.050Z00:00"},
      {253402300799999, "9999-12-31T23:59:59.999Z00:00"},
      {253402300800000, "10000-01-01T00:00:00.000Z00:00"},
      {std::numeric_limits<std::int64_t>::max(), "292278994-08-17T07:12:55.807Z00:00"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(wireDate(k.ms), k.text) << k.ms;
    std::string out = "<a>";
    appendWireDate(out, k.ms);
    EXPECT_EQ(out, std::string("<a>") + k.text) << k.ms;
  }
}

TEST(Writer, EscapesEverySpecialCharacterWhereverItStands) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&", "&amp;"},
      {"<>", "&lt;&gt;"},
      {"a&b<c>d\"e\rf", "a&amp;b&lt;c&gt;d&quot;e&#xD;f"},
      {"\r\n\t'", "&#xD;\n\t'"},
      {"ends with &", "ends with &amp;"},
      {"&&&&", "&amp;&amp;&amp;&amp;"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (const auto& k : cases) {
    std::string out = "x";
    appendEscaped(out, k.in);
    EXPECT_EQ(out, std::string("x") + k.out) << k.in;
  }
}

}  // namespace

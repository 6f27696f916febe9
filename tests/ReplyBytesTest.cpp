// Reply bytes reach the parser as they are only when that cannot change the
// document: the well-formedness test agrees with the replacement of invalid
// sequences, and a reply read either way gives the same document, also when
// it holds bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "jex/port/internal/CodePage.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/soap/internal/Reply.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

struct Utf8Case {
  const char* bytes;
  std::size_t size;
  bool wellFormed;
};

// Every case of the UTF-8 reader's replacement rule, and its neighbours.
const Utf8Case kUtf8Cases[] = {
    {"plain ascii", 11, true},
    {"\0inner nul", 10, true},
    {"\xC3\xB1 \xE2\x82\xAC \xF0\x9F\x98\x80", 11, true},  // 2-, 3- and 4-byte forms
    {"\xEF\xBF\xBD", 3, true},                             // U+FFFD itself, encoded
    {"\xF4\x8F\xBF\xBF", 4, true},                         // U+10FFFF
    {"\x80", 1, false},                                    // lone continuation byte
    {"\xC0\x80", 2, false},                                // overlong NUL
    {"\xE0\x80\xAF", 3, false},                            // overlong '/'
    {"\xED\xA0\x80", 3, false},                            // surrogate
    {"\xF4\x90\x80\x80", 4, false},                        // above U+10FFFF
    {"\xF5\x80\x80\x80", 4, false},                        // lead byte out of range
    {"ok\xE2\x82", 4, false},                              // cut at the end
    {"\xE2\x28\xA1", 3, false},                            // bad continuation
};

TEST(ReplyBytes, WellFormedUtf8AgreesWithTheReader) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(std::string(c.bytes, c.size));
    EXPECT_EQ(jex::detail::isWellFormedUtf8(c.bytes, c.size), c.wellFormed);
    const bool unchanged = jex::detail::sanitizedUtf8(c.bytes, c.size) == std::string(c.bytes, c.size);
    EXPECT_EQ(unchanged, c.wellFormed);
  }
}

class ReplyBytesDocument : public XmlTest {};

TEST_F(ReplyBytesDocument, SameDocumentEitherWay) {
  const std::string texts[] = {"Mu\xC3\xB1oz", "Mu\xFFoz", "\xEF\xBF\xBD", "a\xED\xA0\x80z", "cut\xE2\x82"};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const std::string reply = "<r a=\"" + t + "\"><e>" + t + "</e><![CDATA[" + t + "]]></r>";
    SOAP_Message direct;
    jex::detail::decodeReplyBytes(direct, reply.data(), reply.size());
    SOAP_Message converted;
    converted.genericDecode(DOMString::fromUTF8(reply.data(), reply.size()));
    EXPECT_EQ(writeXml(direct.GetDOM_Document()), writeXml(converted.GetDOM_Document()));
    EXPECT_FALSE(direct.GetDOM_Document().getDocumentElement().isNull());
  }
}

}  // namespace

// The reply parser keeps one parser for the process: whatever an earlier
// reply did to it (refused half-way, nested deep, full of namespace names),
// the next reply reads as it would with a new parser, documents read earlier
// stay valid, and the parser never outlives the XML platform layer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlParser.h"
#include "support/ScriptedServer.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

class ReplyParserReuse : public XmlTest {};

std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

const char* const kGood = "<r><e>text</e></r>";

TEST_F(ReplyParserReuse, AFailedParseLeavesNothingBehind) {
  const int limit = jex::detail::kMaxNestingDepth;
  // Each refusal stops the parse half-way; the next parse must start afresh
  // (its nesting counted from zero, no partial document in its way).
  const std::string refused[] = {
      std::string("<r>") + nested(limit) + "</r>",  // too deep, 200 levels into the reply
      "<!DOCTYPE r><r/>",
      "<r><unclosed></r>",
      "",
  };
  for (const std::string& bad : refused) {
    SCOPED_TRACE(bad.substr(0, 40));
    EXPECT_ANY_THROW(parseReply(bad));
    DOM_Document doc = parseReply(nested(limit));
    EXPECT_FALSE(doc.getDocumentElement().isNull());
    EXPECT_EQ(parseReply(kGood).getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue(),
              DOMString("text"));
  }
}

TEST_F(ReplyParserReuse, DocumentsOutliveLaterParses) {
  DOM_Document first = parseReply("<r><e>one</e></r>");
  DOM_Document second = parseReply("<r><e>two</e></r>");
  EXPECT_ANY_THROW(parseReply("<r>"));
  // A large document is read by a parser of its own, freed after it.
  DOM_Document large = parseReply("<r><e>" + std::string(200000, 'x') + "</e></r>");
  EXPECT_EQ(large.getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue().length(), 200000u);
  EXPECT_EQ(first.getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue(), DOMString("one"));
  EXPECT_EQ(second.getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue(), DOMString("two"));
}

// Replies that declare ever new namespace names: the parser keeps them all,
// so it is replaced once it holds many; reading goes on unchanged.
TEST_F(ReplyParserReuse, ManyNamespaceNamesAcrossReplies) {
  for (int i = 0; i < 300; ++i) {
    const std::string reply = "<p:r xmlns:p=\"urn:n" + std::to_string(i) + "\"><e>" + std::to_string(i) + "</e></p:r>";
    DOM_Document doc = parseReply(reply);
    ASSERT_EQ(doc.getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue(),
              DOMString(std::to_string(i).c_str()));
  }
}

// Two threads reading at once: one of them uses a parser of its own.
TEST_F(ReplyParserReuse, ParsesOnTwoThreadsAtOnce) {
  auto work = [](const char* value, bool* ok) {
    const std::string reply = std::string("<r><e>") + value + "</e></r>";
    *ok = true;
    for (int i = 0; i < 200; ++i) {
      DOM_Document doc = parseReply(reply);
      if (!(doc.getFirstElementByTagName(DOMString("e")).getFirstChild().getNodeValue() == DOMString(value)))
        *ok = false;
    }
  };
  bool a = false, b = false;
  std::thread other(work, "x", &b);
  work("y", &a);
  other.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

// Proxies that come and go one after another, each the only holder of the
// XML platform layer while it lives: the kept parser holds the layer
// itself, so it is never used after the layer went down (the sanitizer
// build would report it).
TEST(ReplyParserLifetime, ProxiesComeAndGo) {
  for (int round = 0; round < 3; ++round) {
    ScriptedServer server;
    server.replyBody(replyEnvelope("Heartbeat"));
    BrokerProxy proxy(server.url().c_str());
    ConnectionID id{JexString("c-1")};
    EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << "round " << round;
  }
}

}  // namespace

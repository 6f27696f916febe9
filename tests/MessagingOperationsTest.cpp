// The seven messaging operations through the scripted server, as one
// table: method and URN, argument names in order, which texts are
// converted (only the sender's name and service of the ListMessages
// filter), and the reply values (the message record also under an error
// result, the MessageID lists of ListMessages and ListMyMessages).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/OperationTable.h"

using namespace jextest;

namespace {

// UTF-8 texts and their Mac OS Roman forms ("ü" is 0x9F, "é" 0x8E).
constexpr const char* kFromNameUtf8 = "J\xC3\xBCrg";
constexpr const char* kFromNameLocal = "J\x9Frg";
constexpr const char* kFromServiceUtf8 = "S\xC3\xA9rv";
constexpr const char* kFromServiceLocal = "S\x8Erv";
constexpr const char* kToNameUtf8 = "M\xC3\xBCller";
constexpr const char* kBodyUtf8 = "b\xC3\xBC";

// The caller's objects of one call, with non-ASCII texts wherever a
// conversion could wrongly touch them.
struct Objects {
  ConnectionID connection{JexString("c-1")};
  MessageID id{JexString("m-1")};
  Recipient recipient;
  MessageInfo info;
  MessageInfo received;
  std::vector<BaseConstruct*>* list = JexList::getNewOUTVector();

  Objects() {
    Recipient* from = Recipient::createProviderRecipient(JexString(kFromNameUtf8), JexString(kFromServiceUtf8));
    Recipient* to = Recipient::createUserRecipient(JexString(kToNameUtf8));
    info.setFrom(*from);
    info.setTo(*to);
    info.setBody(JexString(kBodyUtf8));
    recipient = *to;
    delete from;
    delete to;
  }
  ~Objects() { JexList::deleteOUTVector(list, "MessageID"); }
};

const std::string kInfoReply = "<info s:href=\"#sid1\"/>";
const std::string kInfoMultiRefs =
    "<ns2:MessageInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/><iBody>YWJj</iBody></ns2:MessageInfo>"
    "<ns2:MessageID s:id=\"sid2\"><iID>m-9</iID></ns2:MessageID>";
const std::string kListReply =
    "<MessagesAsString>" +
    cdataList("MessageID", "MessageID",
              "<com.zarq.jex.utils.MessageID><iID>m-1</iID></com.zarq.jex.utils.MessageID>"
              "<com.zarq.jex.utils.MessageID><iID>m-2</iID></com.zarq.jex.utils.MessageID>") +
    "</MessagesAsString>";

enum class Reply { None, Info, List };

}  // namespace

TEST(MessagingOperations, EachOperationSendsAndReadsItsElements) {
  // A row of the table (see support/OperationTable.h); the reply members
  // follow from the kind of reply.
  struct Case {
    const char* method;
    std::function<const JexResult&(BrokerProxy&, Objects&)> call;
    std::vector<std::string> arguments;
    Reply reply;
    bool convertsFilter;
    std::string members = reply == Reply::Info ? kInfoReply : reply == Reply::List ? kListReply : "";
    std::string multiRefs = reply == Reply::Info ? kInfoMultiRefs : "";
  };
  const Case cases[] = {
      {"DeleteMessage",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.DeleteMessage(o.connection, o.id); },
       {"connectionID", "id"},
       Reply::None,
       false},
      {"AcceptMessage",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.AcceptMessage(o.connection, o.id, &o.received); },
       {"connectionID", "id"},
       Reply::Info,
       false},
      {"GetMessageInfo",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.GetMessageInfo(o.connection, o.id, &o.received); },
       {"connectionID", "id"},
       Reply::Info,
       false},
      {"SubmitMessage",
       [](BrokerProxy& p, Objects& o) -> const JexResult& {
         return p.SubmitMessage(o.connection, o.recipient, o.info);
       },
       {"connectionID", "recipient", "info"},
       Reply::None,
       false},
      {"SubmitReply",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.SubmitReply(o.connection, o.id, o.info); },
       {"connectionID", "messageID", "info"},
       Reply::None,
       false},
      {"ListMessages",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.ListMessages(o.connection, o.info, o.list); },
       {"connectionID", "info"},
       Reply::List,
       true},
      {"ListMyMessages",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.ListMyMessages(o.connection, o.list); },
       {"connectionID"},
       Reply::List,
       false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The record comes back under an error result, which must not keep it
    // from being read.
    const WireResult result = c.reply == Reply::Info ? WireResult{"BAD_MESSAGE_ID", &JexResult::errUnknownMessageID}
                                                     : WireResult{"NOERR", &JexResult::errNone};
    runOperation<Objects>(c, result, [](const Case& c, Objects& o, const std::string& body) {
      // Only the ListMessages filter's sender texts are converted, in place;
      // they then travel as the characters the UTF-8 bytes meant.
      EXPECT_STREQ(o.info.getFrom().getName(), c.convertsFilter ? kFromNameLocal : kFromNameUtf8);
      EXPECT_STREQ(o.info.getFrom().getService(), c.convertsFilter ? kFromServiceLocal : kFromServiceUtf8);
      EXPECT_EQ(body.find(std::string("<iRecipientName>") + kFromNameUtf8 + "<") != std::string::npos,
                c.convertsFilter);
      EXPECT_STREQ(o.info.getTo().getName(), kToNameUtf8);
      EXPECT_STREQ(o.info.getBody(), kBodyUtf8);
      EXPECT_STREQ(o.recipient.getName(), kToNameUtf8);

      if (c.reply == Reply::Info) {
        EXPECT_STREQ(o.received.getID().getID(), "m-9");
        EXPECT_STREQ(o.received.getBody(), "abc");
      }
      if (c.reply == Reply::List) {
        ASSERT_EQ(o.list->size(), 2u);
        EXPECT_STREQ(static_cast<MessageID*>((*o.list)[0])->getID(), "m-1");
        EXPECT_STREQ(static_cast<MessageID*>((*o.list)[1])->getID(), "m-2");
      } else {
        EXPECT_TRUE(o.list->empty());
      }
    });
  }
}

// Messages through the library against the real broker: between users, to
// a service's providers, to the broker itself, replies, listing, deleting.
#include <functional>
#include <memory>

#include "support/E2eFixture.h"

using namespace jextest;

namespace {

constexpr int kPaused = 5;  // the broker's number for a paused job

// The tests pass through three helpers: send() submits a message, mine() reads back the
// identifiers waiting for a connection, and id() turns such a text into an argument for the next
// call. The users carol and dave and the admin connection come from the base fixture. erin is the
// outsider, who neither sends nor is addressed, and p1 and p2 are two connected providers of one
// service.
class E2eMessages : public E2eUsersTest {
 protected:
  // The service is added before its providers, as the broker refuses a provider for a service it
  // does not know.
  void SetUp() override {
    E2eUsersTest::SetUp();
    erin = newUser("erin");
    addService("render");
    addProvider("render", "p1");
    addProvider("render", "p2");
    p1 = connectProvider("worker", "worker-pw", "render", "p1");
    p2 = connectProvider("worker", "worker-pw", "render", "p2");
  }

  static MessageInfo message(const char* type, const char* body) {
    MessageInfo m;
    m.setType(MessageType(JexString(type)));
    m.setBody(JexString(body));
    return m;
  }

  // Takes ownership of the recipient and frees it when the call is over, so a caller passes a
  // fresh heap object and must not use it again. The result is handed on by reference from the
  // proxy and does not refer to the local message.
  const JexResult& send(ConnectionID& from, Recipient* to, const char* type, const char* body) {
    std::unique_ptr<Recipient> owned(to);
    MessageInfo m = message(type, body);
    return proxy.SubmitMessage(from, *owned, m);
  }

  // An empty inbox is answered with NO_MESSAGES rather than NOERR, so both pass here and the first
  // gives an empty vector. Another result fails the test but does not stop it.
  std::vector<std::string> mine(ConnectionID& conn) {
    Out ids("MessageID");
    const JexResult& r = proxy.ListMyMessages(conn, ids.get());
    EXPECT_TRUE(r == JexResult::errNone || r == JexResult::errNoMessages) << wire(r);
    return ids.ids();
  }

  // A message identifier for a call (the library names its arguments, so
  // each call gets an object of its own).
  MessageID& id(const std::string& text) {
    // The vector holds pointers, so when it grows the identifiers themselves stay where they are
    // and references given out earlier remain valid until the fixture goes.
    ids_.push_back(std::make_unique<MessageID>(JexString(text.c_str())));
    return *ids_.back();
  }
  std::vector<std::unique_ptr<MessageID>> ids_;

  ConnectionID erin, p1, p2;
};

TEST_F(E2eMessages, BetweenUsersWithReply) {
  // Markup characters and two non-ASCII bytes, which have to come back byte for byte.
  const char* body = "hello dave, <tags> & \x8a\x9f bytes";
  ASSERT_EQ(wire(send(carol, Recipient::createUserRecipient(JexString("dave")), "USER_INFO", body)), "NOERR");
  std::vector<std::string> received = mine(dave);
  ASSERT_EQ(received.size(), 1u);
  MessageID first(JexString(received[0].c_str()));

  // Reading with GetMessageInfo does not take the message: dave can still accept it below, and
  // carol can read it too.
  MessageInfo read;
  ASSERT_EQ(wire(proxy.GetMessageInfo(dave, first, &read)), "NOERR");
  EXPECT_TRUE(read.getID() == first);
  EXPECT_EQ(read.getFrom().getType(), Recipient::USER);
  EXPECT_STREQ(read.getFrom().getName(), "carol");
  EXPECT_EQ(read.getTo().getType(), Recipient::USER);
  EXPECT_STREQ(read.getTo().getName(), "dave");
  EXPECT_STREQ(read.getBody(), body);
  EXPECT_TRUE(read.getType() == MessageType::USER_INFO);

  MessageInfo seen;
  EXPECT_EQ(wire(proxy.GetMessageInfo(carol, first, &seen)), "NOERR");  // the sender
  EXPECT_EQ(wire(proxy.GetMessageInfo(erin, first, &seen)), "NOT_YOUR_MESSAGE");
  EXPECT_EQ(wire(proxy.AcceptMessage(carol, first, &seen)), "NOT_YOUR_MESSAGE");
  MessageInfo accepted;
  ASSERT_EQ(wire(proxy.AcceptMessage(dave, first, &accepted)), "NOERR");
  EXPECT_TRUE(accepted == read);
  EXPECT_EQ(wire(proxy.AcceptMessage(dave, first, &accepted)), "NOERR");  // again, by the same caller
  // The list starts with an old entry in it, to show that a NO_MESSAGES answer also empties the
  // caller's list. The accepted message is no longer listed here, though it can still be read,
  // answered and found by filter.
  Out none("MessageID");
  none.addStale();
  EXPECT_EQ(wire(proxy.ListMyMessages(dave, none.get())), "NO_MESSAGES");
  EXPECT_FALSE(none.holdsStale());
  EXPECT_EQ(none.size(), 0u);

  // The reply names no recipient. The broker derives both ends from the message answered, so it
  // travels from dave to carol.
  MessageInfo reply = message("RESULT_CODE", "thanks");
  ASSERT_EQ(wire(proxy.SubmitReply(dave, first, reply)), "NOERR");
  std::vector<std::string> back = mine(carol);
  ASSERT_EQ(back.size(), 1u);
  MessageInfo answer;
  ASSERT_EQ(wire(proxy.GetMessageInfo(carol, id(back[0]), &answer)), "NOERR");
  EXPECT_STREQ(answer.getFrom().getName(), "dave");
  EXPECT_STREQ(answer.getTo().getName(), "carol");
  EXPECT_STREQ(answer.getBody(), "thanks");
  // erin may not answer a message that was neither sent by her nor addressed to her.
  EXPECT_EQ(wire(proxy.SubmitReply(erin, first, reply)), "NOT_YOUR_MESSAGE");

  // Filters: what the caller sent or may receive.
  struct Case {
    // Each row fills an empty filter, where a field left unset does not restrict the list. By
    // kind, for instance, carol's two messages shrink to the first, since the reply is a
    // RESULT_CODE. The accepted message is still found, unlike in ListMyMessages.
    const char* what;
    ConnectionID* caller;
    std::function<void(MessageInfo&)> filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"all of carol's", &carol, [](MessageInfo&) {}, {received[0], back[0]}},
      {"by kind", &carol, [](MessageInfo& f) { f.setType(MessageType::USER_INFO); }, {received[0]}},
      {"by sender",
       &admin,
       [](MessageInfo& f) {
         // Only the name is set. Of the two messages just the reply came from dave, and admin
         // finds it without being a party to it.
         Recipient from;
         from.setName(JexString("dave"));
         f.setFrom(from);
       },
       {back[0]}},
      {"by identifier", &dave, [&](MessageInfo& f) { f.setID(first); }, {received[0]}},
  };
  for (const Case& k : cases) {
    MessageInfo filter;
    k.filter(filter);
    Out ids("MessageID");
    EXPECT_EQ(wire(proxy.ListMessages(*k.caller, filter, ids.get())), "NOERR") << k.what;
    EXPECT_EQ(ids.ids(), k.expected) << k.what;
  }
  // The same empty filter gives erin nothing, so it reaches no further than the caller's own
  // messages.
  MessageInfo any;
  Out nothing("MessageID");
  nothing.addStale();
  EXPECT_EQ(wire(proxy.ListMessages(erin, any, nothing.get())), "NO_MESSAGES");
  EXPECT_FALSE(nothing.holdsStale());

  EXPECT_EQ(wire(proxy.DeleteMessage(carol, first)), "NOT_YOUR_MESSAGE");  // accepted already
  ASSERT_EQ(wire(proxy.DeleteMessage(dave, first)), "NOERR");
  // Once deleted, the identifier is unknown to each call that follows, even for dave, who had
  // accepted the message. The record passed in comes back null.
  MessageInfo gone;
  EXPECT_EQ(wire(proxy.GetMessageInfo(dave, first, &gone)), "BAD_MESSAGE_ID");
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(wire(proxy.AcceptMessage(dave, first, &gone)), "BAD_MESSAGE_ID");
  EXPECT_EQ(wire(proxy.DeleteMessage(dave, first)), "BAD_MESSAGE_ID");
  EXPECT_EQ(wire(proxy.SubmitReply(dave, first, reply)), "BAD_MESSAGE_ID");
}

TEST_F(E2eMessages, SubmitMessageRefusals) {
  // Builds a recipient with a free choice of type number, which the factory functions do not
  // offer. The caller owns the result; here send() frees it.
  auto kind = [](int type, const char* name, const char* service) {
    Recipient* r = new Recipient();
    r->setType(type);
    r->setName(JexString(name));
    r->setService(JexString(service));
    return r;
  };
  struct Case {
    const char* what;
    Recipient* to;
    const char* type;
    const char* expected;
  } cases[] = {
      {"unknown user", Recipient::createUserRecipient(JexString("nobody")), "USER_INFO", "BAD_RECIPIENT"},
      {"unknown service", Recipient::createProviderRecipient(JexString(""), JexString("paint")), "USER_INFO",
       "BAD_RECIPIENT"},
      {"unknown provider", Recipient::createProviderRecipient(JexString("p9"), JexString("render")), "USER_INFO",
       "BAD_RECIPIENT"},
      {"unknown kind", kind(9, "dave", ""), "USER_INFO", "BAD_RECIPIENT"},
      {"kind in lower case", Recipient::createUserRecipient(JexString("dave")), "user_info", "BAD_MESSAGE_INFO"},
      {"empty kind", Recipient::createUserRecipient(JexString("dave")), "", "BAD_MESSAGE_INFO"},
  };
  // send() frees the recipient of each row, so the table can be walked only once.
  for (const Case& k : cases) EXPECT_EQ(wire(send(carol, k.to, k.type, "body")), k.expected) << k.what;
  // Three of the refused messages named dave, yet nothing reached him: a refusal stores no
  // message.
  EXPECT_TRUE(mine(dave).empty());

  // The sender may take a message back before it is accepted.
  ASSERT_EQ(wire(send(carol, Recipient::createUserRecipient(JexString("dave")), "USER_INFO", "oops")), "NOERR");
  std::vector<std::string> sent = mine(dave);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(wire(proxy.DeleteMessage(erin, id(sent[0]))), "NOT_YOUR_MESSAGE");
  ASSERT_EQ(wire(proxy.DeleteMessage(carol, id(sent[0]))), "NOERR");
  EXPECT_TRUE(mine(dave).empty());
}

TEST_F(E2eMessages, ToAServicesProviders) {
  // To all providers of the service: the first to accept takes it.
  ASSERT_EQ(wire(send(carol, Recipient::createProviderRecipient(JexString(""), JexString("render")), "DISPLAY_URL",
                      "http://example.org/")),
            "NOERR");
  // One message is stored, not one per provider: both lists hold the same identifier.
  std::vector<std::string> forP1 = mine(p1), forP2 = mine(p2);
  ASSERT_EQ(forP1.size(), 1u);
  EXPECT_EQ(forP1, forP2);
  EXPECT_TRUE(mine(carol).empty());
  MessageInfo taken;
  ASSERT_EQ(wire(proxy.AcceptMessage(p2, id(forP2[0]), &taken)), "NOERR");
  EXPECT_EQ(taken.getTo().getType(), Recipient::PROVIDER);
  EXPECT_STREQ(taken.getTo().getService(), "render");
  // p2 has taken the message, so p1 loses both the right to accept it and the entry in its list.
  EXPECT_EQ(wire(proxy.AcceptMessage(p1, id(forP1[0]), &taken)), "NOT_YOUR_MESSAGE");
  EXPECT_TRUE(mine(p1).empty());

  // To one named provider.
  ASSERT_EQ(wire(send(carol, Recipient::createProviderRecipient(JexString("p1"), JexString("render")), "USER_INFO",
                      "for p1")),
            "NOERR");
  std::vector<std::string> named = mine(p1);
  ASSERT_EQ(named.size(), 1u);
  // The named form reaches p1 alone, although p2 is connected to the same service.
  EXPECT_TRUE(mine(p2).empty());

  // The provider answers; the reply comes from the provider of the service.
  MessageInfo reply = message("USER_INFO", "from p1");
  // p1 answers without having accepted the message first.
  ASSERT_EQ(wire(proxy.SubmitReply(p1, id(named[0]), reply)), "NOERR");
  std::vector<std::string> back = mine(carol);
  ASSERT_EQ(back.size(), 1u);
  MessageInfo answer;
  ASSERT_EQ(wire(proxy.AcceptMessage(carol, id(back[0]), &answer)), "NOERR");
  EXPECT_EQ(answer.getFrom().getType(), Recipient::PROVIDER);
  EXPECT_STREQ(answer.getFrom().getName(), "p1");
  EXPECT_STREQ(answer.getFrom().getService(), "render");
}

TEST_F(E2eMessages, ToTheBroker) {
  Params p;
  JobID job = submitJob(carol, "render", p);
  PauseJobMessageBody pause;
  pause.setJobID(job.getID());
  // Here the job identifier travels wrapped in the body class; the calls below send it bare.
  ASSERT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "PAUSE_JOB", pause.toString())), "NOERR");
  EXPECT_EQ(stateOf(job), kPaused);
  // A bare identifier is a body too; the job operation's result comes back.
  EXPECT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "PAUSE_JOB", job.getID())), "CANT PAUSE");
  ASSERT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "RESUME_JOB", job.getID())), "NOERR");
  EXPECT_EQ(stateOf(job), JobInfo::JOB_STATE_QUEUED);
  // The result tells which check failed: the caller's rights, the job identifier, or a body that
  // holds no identifier at all. None of the three touches the job, as the state check after them
  // shows.
  EXPECT_EQ(wire(send(dave, Recipient::createBrokerRecipient(), "CANCEL_JOB", job.getID())), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "CANCEL_JOB", "J404")), "BAD_JOB_ID");
  EXPECT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "CANCEL_JOB", "<other>x</other>")),
            "BAD_MESSAGE_INFO");
  EXPECT_EQ(stateOf(job), JobInfo::JOB_STATE_QUEUED);
  // Other kinds are stored, as accepted.
  ASSERT_EQ(wire(send(carol, Recipient::createBrokerRecipient(), "USER_INFO", "note")), "NOERR");
  EXPECT_TRUE(mine(carol).empty());
  // The filter sets just the recipient's type, which is enough to pick out what was sent to the
  // broker.
  MessageInfo filter;
  Recipient broker;
  broker.setType(Recipient::BROKER);
  filter.setTo(broker);
  Out toBroker("MessageID");
  ASSERT_EQ(wire(proxy.ListMessages(carol, filter, toBroker.get())), "NOERR");
  // The refused second pause and the three refused cancels were not stored, so 2 + 1 entries
  // remain.
  EXPECT_EQ(toBroker.size(), 3u);  // the two that paused and resumed, and the note
}

}  // namespace

// The trace hook: what an operation sent and received, its result, its
// failure and the time of its phases; passwords masked in both texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "jex/value/internal/Base64.h"
#include "support/ScriptedServer.h"

using namespace jextest;

namespace {

// The result of base64Encode is taken as a new[] array, so unique_ptr<char[]> frees it. The
// returned std::string is built from encoded.get() before that happens, and it reads up to the
// terminating zero.
std::string base64(const std::string& text) {
  std::unique_ptr<char[]> encoded(base64Encode(text.data(), static_cast<unsigned>(text.size())));
  return encoded.get();
}

// Keeps a copy of every event in call order, so a test can index events by the number of the
// operation.
struct Recorder {
  std::vector<JexTraceEvent> events;
  // The hook holds this recorder's address, so the recorder must neither move nor go away while
  // the proxy can still call the hook.
  void attach(BrokerProxy& proxy) {
    proxy.setTraceHook([this](const JexTraceEvent& e) { events.push_back(e); });
  }
};

}  // namespace

TEST(TraceHook, CarriesTextsResultAndTimes) {
  ScriptedServer server;
  const std::string reply = replyEnvelope("Heartbeat");
  // The two scripted replies are used up in order by the first two Heartbeats. The two later calls
  // on this proxy find none queued and count on the server's own answer giving errNone.
  server.replyBody(reply);
  server.reply("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html>down</html>");
  BrokerProxy proxy(server.url().c_str());
  Recorder trace;
  trace.attach(proxy);
  ConnectionID id(JexString("c-1"));

  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  ASSERT_EQ(trace.events.size(), 1u);
  // This reference, and t below, point into the vector. The next operation appends an event and
  // may reallocate the storage, so neither may be used after the second Heartbeat.
  const JexTraceEvent& ok = trace.events[0];
  EXPECT_EQ(ok.operation, "Heartbeat");
  EXPECT_EQ(ok.request, server.lastBody());
  EXPECT_EQ(ok.reply, reply);
  // Results are compared by address: an operation hands back a reference to a shared JexResult
  // object, and the event must point to that same object.
  EXPECT_EQ(ok.result, &JexResult::errNone);
  EXPECT_EQ(ok.failure.phase, JexCallFailure::None);
  const JexPhaseTimes& t = ok.times;
  for (double ms : {t.encodeMs, t.resolveMs, t.connectMs, t.sendMs, t.firstByteMs, t.readMs, t.parseMs, t.decodeMs})
    EXPECT_GE(ms, 0.0);
  // A phase that did not take place stays at exactly zero; this URL is plain http, so there is no
  // handshake to time.
  EXPECT_EQ(t.tlsMs, 0.0);
  EXPECT_GT(t.encodeMs + t.connectMs + t.sendMs + t.firstByteMs + t.parseMs + t.decodeMs, 0.0);
  // Phases must not overlap or be counted twice, so their sum stays within the elapsed time plus 1
  // ms of slack. With 4.5 ms elapsed, a sum of 5.4 passes and 5.6 fails.
  EXPECT_LE(t.encodeMs + t.resolveMs + t.connectMs + t.sendMs + t.firstByteMs + t.readMs + t.parseMs + t.decodeMs,
            ok.failure.elapsedMs + 1.0);

  // An HTTP error reply's body is the reply text.
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  ASSERT_EQ(trace.events.size(), 2u);
  EXPECT_EQ(trace.events[1].reply, "<html>down</html>");
  EXPECT_EQ(trace.events[1].result, &JexResult::errUnknown);
  EXPECT_EQ(trace.events[1].failure.phase, JexCallFailure::HttpStatus);
  EXPECT_EQ(trace.events[1].failure.httpStatus, 500);

  // Removed, the hook is called no more; a hook that raises does not make
  // the operation raise.
  proxy.setTraceHook(nullptr);
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  EXPECT_EQ(trace.events.size(), 2u);
  proxy.setTraceHook([](const JexTraceEvent&) { throw std::runtime_error("hook failed"); });
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);

  // A refused URL raises; the hook still hears of it.
  BrokerProxy refused("ftp://host/x");
  Recorder refusedTrace;
  refusedTrace.attach(refused);
  EXPECT_THROW(refused.Heartbeat(id), MalformedURLException);
  ASSERT_EQ(refusedTrace.events.size(), 1u);
  // No JexResult exists when the operation raises, so a hook must test result for null before
  // using it.
  EXPECT_EQ(refusedTrace.events[0].result, nullptr);
  EXPECT_EQ(refusedTrace.events[0].failure.phase, JexCallFailure::Url);
}

// The password members of Connect, ChangePassword, AddUser and SetUserInfo
// and the password of Kelo credentials never show in a trace, neither
// plain nor Base64-encoded; the rest of the texts does.
TEST(TraceHook, MasksSecrets) {
  // No reply is scripted and no result is checked here, because only the request texts matter.
  ScriptedServer server;
  BrokerProxy proxy(server.url().c_str());
  Recorder trace;
  trace.attach(proxy);
  const std::string secret = "S3cret-Pw";
  ConnectionID connection(JexString("c-1"));
  JexString user("alice");
  Password password{JexString(secret.c_str())};

  ConnectionInfo info;
  info.setUserName(user);
  info.setPassword(password);
  ConnectionID id;
  // The order of the six operations fixes the indexes used below: 0 to 3 carry an iPassword
  // element, 4 is SubmitJob and 5 is SubmitMessage.
  proxy.Connect(&id, info);
  proxy.ChangePassword(connection, user, password);
  UserInfo added;
  proxy.AddUser(connection, user, password, added);
  UserInfo userInfo;
  userInfo.setUserName(user);
  userInfo.setPassword(password);
  proxy.SetUserInfo(connection, user, userInfo);

  KeloCredentials kelo;
  kelo.setKeloHost("kelo.example");
  kelo.setKeloUser("bob");
  kelo.setKeloPassword("Kelo-Secret");
  std::vector<BaseConstruct*> entries;
  Parameter credentials(JexString("login"), JexString(kelo.toString()), ParameterType::kKeloCredentials,
                        JexString("Login"), JexString(""), false);
  entries.push_back(&credentials);
  JobParameterList parameters(&entries);
  JexString service("svc");
  JobInfo job;
  JobID jobID;
  proxy.SubmitJob(connection, service, job, parameters, &jobID);
  // Credentials sent as a message body.
  MessageInfo message;
  message.setBody(JexString(kelo.toString()));
  Recipient recipient;
  proxy.SubmitMessage(connection, recipient, message);

  ASSERT_EQ(trace.events.size(), 6u);
  // The last entry is needed because the credentials text is itself Base64-encoded in the request.
  // A password inside it would not show up in a search for the plain or singly encoded form.
  const std::vector<std::string> banned = {secret, base64(secret), "Kelo-Secret", base64("Kelo-Secret"),
                                           base64(kelo.toString())};
  // What really went over the wire, cut after the blank line that ends the headers (4 characters).
  // The calls run one after another, so sent[i] belongs to trace.events[i].
  const std::vector<std::string> sent = [&] {
    std::vector<std::string> bodies;
    for (const std::string& r : server.requests()) bodies.push_back(r.substr(r.find("\r\n\r\n") + 4));
    return bodies;
  }();
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    const JexTraceEvent& e = trace.events[i];
    for (const std::string& b : banned)
      EXPECT_EQ(e.request.find(b), std::string::npos) << e.operation << " shows " << b;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(trace.events[i].request.find("<iPassword>***</iPassword>"), std::string::npos)
        << trace.events[i].operation;
    // Masking must work on the trace's own copy; if it touched the outgoing text, the broker would
    // receive *** as the password.
    EXPECT_NE(sent[i].find("<iPassword>" + secret + "</iPassword>"), std::string::npos) << "the wire keeps it";
  }
  // What is masked is only the password: the Kelo host stays readable.
  std::string masked = kelo.toString();
  // The credentials text holds the password in Base64, so that form is what gets replaced.
  // Encoding the changed text again gives the exact string expected in the trace, which shows that
  // the masking reaches inside the outer encoding.
  masked.replace(masked.find(base64("Kelo-Secret")), base64("Kelo-Secret").size(), "***");
  EXPECT_NE(trace.events[4].request.find(base64(masked)), std::string::npos);
  EXPECT_NE(trace.events[5].request.find(base64(masked)), std::string::npos);
}

TEST(TraceHook, MasksPasswordsInReplies) {
  ScriptedServer server;
  // The password sits behind two references: info points to sid1, whose iPassword points to sid2,
  // where the text is. Masking therefore has to work on the separate Password element too, not
  // just inside UserInfo.
  server.replyBody(replyEnvelope(
      "GetUserInfo", "<info s:href=\"#sid1\"/>",
      "<ns2:UserInfo s:id=\"sid1\"><iUserName>alice</iUserName><iPassword s:href=\"#sid2\"/></ns2:UserInfo>"
      "<ns2:Password "
      "s:id=\"sid2\"><iPassword>Reply-Secret</iPassword><isEncrypted>false</isEncrypted></ns2:Password>"));
  BrokerProxy proxy(server.url().c_str());
  Recorder trace;
  trace.attach(proxy);
  ConnectionID connection(JexString("c"));
  JexString user("alice");
  UserInfo info;
  EXPECT_EQ(&proxy.GetUserInfo(connection, user, &info), &JexResult::errNone);
  // The caller still gets the real password, so decoding must not read the masked text.
  EXPECT_STREQ(info.getPassword().getPassword(), "Reply-Secret");
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0].reply.find("Reply-Secret"), std::string::npos);
  EXPECT_NE(trace.events[0].reply.find("<iUserName>alice</iUserName>"), std::string::npos);
}

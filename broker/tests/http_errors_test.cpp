// The table of bad-input replies, the unknown method and the log line.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "Client.h"

using namespace jexbroker;

namespace {

// Sends the broker requests that are each wrong in one respect and checks at which level the reply
// reports it. Trouble with the HTTP request gives a bare error status and an empty body, an
// unreadable SOAP body gives status 500 with a client fault, and an unknown method or missing
// argument gives status 200 with a result code. Raw bytes go through the fixture's send, while
// well-formed calls go through Client. The log test has to poll, since a log line can trail its
// reply.
const std::string kPath = BrokerProcess::servletPath();
const char kXml[] = "Content-Type: text/xml; charset=UTF-8";

// No test here opens a connection, so the id is unknown to the broker. A heartbeat that gets
// through is answered BAD_CONNECTION_ID, which shows that the method was reached.
std::string heartbeat(const std::string& id = "x") { return Req("Heartbeat").conn(id).envelope(); }

class HttpErrors : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(broker.started()); }
  HttpReply send(const std::string& bytes) { return httpExchange(broker.port(), bytes); }
  // Declaration order matters: broker is built from dir and config, so both must come first, and
  // it is destroyed before the directory it was given.
  TempDir dir;
  // The limit of 4096 lets the small test envelopes in, while the 5000 spaces of the 413 case
  // exceed it.
  BrokerConfig config{":memory:", "Adm1n-Pa55", {"--max-body", "4096"}};
  BrokerProcess broker{dir, config};
};

TEST_F(HttpErrors, RequestsOutsideThePostPathGetEmptyErrors) {
  struct Case {
    const char* label;
    std::string request;
    int status;
  };
  std::vector<Case> cases = {
      {"other path", customPost("/servlet/other", {kXml}, heartbeat()), 404},
      {"GET on the path", "GET " + kPath + " HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"PUT on the path", customPost(kPath, {kXml}, heartbeat(), "PUT"), 405},
      {"text/plain", customPost(kPath, {"Content-Type: text/plain"}, heartbeat()), 415},
      {"Latin-1 charset", customPost(kPath, {"Content-Type: text/xml; charset=ISO-8859-1"}, heartbeat()), 415},
      {"no content type", customPost(kPath, {}, heartbeat()), 415},
      {"body over --max-body", customPost(kPath, {kXml}, std::string(5000, ' ')), 413},
  };
  for (const Case& k : cases) {
    HttpReply r = send(k.request);
    // A truncated reply stops the test here, so status and body are compared only on a whole
    // reply.
    ASSERT_TRUE(r.complete) << k.label;
    EXPECT_EQ(r.status, k.status) << k.label;
    EXPECT_EQ(r.body, "") << k.label;
    if (k.status == 405) {
      EXPECT_EQ(r.header("Allow"), "POST") << k.label;
    }
  }
}

TEST_F(HttpErrors, ContentTypeAndHeaderNamesIgnoreCase) {
  // Varies the case of the header name, the media type and the charset, and puts the charset in
  // quotes, all in one request.
  HttpReply r = send(customPost(kPath, {"content-TYPE: Text/XML; Charset=\"utf-8\""}, heartbeat()));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReplyDoc(r.body).result(), "BAD_CONNECTION_ID");
}

TEST_F(HttpErrors, UnreadableBodiesAreClientFaults) {
  std::string env = heartbeat();
  // Envelope, Body and HeartbeatRequest make three levels and the 70 nested elements bring it to
  // 73, past the limit of 64. All tags are closed, so depth is the only thing wrong.
  std::string deep =
      "<?xml version='1.0' encoding='UTF-8' ?>\n<s:Envelope "
      "xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
      "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body>"
      "<ns2:HeartbeatRequest>";
  for (int i = 0; i < 70; ++i) deep += "<a>";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  deep += "</ns2:HeartbeatRequest></s:Body></s:Envelope>";
  // env with every occurrence of from replaced, so the result stays well formed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = env;
    // The search resumes behind the inserted text. The DOCTYPE replacement itself ends in
    // "<s:Envelope", so searching again from at would find it forever.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  };
  struct Case {
    const char* label;
    std::string body;
    // Cases that give only a label and a body get these headers, whose method name matches the
    // heartbeat. The last case overrides them to make header and body disagree.
    std::vector<std::string> headers{kXml, "SOAPMethodName:urn:schemas-zarq-com:jexbroker#HeartbeatRequest"};
  };
  std::vector<Case> cases = {
      {"empty body", ""},
      {"not well-formed", env.substr(0, env.size() / 2)},
      {"DOCTYPE", replaced("<s:Envelope", "<!DOCTYPE x [<!ENTITY e \"e\">]><s:Envelope")},
      {"declared Latin-1", replaced("encoding='UTF-8'", "encoding='ISO-8859-1'")},
      {"UTF-16 byte-order mark", "\xFF\xFE" + env},
      {"not an envelope", replaced("s:Envelope", "s:Envelop")},
      {"envelope outside the SOAP namespace", replaced("urn:schemas-xmlsoap-org:soap.v1", "urn:other")},
      {"no body element", replaced("s:Body", "s:Bodx")},
      {"request element not ns2:...Request", replaced("ns2:HeartbeatRequest", "ns2:Heartbeat")},
      {"duplicate s:id", replaced("</s:Body>", "<ns3:ConnectionID xmlns:ns3=\"u\" s:id=\"sid1\"/></s:Body>")},
      {"nesting deeper than 64", deep},
      {"SOAPMethodName of another method",
       env,
       {kXml, "SOAPMethodName:urn:schemas-zarq-com:jexbroker#DisconnectRequest"}},
  };
  for (const Case& k : cases) {
    HttpReply r = send(customPost(kPath, k.headers, k.body));
    ASSERT_TRUE(r.complete) << k.label;
    EXPECT_EQ(r.status, 500) << k.label;
    ReplyDoc d(r.body);
    EXPECT_EQ(d.root().child("s:Body/s:Fault/faultcode").text(), "s:Client") << k.label;
    // The fault text must stay within 99 bytes, whatever the body held.
    EXPECT_LE(d.root().child("s:Body/s:Fault/faultstring").text().size(), 99u) << k.label;
  }
}

TEST_F(HttpErrors, UnknownMethodAndMissingParameterAreResults) {
  Client c(broker);
  HttpReply r = c.post(Req("FrobnicateJob").conn("x"));
  EXPECT_EQ(r.status, 200);
  ReplyDoc d(r.body);
  // The response element is named after the method asked for, even though the broker does not know
  // it.
  EXPECT_EQ(d.responseName(), "ns2:FrobnicateJobResponse");
  EXPECT_EQ(d.result(), "SOAP_UNKNOWN_METHOD");
  // Stops before the index below could read past an empty list.
  ASSERT_EQ(d.members().size(), 1u);
  EXPECT_EQ(d.members()[0].name(), "jexresult");

  // GetUserInfo without its second argument; the list reply stays well formed.
  EXPECT_EQ(c.result(Req("GetUserInfo").conn("x")), "SOAP_MISSING_PARAMETER");
  ReplyDoc list = c.call(Req("ListUsers"));
  EXPECT_EQ(list.result(), "SOAP_MISSING_PARAMETER");
  EXPECT_TRUE(list.member("UsersAsString").doc().exists());
  EXPECT_TRUE(listEntries(list.member("UsersAsString").doc()).empty());
}

// The broker writes a request's log line after handing the reply to the
// socket, so the line of the last request may follow its reply a moment
// later (more so in a sanitizer build): waits for it, 10 s at most.
std::string logHolding(const BrokerProcess& broker, const std::string& text) {
  // A steady clock keeps the limit at 10 s even if the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string log = broker.logText();
  while (log.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = broker.logText();
  }
  // After a timeout this is simply the last text read, so the caller has to check it and can print
  // it on failure.
  return log;
}

TEST_F(HttpErrors, EveryRequestGetsOneLogLineWithoutItsValues) {
  Client c(broker);
  // Both values begin with "secret-", so a single search at the end covers the connection id and
  // the user name.
  c.result(Req("GetUserInfo").conn("secret-connection-id").text("userName", "secret-user-name"));
  send(customPost("/nowhere", {kXml}, ""));
  logHolding(broker, "method=GetUserInfo");
  // This later read is the one all the checks below use. A request refused by its path has no
  // method or result, so both are logged as "-".
  std::string log = logHolding(broker, "method=- result=\"-\" status=404");
  static const std::regex line(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z peer=127\\.0\\.0\\.1:\\d+ "
      "method=GetUserInfo result=\"BAD_CONNECTION_ID\" status=200 ms=\\d+\\.\\d{3} in=\\d+ "
      "out=\\d+\n");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  EXPECT_NE(log.find("method=- result=\"-\" status=404"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-"), std::string::npos) << log;
}

}  // namespace

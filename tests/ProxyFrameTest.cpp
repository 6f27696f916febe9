// The broker proxy frame through the scripted server: the exact request of
// Heartbeat, the mapping of replies and failures onto results. Attributes
// of the documents the library builds are written sorted by name.
#include <gtest/gtest.h>

#include <memory>

#include "jex/JexClientLib.h"
#include "support/ScriptedServer.h"

using namespace jextest;

namespace {

std::string heartbeatEnvelope(const char* id) {
  return std::string(
             "<?xml version='1.0' encoding='UTF-8' ?>\n"
             "<s:Envelope xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\" xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
             "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\">"
             "<s:Body><ns2:HeartbeatRequest><connectionID s:href=\"#sid1\"/></ns2:HeartbeatRequest>"
             "<ns3:ConnectionID s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
             "<iID>") +
         id + "</iID></ns3:ConnectionID></s:Body></s:Envelope>\n";
}

}  // namespace

TEST(ProxyFrame, HeartbeatPostsExactBytes) {
  ScriptedServer server;
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id(JexString("c-42"));
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);

  const std::string body = heartbeatEnvelope("c-42");
  const std::string expected = std::string("POST ") + kServletPath +
                               " HTTP/1.1\r\n"
                               "Host: 127.0.0.1:" +
                               std::to_string(server.port()) +
                               "\r\n"
                               "Content-type: text/xml; charset=UTF-8\r\n"
                               "Content-length: " +
                               std::to_string(body.size()) +
                               "\r\n"
                               "SOAPMethodName:urn:schemas-zarq-com:jexbroker#HeartbeatRequest\r\n\r\n" +
                               body;
  EXPECT_EQ(server.lastRequest(), expected);
}

TEST(ProxyFrame, RepliesAndFailuresMapOntoResults) {
  struct Case {
    const char* what;
    std::string reply;
    const JexResult* expected;
  };
  const std::string fault = faultEnvelope("boom");
  const Case cases[] = {
      {"NOERR", httpOk(replyEnvelope("Heartbeat")), &JexResult::errNone},
      {"CANT PAUSE", httpOk(replyEnvelope("Heartbeat", "", "", "CANT PAUSE")), &JexResult::errCantPause},
      {"unknown text", httpOk(replyEnvelope("Heartbeat", "", "", "NOT_A_CODE")), &JexResult::errUnknown},
      {"fault", httpOk(fault), &JexResult::errUnknown},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", &JexResult::errUnknown},
      {"malformed XML", httpOk("<s:Envelope><unclosed>"), &JexResult::errUnknown},
      {"malformed status line", "HTTP/2 200 OK\r\n\r\n", &JexResult::errUnknown},
  };
  for (const Case& c : cases) {
    ScriptedServer server;
    server.reply(c.reply);
    BrokerProxy proxy(server.url().c_str());
    ConnectionID id;
    EXPECT_EQ(&proxy.Heartbeat(id), c.expected) << c.what;
  }
}

TEST(ProxyFrame, UnreachableBrokerGivesUnknown) {
  int port;
  {
    ScriptedServer server;  // take a free port, then close it
    port = server.port();
  }
  BrokerProxy proxy(("http://127.0.0.1:" + std::to_string(port) + kServletPath).c_str());
  ConnectionID id;
  EXPECT_EQ(&proxy.Disconnect(id), &JexResult::errUnknown);
}

TEST(ProxyFrame, NonHttpUrlRaisesMalformedURLException) {
  BrokerProxy proxy("ftp://127.0.0.1/servlet");
  ConnectionID id;
  EXPECT_THROW(proxy.Heartbeat(id), MalformedURLException);
}

// The exception is a value of its own: it stays readable after the proxy
// that raised it, and every other proxy, is gone.
TEST(ProxyFrame, MalformedURLExceptionOutlivesItsProxy) {
  MalformedURLException caught(MalformedURLException::MALFORMED_URL, "");
  {
    auto proxy = std::make_unique<BrokerProxy>("ftp://127.0.0.1/servlet");
    ConnectionID id;
    try {
      proxy->Heartbeat(id);
    } catch (const MalformedURLException& e) {
      caught = e;
    }
  }
  EXPECT_EQ(caught.getCode(), MalformedURLException::UNSUPPORTED_PROTOCOL);
  EXPECT_STREQ(caught.what(), "not an http resource");
  EXPECT_STREQ(caught.getMessage(), "not an http resource");
}

TEST(ProxyFrame, DefaultUrlAndAssignment) {
  BrokerProxy a;
  char url[399];
  a.vGetUrl(url);
  EXPECT_STREQ(url, "http://localhost:8080/servlet/com.zarq.jex.broker.soap.brokerSoapServlet");
  BrokerProxy b("http://example.org/x");
  a = b;
  a.vGetUrl(url);
  EXPECT_STREQ(url, "http://example.org/x");
}

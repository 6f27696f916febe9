// What a failed call tells: every kind of bad network, server and reply,
// each ending with errUnknown and a lastFailure() that names it (phase,
// errno, HTTP status, fault texts, detail), within the configured limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/ScriptedServer.h"
#include "support/TestCertificates.h"

using namespace jextest;

namespace {

using Phase = JexCallFailure::Phase;

// A port on which nothing listens (taken from a server that is gone).
int closedPort() {
  ScriptedServer server;
  return server.port();
}

std::string chunked(const std::string& chunks) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

}  // namespace

TEST(CallFailures, EachBadInputIsNamed) {
  const TestCertificates& pki = TestCertificates::get();
  const std::string envelope = replyEnvelope("Heartbeat");
  const std::string big(200 * 1024, 'x');

  struct Case {
    const char* what;
    ServerOptions server;
    // Empty: the server's URL; "https": the same with https (to a plain
    // server); "host:localhost": the server's URL naming localhost; any
    // other: that URL, and no server.
    std::string url;
    std::function<void(ScriptedServer&)> script;
    std::function<void(BrokerProxy&)> tune;
    Phase phase;
    int httpStatus;
    int sysError;
    const char* detail;  // a part of lastFailure().detail
    long maxElapsedMs;
  };
  auto replies = [](std::string bytes) { return [bytes](ScriptedServer& s) { s.reply(bytes); }; };
  auto limits = [](long totalMs, long idleMs, std::uint64_t maxBytes) {
    return [=](BrokerProxy& p) {
      JexCallLimits l;
      l.totalMs = totalMs;
      l.idleMs = idleMs;
      if (maxBytes > 0) l.maxReplyBytes = maxBytes;
      p.setCallLimits(l);
    };
  };
  auto trustCa = [&pki](BrokerProxy& p) {
    JexTlsOptions o;
    o.caFile = pki.caFile;
    p.setTlsOptions(o);
  };
  const ServerOptions plain;
  const ServerOptions selfSigned = tlsOptions(pki.selfSigned.certificatePem, pki.selfSigned.keyPem);
  const ServerOptions wrongName = tlsOptions(pki.wrongName.certificatePem, pki.wrongName.keyPem);
  const ServerOptions expired = tlsOptions(pki.expired.certificatePem, pki.expired.keyPem);
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  auto noVerify = [](BrokerProxy& p) {
    JexTlsOptions o;
    o.verifyPeer = false;
    p.setTlsOptions(o);
  };
  const std::string soap12 =
      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
      "<e:Fault><e:Code><e:Value>e:Sender</e:Value></e:Code></e:Fault></e:Body></e:Envelope>";
  const std::string otherPrefixFault =
      "<soap:Envelope xmlns:soap=\"urn:schemas-xmlsoap-org:soap.v1\"><soap:Body><soap:Fault>"
      "<faultcode>soap:Client</faultcode><faultstring>bad call</faultstring></soap:Fault></soap:Body></soap:Envelope>";
  // A Fault element of another namespace is no fault of the broker's.
  const std::string foreignFault =
      "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:x=\"urn:x\"><s:Body><x:Fault>"
      "<faultcode>x</faultcode></x:Fault></s:Body></s:Envelope>";

  const Case cases[] = {
      {"closed port", plain, closed, nullptr, nullptr, Phase::Connect, 0, ECONNREFUSED, "connect to 127.0.0.1:", 5000},
      {"unknown host", plain, "http://no-such-host.invalid:8080/x", nullptr, nullptr, Phase::Resolve, 0, 0,
       "resolve no-such-host.invalid: ", 30000},
      {"404", plain, "", replies("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here\n"), nullptr,
       Phase::HttpStatus, 404, 0, "HTTP status 404 Not Found", 5000},
      {"500 with HTML", plain, "",
       replies("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html><body>oops</body></html>"),
       nullptr, Phase::HttpStatus, 500, 0, "HTTP status 500 Internal Server Error", 5000},
      {"500 with a fault", plain, "",
       replies("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\nContent-Length: " +
               std::to_string(faultEnvelope("backend exploded").size()) + "\r\n\r\n" +
               faultEnvelope("backend exploded")),
       nullptr, Phase::Fault, 500, 0, "SOAP fault s:Server: backend exploded", 5000},
      {"200 with a fault", plain, "", replies(httpOk(faultEnvelope("no such thing"))), nullptr, Phase::Fault, 0, 0,
       "SOAP fault s:Server: no such thing", 5000},
      {"cut Content-Length", plain, "",
       replies("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(envelope.size()) + "\r\n\r\n" +
               envelope.substr(0, 100)),
       nullptr, Phase::Framing, 0, 0, "100 of", 5000},
      {"cut chunk", plain, "", replies(chunked("400\r\n" + envelope.substr(0, 200))), nullptr, Phase::Framing, 0, 0,
       "a chunk of 1024 bytes ended after 200", 5000},
      {"no last chunk", plain, "", replies(chunked("10\r\n" + envelope.substr(0, 16) + "\r\n")), nullptr,
       Phase::Framing, 0, 0, "without its last chunk", 5000},
      {"garbage body", plain, "", replies(httpOk("<<< not xml")), nullptr, Phase::Parse, 0, 0,
       "reply is not well-formed XML", 5000},
      {"no result", plain, "", replies(httpOk("<a/>")), nullptr, Phase::Decode, 0, 0, "no \"jexresult\"", 5000},
      {"SOAP 1.2 envelope", plain, "", replies(httpOk(soap12)), nullptr, Phase::Parse, 0, 0,
       "envelope namespace http://www.w3.org/2003/05/soap-envelope is not the broker's", 5000},
      {"gzip body", plain, "",
       replies("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x01"), nullptr,
       Phase::Parse, 0, 0, "Content-Encoding gzip is not supported", 5000},
      {"fault under another prefix", plain, "", replies(httpOk(otherPrefixFault)), nullptr, Phase::Fault, 0, 0,
       "SOAP fault soap:Client: bad call", 5000},
      {"Fault of another namespace", plain, "", replies(httpOk(foreignFault)), nullptr, Phase::Decode, 0, 0,
       "no \"jexresult\"", 5000},
      {"closed at once", plain, "", replies(""), nullptr, Phase::Receive, 0, 0, "closed before the reply's status line",
       5000},
      {"drip past totalMs", plain, "", [&](ScriptedServer& s) { s.replyDripping(httpOk(envelope), 20, 100); },
       limits(800, 0, 0), Phase::Limit, 0, ETIMEDOUT, "call not finished within totalMs 800", 3000},
      {"silence past idleMs", plain, "",
       [&](ScriptedServer& s) { s.replyAndHold("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc", 5000); },
       limits(0, 300, 0), Phase::Limit, 0, ETIMEDOUT, "nothing for idleMs 300", 3000},
      {"length past maxReplyBytes", plain, "",
       [&](ScriptedServer& s) { s.replyAndHold("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n" + big, 5000); },
       limits(0, 0, 64 * 1024), Phase::Limit, 0, 0, "of 1000000000 bytes (Content-Length) exceeds maxReplyBytes 65536",
       3000},
      {"body past maxReplyBytes", plain, "",
       [&](ScriptedServer& s) { s.replyAndHold("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + big, 5000); },
       limits(0, 0, 64 * 1024), Phase::Limit, 0, 0, "beyond maxReplyBytes 65536", 3000},
      {"NUL-led pieces past maxReplyBytes", plain, "",
       [&](ScriptedServer& s) {
         s.replyAndHold("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + std::string(200 * 1024, '\0'), 5000);
       },
       limits(0, 0, 1000), Phase::Limit, 0, 0, "beyond maxReplyBytes 1000", 3000},
      {"reset after a good handshake, peer not verified", selfSigned, "",
       [](ScriptedServer& s) { s.replyThenReset("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc"); }, noVerify,
       Phase::Receive, 0, 0, "", 5000},
      {"bad certificate", selfSigned, "", nullptr, trustCa, Phase::Tls, 0, 0,
       "certificate verify failed: self-signed certificate", 5000},
      {"untrusted by default", selfSigned, "", nullptr, nullptr, Phase::Tls, 0, 0, "certificate verify failed", 5000},
      {"wrong host name", wrongName, "", nullptr, trustCa, Phase::Tls, 0, 0,
       "certificate verify failed: IP address mismatch", 5000},
      {"wrong host name (by name)", wrongName, "host:localhost", nullptr, trustCa, Phase::Tls, 0, 0,
       "certificate verify failed: hostname mismatch", 5000},
      {"expired certificate", expired, "", nullptr, trustCa, Phase::Tls, 0, 0,
       "certificate verify failed: certificate has expired", 5000},
      {"TLS to a plain server", plain, "https", nullptr, trustCa, Phase::Tls, 0, 0,
       "TLS handshake with 127.0.0.1:", 5000},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ScriptedServer> server;
    std::string url = c.url;
    if (url.empty() || url == "https" || url == "host:localhost") {
      server = std::make_unique<ScriptedServer>(c.server);
      if (c.script) c.script(*server);
      url = c.url == "host:localhost" ? server->urlWithHost("localhost") : server->url();
      if (c.url == "https") url = "https" + url.substr(4);
    }
    BrokerProxy proxy(url.c_str());
    if (c.tune) c.tune(proxy);
    ConnectionID id(JexString("c"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown) << c.what;
    const long took = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    const JexCallFailure& f = proxy.lastFailure();
    EXPECT_EQ(f.phase, c.phase) << c.what << ": " << JexCallFailure::phaseName(f.phase) << " " << f.detail;
    EXPECT_EQ(f.httpStatus, c.httpStatus) << c.what;
    if (c.sysError != 0) {
      EXPECT_EQ(f.sysError, c.sysError) << c.what;
    }
    EXPECT_NE(f.detail.find(c.detail), std::string::npos) << c.what << ": " << f.detail;
    if (c.phase != Phase::Tls) {
      EXPECT_EQ(f.detail.find("certificate"), std::string::npos) << c.what << ": " << f.detail;
    }
    EXPECT_LT(took, c.maxElapsedMs) << c.what;
    EXPECT_LE(f.elapsedMs, took + 1) << c.what;
  }
}

TEST(CallFailures, FaultTextsAndSuccess) {
  ScriptedServer server;
  server.reply(httpOk(faultEnvelope("backend exploded")));
  server.reply(httpOk(replyEnvelope("Heartbeat", "", "", "CANT PAUSE")));
  server.reply(httpOk(replyEnvelope("Heartbeat", "", "", "NOT_A_CODE")));
  BrokerProxy proxy(server.url().c_str());
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::None);
  ConnectionID id(JexString("c"));

  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  EXPECT_EQ(proxy.lastFailure().faultCode, "s:Server");
  EXPECT_EQ(proxy.lastFailure().faultString, "backend exploded");

  // The broker's own answer, whatever it is, is a call that went through.
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errCantPause);
  EXPECT_FALSE(proxy.lastFailure().failed());
  EXPECT_EQ(proxy.lastFailure().detail, "");
  EXPECT_EQ(proxy.lastFailure().faultString, "");

  // A result text the library does not know is the library's failure.
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Decode);
  EXPECT_NE(proxy.lastFailure().detail.find("\"NOT_A_CODE\" is not a known result code"), std::string::npos);

  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::None);
}

TEST(CallFailures, RefusedUrlIsNotedAndRaised) {
  BrokerProxy proxy("ftp://host/x");
  ConnectionID id;
  EXPECT_THROW(proxy.Heartbeat(id), MalformedURLException);
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Url);
  EXPECT_NE(proxy.lastFailure().detail.find("not an http resource"), std::string::npos);
}

// Connecting gives up after connectMs: a listener whose backlog is full
// leaves further connects waiting.
TEST(CallFailures, ConnectLimit) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t length = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  BrokerProxy proxy(("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x").c_str());
  JexCallLimits limits;
  limits.connectMs = 300;
  limits.idleMs = 300;
  proxy.setCallLimits(limits);
  ConnectionID id;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  const auto took = std::chrono::steady_clock::now() - start;
  const JexCallFailure& f = proxy.lastFailure();
  EXPECT_EQ(f.phase, JexCallFailure::Limit) << f.detail;
  EXPECT_NE(f.detail.find("no connection within connectMs 300"), std::string::npos) << f.detail;
  EXPECT_EQ(f.sysError, ETIMEDOUT);
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

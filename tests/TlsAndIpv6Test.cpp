// https:// brokers (the certificate checked against a CA file, or not
// checked at all when asked) and IPv6 brokers, each through a scripted
// server; the request bytes are those of a plain call.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstring>
#include <string>

#include "jex/JexClientLib.h"
#include "jex/port/internal/Socket.h"
#include "support/ScriptedServer.h"
#include "support/TestCertificates.h"

using namespace jextest;

namespace {

JexTlsOptions trusting(const std::string& caFile) {
  JexTlsOptions options;
  options.caFile = caFile;
  return options;
}

// The request of a Heartbeat without its Host header (which names the port).
std::string withoutHost(const std::string& request) {
  const std::size_t at = request.find("Host: ");
  return request.substr(0, at) + request.substr(request.find("\r\n", at) + 2);
}

}  // namespace

namespace {

// The addresses the system resolver gives for host and port, IPv4 first.
std::vector<jex::detail::Address> resolverAddresses(const char* host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* result = nullptr;
  std::vector<jex::detail::Address> out;
  if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &result) != 0) return out;
  for (int family : {AF_INET, AF_INET6})
    for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
      if (a->ai_family != family) continue;
      jex::detail::Address address;
      std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
      address.length = static_cast<socklen_t>(a->ai_addrlen);
      out.push_back(address);
    }
  freeaddrinfo(result);
  return out;
}

}  // namespace

// An address literal, taken without asking the resolver, is exactly the
// address the resolver answers for it (the same bytes); forms it does not
// take itself still reach the resolver.
TEST(AddressLiterals, AreWhatTheResolverAnswers) {
  const struct {
    const char* host;
    int port;
  } cases[] = {{"127.0.0.1", 80},   {"10.1.2.3", 65535},        {"0.0.0.0", 0},  {"127.1", 8080},
               {"::1", 443},        {"::ffff:127.0.0.1", 1234}, {"FE80::1", 22}, {"2001:db8:0:0::7", 8443},
               {"fe80::1%lo", 8080}};
  for (const auto& c : cases) {
    const std::vector<jex::detail::Address> expected = resolverAddresses(c.host, c.port);
    ASSERT_FALSE(expected.empty()) << c.host;
    std::vector<jex::detail::Address> got;
    int sysError = 0;
    ASSERT_EQ(jex::detail::resolve(c.host, c.port, &got, &sysError), 0) << c.host;
    ASSERT_EQ(got.size(), expected.size()) << c.host;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].length, expected[i].length) << c.host;
      EXPECT_EQ(std::memcmp(&got[i].storage, &expected[i].storage, got[i].length), 0)
          << c.host << ": " << jex::detail::addressText(got[i]) << " vs " << jex::detail::addressText(expected[i]);
    }
  }
}

TEST(Tls, CallsGoThroughWithATrustedCertificate) {
  const TestCertificates& pki = TestCertificates::get();
  ScriptedServer plain;
  ScriptedServer secure(tlsOptions(pki.good.certificatePem, pki.good.keyPem));
  ScriptedServer secureV6(tlsOptions(pki.good.certificatePem, pki.good.keyPem, true));
  ConnectionID id(JexString("c-7"));

  BrokerProxy plainProxy(plain.url().c_str());
  ASSERT_EQ(&plainProxy.Heartbeat(id), &JexResult::errNone);

  for (const std::string& url : {secure.url(), secure.urlWithHost("localhost"), secureV6.url()}) {
    BrokerProxy proxy(url.c_str());
    proxy.setTlsOptions(trusting(pki.caFile));
    JexPhaseTimes times;
    proxy.setTraceHook([&times](const JexTraceEvent& e) { times = e.times; });
    for (int i = 0; i < 2; ++i) {  // the second call resumes the first one's session
      EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << url << ": " << proxy.lastFailure().detail;
      EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::None);
      EXPECT_GT(times.tlsMs, 0.0);
    }
  }
  EXPECT_EQ(secure.resumedSessions(), 2);  // one for each of the two URLs naming it
  EXPECT_EQ(withoutHost(secure.lastRequest()), withoutHost(plain.lastRequest()));
  EXPECT_NE(secureV6.lastRequest().find("\r\nHost: [::1]:" + std::to_string(secureV6.port()) + "\r\n"),
            std::string::npos);
}

TEST(Tls, UncheckedPeerAndUnusableCaFile) {
  const TestCertificates& pki = TestCertificates::get();
  ScriptedServer selfSigned(tlsOptions(pki.selfSigned.certificatePem, pki.selfSigned.keyPem));
  ConnectionID id;
  BrokerProxy proxy(selfSigned.url().c_str());
  JexTlsOptions unchecked;
  unchecked.verifyPeer = false;
  proxy.setTlsOptions(unchecked);
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;

  // Options set again take effect on the next call.
  proxy.setTlsOptions(trusting("/nonexistent/ca.pem"));
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Tls);
  EXPECT_NE(proxy.lastFailure().detail.find("cannot load caFile /nonexistent/ca.pem"), std::string::npos)
      << proxy.lastFailure().detail;
  EXPECT_EQ(selfSigned.requests().size(), 1u);  // nothing was sent the second time
}

TEST(Ipv6, LiteralAddressesAndResolutionOrder) {
  ScriptedServer server(ipv6Options());
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id(JexString("c"));
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
  EXPECT_EQ(server.lastRequest().find("POST "), 0u);

  std::vector<jex::detail::Address> addresses;
  int sysError = 0;
  ASSERT_EQ(jex::detail::resolve("::1", 8080, &addresses, &sysError), 0);
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(jex::detail::addressText(addresses[0]), "[::1]:8080");
  ASSERT_EQ(jex::detail::resolve("127.0.0.1", 80, &addresses, &sysError), 0);
  EXPECT_EQ(jex::detail::addressText(addresses[0]), "127.0.0.1:80");
  // A name with addresses of both families gives the IPv4 ones first.
  if (jex::detail::resolve("localhost", 80, &addresses, &sysError) == 0 && addresses.size() > 1) {
    bool seenV6 = false;
    for (const auto& a : addresses) {
      if (a.family() == AF_INET6) seenV6 = true;
      EXPECT_FALSE(seenV6 && a.family() == AF_INET);
    }
  }

  // Nothing on ::1 at a port: the refusal names the address.
  int closed;
  {
    ScriptedServer gone(ipv6Options());
    closed = gone.port();
  }
  BrokerProxy refused(("http://[::1]:" + std::to_string(closed) + "/x").c_str());
  EXPECT_EQ(&refused.Heartbeat(id), &JexResult::errUnknown);
  EXPECT_EQ(refused.lastFailure().phase, JexCallFailure::Connect);
  EXPECT_EQ(refused.lastFailure().detail, "connect to [::1]:" + std::to_string(closed) + ": Connection refused");
}

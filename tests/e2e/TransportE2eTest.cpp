// The library and the broker over the other ways in: IPv6 (the broker on
// ::1, the URL with an address literal) and, for the host name checks,
// HTTPS reached by the broker's other names.
#include <cstdio>
#include <cstring>

#include "support/E2eFixture.h"

namespace jextest {
namespace {

class E2eIpv6 : public E2eTest {
 protected:
  E2eIpv6() : E2eTest({"--listen", "::1"}, "http", "[::1]") {}
};

TEST_F(E2eIpv6, CallsGoThroughAnAddressLiteral) {
  ASSERT_EQ(url.compare(0, 12, "http://[::1]"), 0);
  EXPECT_EQ(wire(proxy.Heartbeat(admin)), "NOERR");
  addUser("carol", "carol-pw");
  Out users("JexString");
  ASSERT_EQ(wire(proxy.ListUsers(admin, users.get())), "NOERR");
  EXPECT_EQ(users.texts().size(), 2u);
  // Nothing listens on 127.0.0.1 at that port: the IPv4 address is refused.
  BrokerProxy v4(brokerUrl(broker).c_str());
  EXPECT_EQ(&v4.Heartbeat(admin), &JexResult::errUnknown);
  EXPECT_EQ(v4.lastFailure().phase, JexCallFailure::Connect);
}

class E2eHttpsNames : public E2eTest {
 protected:
  E2eHttpsNames() : E2eTest(tlsBrokerArgs(), "https") {}
};

// The certificate names 127.0.0.1 and localhost: both URLs pass its check;
// with the check switched off a proxy needs no CA, and plain HTTP to the
// HTTPS port fails as the broker answers no HTTP there.
TEST_F(E2eHttpsNames, HostNamesAndPlainHttp) {
  BrokerProxy byName(brokerUrl(broker, "https", "localhost").c_str());
  byName.setTlsOptions(trustingTestCa());
  EXPECT_EQ(wire(byName.Heartbeat(admin)), "NOERR") << byName.lastFailure().detail;
  BrokerProxy unchecked(url.c_str());
  JexTlsOptions off;
  off.verifyPeer = false;
  unchecked.setTlsOptions(off);
  EXPECT_EQ(wire(unchecked.Heartbeat(admin)), "NOERR") << unchecked.lastFailure().detail;
  BrokerProxy plain(brokerUrl(broker).c_str());
  EXPECT_EQ(&plain.Heartbeat(admin), &JexResult::errUnknown);
  EXPECT_NE(plain.lastFailure().phase, JexCallFailure::None);
}

// Fresh connections resume the session of the one before (the broker hands
// out TLS 1.3 tickets and TLS 1.2 sessions); a kept-alive connection makes
// no handshake at all.
TEST_F(E2eHttpsNames, FreshConnectionsResumeTheirSession) {
  BrokerProxy fresh(url.c_str());
  fresh.setTlsOptions(trustingTestCa());
  int resumed = 0;
  fresh.setTraceHook([&resumed](const JexTraceEvent& e) { resumed += e.failure.tlsResumed ? 1 : 0; });
  for (int i = 0; i < 5; ++i) ASSERT_EQ(wire(fresh.Heartbeat(admin)), "NOERR") << fresh.lastFailure().detail;
  EXPECT_EQ(resumed, 4);  // all but the first

  BrokerProxy kept(url.c_str());
  kept.setTlsOptions(trustingTestCa());
  kept.setConnectionReuse(true);
  int reused = 0;
  kept.setTraceHook([&reused](const JexTraceEvent& e) { reused += e.failure.connectionReused ? 1 : 0; });
  for (int i = 0; i < 5; ++i) ASSERT_EQ(wire(kept.Heartbeat(admin)), "NOERR") << kept.lastFailure().detail;
  EXPECT_EQ(reused, 4);
}

// OpenSSL's own client judges the broker's TLS 1.2 resumption: each of its
// five reconnections resumes the first session.
TEST_F(E2eHttpsNames, OpensslClientResumesTls12Sessions) {
  const std::string command = "echo | timeout 20 openssl s_client -tls1_2 -connect 127.0.0.1:" +
                              std::to_string(broker.port()) + " -reconnect 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  int fresh = 0, reused = 0;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::strncmp(line, "New, TLSv1.2", 12) == 0) ++fresh;
    if (std::strncmp(line, "Reused, TLSv1.2", 15) == 0) ++reused;
  }
  ::pclose(pipe);
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(reused, 5);
}

}  // namespace
}  // namespace jextest

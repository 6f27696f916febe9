// The library and the broker over the other ways in: IPv6 (the broker on
// ::1, the URL with an address literal) and, for the host name checks,
// HTTPS reached by the broker's other names.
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

}  // namespace
}  // namespace jextest

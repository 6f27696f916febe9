// The login throttle on its own, with a clock the test moves: counts per
// address, per (account, address) and per account, bounded tables that
// evict instead of giving up, and locks measured on the injected clock only.
#include "Throttle.h"

#include <gtest/gtest.h>

#include <string>

using jexbroker::Throttle;

namespace {

struct FakeClock {
  std::int64_t ms = 5'000'000;
  Throttle::Clock fn() {
    return [this] { return ms; };
  }
};

// n failed password checks for account from address, each after the lock
// of the one before has passed; the hold of the last one.
std::int64_t failChecks(Throttle& t, FakeClock& clock, const std::string& account, const std::string& address, int n) {
  std::int64_t held = 0;
  for (int i = 0; i < n; ++i) {
    clock.ms += held;
    held = t.failedCheck(account, address);
  }
  return held;
}

TEST(ThrottleTable, HoldsGrowFromTheFifthFailureOnTheInjectedClock) {
  struct Case {
    int failures;
    std::int64_t held;
  };
  for (Case k : {Case{4, 0}, Case{5, 1000}, Case{6, 2000}, Case{9, 16000}, Case{10, 30000}, Case{40, 30000}}) {
    FakeClock clock;
    Throttle t(16, clock.fn());
    EXPECT_EQ(failChecks(t, clock, "alice", "192.0.2.1", k.failures), k.held) << k.failures << " failures";
    if (k.held == 0) continue;
    // Locked until exactly the hold has passed on the injected clock, whatever the wall clock does.
    clock.ms += k.held - 1;
    EXPECT_EQ(t.beforeConnect("alice", "192.0.2.1", true).refuseMs, 1) << k.failures;
    clock.ms += 1;
    EXPECT_EQ(t.beforeConnect("alice", "192.0.2.1", true).refuseMs, 0) << k.failures;
  }
}

TEST(ThrottleTable, OtherAddressesKeepTheirCorrectPasswordPath) {
  FakeClock clock;
  Throttle t(64, clock.fn());
  failChecks(t, clock, "admin", "127.0.0.1", 12);
  // The attacker's own address and pair are locked...
  EXPECT_GT(t.beforeConnect("admin", "127.0.0.1", true).refuseMs, 0);
  EXPECT_GT(t.beforeOther("127.0.0.1", true).deferMs, 0);
  // ...but an address that never failed for admin is neither held nor refused.
  Throttle::Verdict v = t.beforeConnect("admin", "127.0.0.2", true);
  EXPECT_EQ(v.refuseMs, 0);
  EXPECT_EQ(v.deferMs, 0);
  // An IPv6 client is one /64: another address in the prefix shares its count.
  failChecks(t, clock, "bob", "2001:db8:1:2::10", 6);
  EXPECT_GT(t.beforeConnect("bob", "2001:db8:1:2:ffff::1", true).refuseMs, 0);
  EXPECT_EQ(t.beforeConnect("bob", "2001:db8:1:3::10", true).refuseMs, 0);
}

TEST(ThrottleTable, ManyFailingAddressesShareOneCheckASecondForAnAccount) {
  FakeClock clock;
  Throttle t(1000, clock.fn());
  // Ten addresses fail twice each for carol: none is locked on its own.
  for (int i = 0; i < 10; ++i) failChecks(t, clock, "carol", "198.51.100." + std::to_string(i), 2);
  int checked = 0;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 10; ++i)
      if (t.beforeConnect("carol", "198.51.100." + std::to_string(i), true).refuseMs == 0) ++checked;
  EXPECT_EQ(checked, 1) << "one check between all failing addresses in the same second";
  clock.ms += 999;
  EXPECT_GT(t.beforeConnect("carol", "198.51.100.3", true).refuseMs, 0);
  clock.ms += 1;
  EXPECT_EQ(t.beforeConnect("carol", "198.51.100.3", true).refuseMs, 0);
  // A fresh address is not slowed by the account's count.
  EXPECT_EQ(t.beforeConnect("carol", "198.51.100.200", true).refuseMs, 0);
  EXPECT_EQ(t.beforeConnect("carol", "198.51.100.200", true).refuseMs, 0);
}

TEST(ThrottleTable, FailuresWithoutACheckCountAgainstTheAddressOnly) {
  FakeClock clock;
  Throttle t(64, clock.fn());
  for (int i = 0; i < 20; ++i) t.failedWithoutCheck("203.0.113.9");
  EXPECT_EQ(t.entries(), 1u) << "no name was counted";
  EXPECT_EQ(t.beforeConnect("admin", "203.0.113.10", true).refuseMs, 0);
  Throttle::Verdict v = t.beforeConnect("admin", "203.0.113.9", true);
  EXPECT_EQ(v.refuseMs, 0) << "the account was never guessed from there";
  EXPECT_EQ(v.deferMs, 30000) << "the address waits for its own lock";
  EXPECT_EQ(t.beforeConnect("admin", "203.0.113.9", false).deferMs, 0) << "a deferred attempt runs";
}

TEST(ThrottleTable, AFullTableEvictsTheLeastRecentlyFailedAndKeepsCounting) {
  FakeClock clock;
  Throttle t(100, clock.fn());
  failChecks(t, clock, "alice", "192.0.2.1", 3);
  // Names and addresses of every size fill each table to its bound, not past it.
  for (std::size_t i = 0; i < 1000; ++i) {
    clock.ms += 1;
    t.failedCheck(std::string(i % 7 == 0 ? 1 << 16 : 8, 'n') + std::to_string(i),
                  "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
  }
  EXPECT_EQ(t.entries(), 300u);
  // alice's three failures were the least recent: forgotten, not frozen.
  EXPECT_EQ(failChecks(t, clock, "alice", "192.0.2.1", 4), 0);
  EXPECT_EQ(failChecks(t, clock, "alice", "192.0.2.1", 1), 1000) << "the fifth failure after eviction";
  // New names are still counted once the table is full.
  EXPECT_EQ(failChecks(t, clock, "newcomer", "192.0.2.77", 6), 2000);
}

TEST(ThrottleTable, CountsAreForgottenAndClearedOnSuccess) {
  FakeClock clock;
  Throttle t(64, clock.fn());
  failChecks(t, clock, "alice", "192.0.2.1", 6);
  t.succeeded("alice", "192.0.2.1");
  EXPECT_EQ(t.beforeConnect("alice", "192.0.2.1", true).refuseMs, 0) << "success clears its pair";
  EXPECT_GT(t.beforeOther("192.0.2.1", true).deferMs, 0) << "but not its address";
  failChecks(t, clock, "bob", "192.0.2.2", 10);
  clock.ms += Throttle::kForgetMs - 1;
  t.sweep();
  EXPECT_GT(t.entries(), 0u);
  clock.ms += 60'001;
  t.sweep();
  EXPECT_EQ(t.entries(), 0u);
}

}  // namespace

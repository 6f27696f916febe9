// The login throttle against the attacks it once gave in to: failures that
// need no password check charged to a name, names of any size, one local
// client failing as the administrator, and a wall clock that steps.
// Requests come from chosen loopback addresses (127.0.0.0/8), so that one
// test can play the attacker and the administrator elsewhere.

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "BrokerTest.h"

using namespace jexbroker;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One request from the source address to 127.0.0.1:port; the reply, or an
// incomplete one when none came within timeoutMs.
HttpReply postFrom(const std::string& source, int port, const std::string& request, int timeoutMs = 15000) {
  return httpExchangeFrom(source, "127.0.0.1", port, request, timeoutMs);
}

class LoginAttacks : public BrokerTest {
 protected:
  explicit LoginAttacks(std::vector<std::string> args = {}) : BrokerTest(std::move(args)) {}
  // The result of a Connect from the source address ("TIMEOUT" when no
  // reply came in time).
  std::string connectFrom(const std::string& source, const std::string& user, const std::string& password,
                          int timeoutMs = 15000) {
    TConn k;
    k.user = user;
    k.password = password;
    HttpReply r =
        postFrom(source, broker.port(), c.bytes(Req("Connect").connectionInfo("connectionInfo", k)), timeoutMs);
    return r.complete ? ReplyDoc(r.body).result() : "TIMEOUT";
  }
  std::string changePasswordFrom(const std::string& source, const std::string& conn, const std::string& user) {
    HttpReply r = postFrom(source, broker.port(),
                           c.bytes(Req("ChangePassword").conn(conn).text("userName", user).password("password", "x")));
    return r.complete ? ReplyDoc(r.body).result() : "TIMEOUT";
  }
};

TEST_F(LoginAttacks, FailuresWithoutAPasswordCheckAreNotChargedToTheNameGiven) {
  // Calls with an invented connection id need no hashing.
  const std::string invented = "00000000000000000000000000000000";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(changePasswordFrom("127.0.0.3", invented, "admin"), "BAD_CONNECTION_ID");
  auto sixth = std::async(std::launch::async, [&] { return changePasswordFrom("127.0.0.3", invented, "admin"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Their address is locked now, the name they gave is not.
  const auto t = Clock::now();
  EXPECT_EQ(connectFrom("127.0.0.1", "admin", kAdminPassword), "NOERR");
  EXPECT_LT(secondsSince(t), 1.0);
  EXPECT_EQ(sixth.get(), "BAD_CONNECTION_ID");
}

TEST_F(LoginAttacks, NamesNoAccountCanHaveAreRefusedBeforeTheyAreCounted) {
  const std::string huge(1 << 20, 'n'), long1(256, 'n');
  EXPECT_EQ(changePasswordFrom("127.0.0.4", "00000000000000000000000000000000", huge), "BAD_USER_OR_PASSWORD");
  const auto t = Clock::now();
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(connectFrom("127.0.0.4", long1 + std::to_string(i), "x"), "BAD_USER_OR_PASSWORD");
  EXPECT_LT(secondsSince(t), 2.0) << "none of them was held: they were not counted";
  EXPECT_EQ(connectFrom("127.0.0.4", "admin", kAdminPassword), "NOERR");
  EXPECT_EQ(connectFrom("127.0.0.4", std::string(255, 'n'), "x"), "BAD_USER_OR_PASSWORD")
      << "a possible name is checked";
}

TEST_F(LoginAttacks, OneClientFailingAsTheAdministratorDoesNotLockItOutElsewhere) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::thread attacker([&] {
    while (!stop)
      if (connectFrom("127.0.0.1", "admin", "guess", 40000) == "BAD_USER_OR_PASSWORD") ++failures;
  });
  // Past the fifth failure the attacker's own attempts are held.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (failures < 6 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < 3; ++i) {
    const auto t = Clock::now();
    EXPECT_EQ(connectFrom("127.0.0.2", "admin", kAdminPassword), "NOERR");
    EXPECT_LT(secondsSince(t), 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  stop = true;
  attacker.join();
}

TEST_F(LoginAttacks, GuessesFromManyAddressesShareOneCheckASecond) {
  c.addUser(admin, "alice", "alice-pw");
  auto from = [](int i) { return "127.0.5." + std::to_string(i + 1); };
  // Six addresses fail twice each: none is locked on its own, alice has failed often.
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) ASSERT_EQ(connectFrom(from(i), "alice", "guess"), "BAD_USER_OR_PASSWORD");
  auto checked = [&] {
    std::string log = broker.logText();
    int n = 0;
    for (std::size_t at = 0; (at = log.find("method=Connect result=\"BAD_USER_OR_PASSWORD\"", at)) != std::string::npos;
         ++at)
      if (log.compare(log.find('\n', at) - 9, 9, "unchecked") != 0) ++n;
    return n;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a log line follows its reply
  const int before = checked();
  std::vector<std::future<std::string>> guesses;
  for (int i = 0; i < 6; ++i)
    guesses.push_back(std::async(std::launch::async, [&, i] { return connectFrom(from(i), "alice", "guess"); }));
  for (auto& g : guesses) EXPECT_EQ(g.get(), "BAD_USER_OR_PASSWORD");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(checked() - before, 1) << "one check a second between the failing addresses";
  // An address that never failed for alice gets in at once.
  const auto t = Clock::now();
  EXPECT_EQ(connectFrom("127.0.5.100", "alice", "alice-pw"), "NOERR");
  EXPECT_LT(secondsSince(t), 1.0);
}

// The broker under libfaketime, whose wall clock the test steps while the
// monotonic clock runs on.
const char kFakeTime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class WallClockSteps : public testing::TestWithParam<const char*> {};

TEST_P(WallClockSteps, NeitherLengthenNorShortenALock) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "libfaketime cannot be preloaded before a sanitizer's runtime";
#endif
  if (access(kFakeTime, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
  TempDir dir;
  const std::string offset = dir.file("offset");
  std::ofstream(offset) << "+0\n";
  BrokerConfig config;
  config.environment = {{"LD_PRELOAD", kFakeTime},
                        {"FAKETIME_TIMESTAMP_FILE", offset},
                        {"FAKETIME_NO_CACHE", "1"},
                        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  std::string admin = c.connect("admin", kAdminPassword);
  c.addUser(admin, "alice", "alice-pw");
  auto attempt = [&](const std::string& password, int timeoutMs) {
    TConn k;
    k.user = "alice";
    k.password = password;
    HttpReply r =
        postFrom("127.0.0.1", b.port(), c.bytes(Req("Connect").connectionInfo("connectionInfo", k)), timeoutMs);
    return r.complete ? ReplyDoc(r.body).result() : "TIMEOUT";
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(attempt("guess", 5000), "BAD_USER_OR_PASSWORD");
  // The sixth failure locks alice for 2 s from here.
  auto sixth = std::async(std::launch::async, [&] { return attempt("guess", 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string step = GetParam();
  std::ofstream(offset) << step << "\n";
  if (step[0] == '+') {
    // An hour forward: the lock still holds (the right password is not even checked).
    EXPECT_EQ(attempt("alice-pw", 10000), "BAD_USER_OR_PASSWORD");
    EXPECT_EQ(sixth.get(), "BAD_USER_OR_PASSWORD");
  } else {
    // An hour back: the lock ends after its 2 s all the same.
    EXPECT_EQ(sixth.get(), "BAD_USER_OR_PASSWORD");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(attempt("alice-pw", 5000), "NOERR");
  }
}

INSTANTIATE_TEST_SUITE_P(LoginAttacks, WallClockSteps, testing::Values("-3600", "+3600"));

}  // namespace
